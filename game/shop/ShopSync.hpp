#pragma once
// Keeps the "Store" scene and the save file in step. The scene's own ShopSync
// reads the file into the shop once its rows exist; the one on each row's
// button writes the file right after that click's purchase or selection, so
// nothing the player paid for waits in memory.
#include "platform/core/engine.hpp"

#include <string>

class ShopSync : public eb::Behaviour {
  public:
    bool loadOnOpen = false;

    void start() override;
    // Reads the file, then shows every row as owned / selected.
    void Load();
    void Save();
    static void reflect(eb::TypeBuilder<ShopSync>& t);
};

// Leaves the shop for a menu.
class StoreExit : public eb::Behaviour {
  public:
    std::string sceneName = "MainMenuW1";

    void Exit() { eb::engine().loadScene(sceneName); }
    static void reflect(eb::TypeBuilder<StoreExit>& t) {
        t.field("sceneName", &StoreExit::sceneName).op("Exit", &StoreExit::Exit);
    }
};
