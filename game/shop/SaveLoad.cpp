/*
 * Moves the shop catalogue and the selected ball between memory and the save file. Saving needs a
 * registered shop but can do without a score keeper, while Loading needs both once a readable file
 * is found. awake() publishes the component in saveLoad, through which ShopSync calls it. Saving
 * and Loading report failure by throwing, and ShopSync turns that into a cancelled purchase, a
 * retry or a log entry.
 */
#include "game/shop/SaveLoad.hpp"

#include "game/core/StarPickup.hpp"
#include "game/shop/WeaponShop.hpp"
#include "platform/core/log.hpp"

#include <algorithm>

namespace sf = eb::savefile;

void SaveLoad::awake() {
    // At creation: the scene's own readers (the level's LoadData) read at creation too.
    saveLoad = this;
}

std::filesystem::path SaveLoad::filePath() {
    return eb::engine().options().dataDir / sf::kFileName;
}

void SaveLoad::Saving() {
    SaveData data;
    // Before any play is counted (an intro's START) no score keeper runs: the
    // selection is then the one the file holds, or the first ball.
    StarPickup* keeper = StarPickup::instance.get();
    // Without a keeper this reads the old file, so it has to come before the write below replaces
    // it.
    data.currentWeaponID = keeper ? keeper->currentWeaponID : storedSelection();
    WeaponShop* shop = WeaponShop::weaponShop.get();
    if (!shop) throw MissingObjectError("Saving: no shop is registered; shop.kelm was not written");
    data.shopList = shop->weaponList;

    const auto path = filePath();
    std::string error;
    bool written = false;
    // A failed write shows up either as a false result with its text in error or as an exception.
    // Both leave written false, so the single throw below covers them.
    try {
        written = sf::writeSaveFile(
            path, data, eb::engine().setting("saveLibraryName", std::string(sf::kDefaultLibraryName)),
            &error);
    } catch (const std::exception& e) {
        error = e.what(); // a catalogue the format cannot hold
    }
    if (!written)
        throw SaveWriteError("Saving " + path.string() + " failed (" + error +
                             "); the previous file is unchanged");
    eb::log::info("Saved!");
}

int SaveLoad::storedSelection() {
    sf::LoadResult file = sf::readSaveFile(filePath());
    return file.status == sf::LoadResult::Status::Loaded ? file.data.currentWeaponID : 1;
}

void SaveLoad::Loading() {
    const auto path = filePath();
    sf::LoadResult file = sf::readSaveFile(path);
    if (file.status == sf::LoadResult::Status::NoFile) {
        eb::log::info("NO FILE FOUND");
        return;
    }
    // Thrown before memory is touched, so the keeper and the shop keep what they had.
    if (file.status == sf::LoadResult::Status::Unreadable)
        throw UnreadableFileError(path.string() + " is unreadable at " + file.error.describe() +
                                  "; nothing was loaded and the file was left as it is");

    StarPickup* keeper = StarPickup::instance.get();
    if (!keeper) throw MissingObjectError("Loading: no score keeper is running; nothing was loaded");
    // Set ahead of the shop check, so a missing shop still leaves the selected ball loaded, as the
    // message below says.
    keeper->currentWeaponID = file.data.currentWeaponID;

    WeaponShop* shop = WeaponShop::weaponShop.get();
    if (!shop) throw MissingObjectError("Loading: no shop is registered; only the selected ball was loaded");
    const auto& stored = file.data.shopList;
    // Entries are matched by position, not by weaponID. With 5 stored and 8 in the shop, the last
    // 3 keep their own values; with 8 stored and 5 in the shop, the last 3 stored ones are
    // ignored.
    const std::size_t n = std::min(stored.size(), shop->weaponList.size());
    for (std::size_t i = 0; i < n; ++i) {
        shop->weaponList[i] = stored[i];
        // The catalogue is filled even when the shop has no rows; only the visual refresh depends
        // on them.
        if (shop->hasRows()) {
            shop->UpdateSprite(stored[i].weaponID);
            shop->UpdateBuyButtons();
        }
    }
}

void SaveLoad::delete_() {
    const auto path = filePath();
    std::error_code ec;
    // With an error_code this overload reports failures without throwing, and a file that does not
    // exist is not an error.
    std::filesystem::remove(path, ec);
    if (ec) eb::log::warning("Cannot delete " + path.string() + ": " + ec.message());
}

void SaveLoad::reflect(eb::TypeBuilder<SaveLoad>& t) {
    // The operation is called "delete", but that is a C++ keyword, so the method carries an
    // underscore.
    t.op("Saving", &SaveLoad::Saving)
        .op("Loading", &SaveLoad::Loading)
        .op("delete", &SaveLoad::delete_)
        .classField("saveLoad", &SaveLoad::saveLoad);
}
