#pragma once
// Keeps the "Store" scene and the save file in step. The scene's own ShopSync
// reads the file into the shop once its rows exist; the one on each row's
// button writes the file right after that click's purchase or selection, so
// nothing the player paid for waits in memory.
#include "platform/core/engine.hpp"

class ShopSync : public eb::Behaviour {
public:
    bool loadOnOpen = false;

    void start() override;
    // Reads the file, then shows every row as owned / selected.
    void Load();
    void Save();
    static void reflect(eb::TypeBuilder<ShopSync>& t);
};
