/*
 * Gives the shop's buttons and the save step their common ground: lookups that throw instead of
 * returning null, the gem balance, and a record of the purchase in progress. A buying click calls
 * beginPurchase, then payGems; the save of the same frame collects the record with takePurchase
 * and hands it to undoPurchase if storing failed.
 */
#include "game/shop/shop_support.hpp"

#include "game/core/StarPickup.hpp"
#include "game/core/names.hpp"
#include "game/shop/SaveLoad.hpp"
#include "game/shop/WeaponShop.hpp"

namespace shop {

StarPickup& scoreKeeper(const char* who) {
    StarPickup* keeper = StarPickup::instance.get();
    if (!keeper) throw MissingObjectError(std::string(who) + ": no score keeper is running");
    return *keeper;
}

WeaponShop& registeredShop(const char* who) {
    WeaponShop* shop = WeaponShop::weaponShop.get();
    if (!shop) throw MissingObjectError(std::string(who) + ": no shop is registered");
    return *shop;
}

// A running score keeper writes its counter back to the store every frame, so
// the counter is the live balance (it may hold gems added this frame). Without
// one the counter can be stale (it starts at 0 in a new process) and the
// stored balance is the true one.
int gemBalance() {
    return StarPickup::instance ? StarPickup::gem : eb::prefs().getInt(keys::GemScore);
}

void payGems(int price) {
    // Counter and stored value change together, because a running keeper would write an unchanged
    // counter back over the store. A balance of 120 and a price of 50 leave 70 in both. The price
    // is not checked here; BuyWeapon does that first.
    StarPickup::gem = gemBalance() - price;
    eb::prefs().setInt(keys::GemScore, StarPickup::gem);
}

namespace {
// Room for one purchase: a new beginPurchase replaces the record before it.
std::optional<Purchase> pending;
} // namespace

void beginPurchase(std::size_t entry) {
    WeaponShop& store = registeredShop("BuyWeapon");
    Purchase p;
    p.frame = eb::engine().time().frameCount;
    p.entry = entry;
    p.weaponID = store.weaponList.at(entry).weaponID;
    // Counter and stored balance are kept separately since they can differ at this moment, and
    // each gets its own value back.
    p.gems = StarPickup::gem;
    p.storedGems = eb::prefs().getInt(keys::GemScore);
    p.hadKeeper = static_cast<bool>(StarPickup::instance);
    p.selected = p.hadKeeper ? StarPickup::instance->currentWeaponID : 0;
    if (ItemHolder* row = store.rowOf(p.weaponID)) {
        if (row->itemPrice) p.price = row->itemPrice->text;
        if (row->itemImage) p.picture = row->itemImage->picture;
        if (auto* button = row->buyButton ? row->buyButton->get<BuyButton>() : nullptr)
            if (button->buttonText) p.caption = button->buttonText->text;
    }
    pending = std::move(p);
}

std::optional<Purchase> takePurchase() {
    std::optional<Purchase> p = std::move(pending);
    // Moving out of an optional leaves it engaged, so it has to be emptied explicitly.
    pending.reset();
    // A record from an earlier frame is dropped: one made in frame 100 and asked for in frame 101
    // gives nullopt.
    if (p && p->frame != eb::engine().time().frameCount) p.reset();
    return p;
}

void undoPurchase(const Purchase& p) {
    WeaponShop& store = registeredShop("undoPurchase");
    // The list may have changed since the click, so the position counts only if it still holds the
    // same ball.
    if (p.entry < store.weaponList.size() && store.weaponList[p.entry].weaponID == p.weaponID)
        store.weaponList[p.entry].bought = false;
    StarPickup::gem = p.gems;
    eb::prefs().setInt(keys::GemScore, p.storedGems);
    // Without a keeper at the click, p.selected is just the default 0 and must not be applied.
    if (p.hadKeeper && StarPickup::instance) StarPickup::instance->currentWeaponID = p.selected;
    if (!store.hasRows()) return;
    if (ItemHolder* row = store.rowOf(p.weaponID)) {
        if (row->itemPrice) row->itemPrice->text = p.price;
        if (row->itemImage && !p.picture.empty()) row->itemImage->setPicture(p.picture);
        if (auto* button = row->buyButton ? row->buyButton->get<BuyButton>() : nullptr)
            if (button->buttonText) button->buttonText->text = p.caption;
    }
    // Runs after the selection is restored, so the ball used before reads "USING" again.
    if (StarPickup::instance) store.UpdateBuyButtons();
}

void openPage(const char* settingKey) {
    eb::engine().device().openLink(eb::engine().setting(settingKey));
}

const char* pageSetting(bool instagram, bool facebook, bool youtube) {
    if (instagram) return "instagramAddress";
    if (facebook) return "facebookAddress";
    if (youtube) return "youtubeSubscribeAddress";
    return nullptr;
}

std::string spritePath(const std::optional<std::string>& name) {
    return "Sprites/" + name.value_or("");
}

} // namespace shop
