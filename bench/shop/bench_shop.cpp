/*
 * Times repeated SaveLoad::Saving() calls on a hand-built store object, with no scene loaded and
 * its files kept in a temporary folder.
 */
#include "game/core/StarPickup.hpp"
#include "game/register.hpp"
#include "game/shop/SaveLoad.hpp"
#include "game/shop/WeaponShop.hpp"
#include "platform/core/log.hpp"
#include "platform/core/statics.hpp"
#include "tests/support/five_balls.hpp"
#include "tests/support/temp_dir.hpp"

#include <benchmark/benchmark.h>
#include <unistd.h>

// The whole save of a five-ball shop: encode, temporary file, flush, rename.
static void BM_SavingToDisk(benchmark::State& state) {
    namespace fs = std::filesystem;
    ebtest::TempDir tmp("bench_shop");
    const fs::path& dir = tmp.path();
    eb::log::setLevel(eb::LogLevel::Off);
    {
        // The inner block destroys the engine while its data folder still exists, since tmp
        // outlives it.
        eb::Engine engine({{}, dir, 1});
        registerGameTypes(engine);
        eb::Statics::resetAll();
        engine.settings()["saveLibraryName"] = std::string(eb::savefile::kDefaultLibraryName);
        eb::SceneObject* o = engine.createObject("Store");
        StarPickup::instance = o->add<StarPickup>();
        StarPickup::instance->currentWeaponID = 3;
        auto* shop = o->add<WeaponShop>();
        shop->weaponList = ebtest::fiveBalls().shopList;
        WeaponShop::weaponShop = shop;
        auto* service = o->add<SaveLoad>();
        // Only this loop is timed, so building the engine and shop stays out of the figure.
        for (auto _ : state)
            service->Saving();
        // Runs before the engine goes, so class-wide state is reset while its objects still exist.
        eb::Statics::resetAll();
    }
}
BENCHMARK(BM_SavingToDisk);
