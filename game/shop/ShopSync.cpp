#include "game/shop/ShopSync.hpp"

#include "game/core/StarPickup.hpp"
#include "game/shop/SaveLoad.hpp"
#include "game/shop/WeaponShop.hpp"
#include "platform/core/log.hpp"

namespace {

// Shows owned balls as sold and captions the buttons, also when there was no
// file to read (the catalogue's own owned balls).
void refreshRows() {
    WeaponShop* store = WeaponShop::weaponShop.get();
    if (!store || !store->hasRows() || !StarPickup::instance) return;
    for (const auto& w : store->weaponList)
        store->UpdateSprite(w.weaponID);
    store->UpdateBuyButtons();
}

// The next purchase replaces the file, so an unreadable one is copied aside
// first: whatever it held can still be looked at.
std::string keepUnreadableCopy() {
    auto from = SaveLoad::filePath();
    auto to = from;
    to += ".unreadable";
    std::error_code ec;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
    return ec ? "no copy could be kept: " + ec.message() : "a copy was kept as " + to.string();
}

} // namespace

void ShopSync::start() {
    // The shop registers and builds its rows at first frame as well, in no
    // fixed order with this: read the file once every first-frame step has run.
    if (loadOnOpen) invoke("Load", 0);
}

void ShopSync::Load() {
    if (SaveLoad* service = SaveLoad::saveLoad.get()) {
        try {
            service->Loading();
        } catch (const UnreadableFileError& e) {
            eb::log::error(std::string("Store: ") + e.what() + "; " + keepUnreadableCopy());
        } catch (const std::exception& e) {
            eb::log::warning(std::string("Store: ") + e.what());
        }
    } else {
        eb::log::error("Store: no SaveLoad is registered; the shop shows its own catalogue");
    }
    refreshRows();
}

void ShopSync::Save() {
    SaveLoad* service = SaveLoad::saveLoad.get();
    if (!service) {
        eb::log::error("Store: no SaveLoad is registered; the shop was not saved");
        return;
    }
    try {
        service->Saving();
        // The balance the purchase lowered goes to disk together with the ball.
        eb::prefs().flush();
    } catch (const std::exception& e) {
        eb::log::error(std::string("Store: the shop was not saved: ") + e.what());
    }
}

void ShopSync::reflect(eb::TypeBuilder<ShopSync>& t) {
    t.field("loadOnOpen", &ShopSync::loadOnOpen).op("Load", &ShopSync::Load).op("Save", &ShopSync::Save);
}
