#include "game/shop/BuyItem.hpp"

#include "game/core/names.hpp"
#include "game/shop/shop_support.hpp"

void BuyItem::start() {
    currentMoney = eb::prefs().getInt(keys::GemScore);
}

void BuyItem::BuyCheck() {
    // currentMoney is only read at first frame; the live balance is checked too
    // so that gems spent since then cannot drive the balance below zero.
    if (ballPrice <= currentMoney && !isLink && !isBought) {
        // Affordable when the shop opened but spent since: nothing happens (no page opens).
        if (ballPrice > shop::gemBalance()) return;
        shop::payGems(ballPrice);
        isBought = true;
        return;
    }
    if (const char* page = shop::pageSetting(isInstagram, isTwitter, isYoutube)) shop::openPage(page);
}

void BuyItem::reflect(eb::TypeBuilder<BuyItem>& t) {
    t.field("currentMoney", &BuyItem::currentMoney)
        .field("ballPrice", &BuyItem::ballPrice)
        .field("isLink", &BuyItem::isLink)
        .field("isInstagram", &BuyItem::isInstagram)
        .field("isTwitter", &BuyItem::isTwitter)
        .field("isYoutube", &BuyItem::isYoutube)
        .field("isBought", &BuyItem::isBought)
        .field("redBallIndex", &BuyItem::redBallIndex)
        .op("BuyCheck", &BuyItem::BuyCheck)
        .op("checkButtonInfo", &BuyItem::checkButtonInfo);
}
