#include "game/shop/ShopSync.hpp"

#include "game/core/StarPickup.hpp"
#include "game/shop/SaveLoad.hpp"
#include "game/shop/WeaponShop.hpp"
#include "game/shop/shop_support.hpp"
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

namespace {

constexpr const char* kCancelled = "Purchase cancelled: it could not be saved. No gems were taken.";

// The save file written again, with what memory holds then, until it works.
bool saveAgain() {
    SaveLoad* service = SaveLoad::saveLoad.get();
    if (!service) return true; // nothing left to write it from
    try {
        service->Saving();
        eb::log::info("Store: the shop was saved after all");
        return true;
    } catch (const SaveWriteError&) {
        return false;
    } catch (const std::exception& e) {
        eb::log::warning(std::string("Store: the shop is no longer saved: ") + e.what());
        return true;
    }
}

} // namespace

void ShopSync::Save() {
    std::optional<shop::Purchase> purchase = shop::takePurchase();
    auto cancel = [&](const std::string& why) {
        shop::undoPurchase(*purchase);
        eb::log::error("Store: the purchase of ball " + std::to_string(purchase->weaponID) +
                       " was taken back: " + why);
        tell(kCancelled);
    };
    SaveLoad* service = SaveLoad::saveLoad.get();
    if (!service) {
        if (purchase) return cancel("no SaveLoad is registered");
        eb::log::error("Store: no SaveLoad is registered; the shop was not saved");
        return;
    }
    try {
        service->Saving();
    } catch (const std::exception& e) {
        // The old file stands: nothing of the purchase reached the disk.
        if (purchase) return cancel(e.what());
        eb::log::error(std::string("Store: the shop was not saved: ") + e.what() + "; it is tried again");
        eb::prefs().retryWith(saveAgain);
        return;
    }
    eb::prefs().retryWith(nullptr); // what memory holds is on disk
    // The balance the purchase lowered goes to disk together with the ball.
    if (eb::prefs().flush() || !purchase) return;
    // The file holds the ball but the preferences the old balance: the file goes back too.
    WeaponShop& store = shop::registeredShop("Save");
    store.weaponList.at(purchase->entry).bought = false;
    try {
        service->Saving();
    } catch (const std::exception& e) {
        // The ball stays stored, so the purchase stands; the balance follows with the preferences' retry.
        store.weaponList.at(purchase->entry).bought = true;
        eb::log::warning(std::string("Store: the gem balance waits to be saved: ") + e.what());
        return;
    }
    cancel("the gem balance could not be saved");
}

void ShopSync::tell(const std::string& text) {
    // The scene's own ShopSync shows it; the row's one has no place to.
    for (ShopSync* sync : eb::engine().findObjectsOfType<ShopSync>()) {
        if (!sync->notice) continue;
        sync->notice->text = text;
        sync->notice->object()->setActive(true);
        sync->cancelInvoke();
        sync->invoke("HideNotice", sync->noticeSeconds);
        return;
    }
}

void ShopSync::HideNotice() {
    if (notice) notice->object()->setActive(false);
}

void ShopSync::reflect(eb::TypeBuilder<ShopSync>& t) {
    t.field("loadOnOpen", &ShopSync::loadOnOpen)
        .field("notice", &ShopSync::notice)
        .field("noticeSeconds", &ShopSync::noticeSeconds)
        .op("Load", &ShopSync::Load)
        .op("Save", &ShopSync::Save)
        .op("HideNotice", &ShopSync::HideNotice);
}
