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
    StarPickup::gem = gemBalance() - price;
    eb::prefs().setInt(keys::GemScore, StarPickup::gem);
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
