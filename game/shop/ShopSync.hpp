#pragma once
// Keeps the "Store" scene and the save file in step. The scene's own ShopSync
// reads the file into the shop once its rows exist; the one on each row's
// button writes the file right after that click's purchase or selection, so
// nothing the player paid for waits in memory.
//
// A purchase is whole or not at all: the ball in the save file and the lower
// balance in the preferences, or (when either cannot be stored) neither, with
// the row shown as before and a word on screen. A selection or an unlock that
// cannot be stored stays in memory and is written again with the preferences.
#include "platform/core/engine.hpp"
#include "platform/scene/components.hpp"

class ShopSync : public eb::Behaviour {
public:
    bool loadOnOpen = false;
    // Where the scene's ShopSync tells the player that a purchase was taken back.
    eb::Ref<eb::Text> notice;
    float noticeSeconds = 4;

    void start() override;
    // Reads the file, then shows every row as owned / selected.
    void Load();
    void Save();
    void HideNotice();
    static void reflect(eb::TypeBuilder<ShopSync>& t);

private:
    void tell(const std::string& text);
};
