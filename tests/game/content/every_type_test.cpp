// Every component type content can name: an object carrying only that
// component loads, lives through a few frames and logs no error.
#include "game/core/GameManager.hpp"
#include "game/core/StarPickup.hpp"
#include "game/level/Timer.hpp"
#include "game/register.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/core/statics.hpp"
#include "tests/support/harness.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// What a type needs besides itself to be usable: its own fields, and
// components beside it. Types not listed need nothing.
struct Needs {
    eb::Json fields = eb::Json::object();
    eb::Json beside = eb::Json::array();
};
const std::map<std::string, Needs>& needs() {
    static const std::map<std::string, Needs> table = {
        {"SceneFader", {{{"img", "."}, {"curve", "curves/fade.json"}}, {{{"type", "Image"}}}}},
        {"StarPickup", {{{"BlueBall", "Ball"}, {"SpawnPosition", "."}}, eb::Json::array()}},
        {"TimeBar", {eb::Json::object(), {{{"type", "Image"}}}}},
        {"BossHealth", {eb::Json::object(), {{{"type", "Image"}}}}},
        {"BossTimeBar", {eb::Json::object(), {{{"type", "Image"}}}}},
        {"AudioLevelName", {{{"audioM", "Ball"}}, eb::Json::array()}},
        {"PlayAudio", {eb::Json::object(), {{{"type", "AudioSource"}}}}},
        {"SoundTrigger", {eb::Json::object(), {{{"type", "AudioSource"}}}}},
        {"ServiceManager", {eb::Json::object(), {{{"type", "AdService"}}, {{"type", "AnalyticService"}}}}},
    };
    return table;
}

} // namespace

TEST(EveryType, AloneOnAnObjectLoadsAndRunsWithoutErrors) {
    std::vector<std::string> names;
    {
        ebtest::Harness h;
        for (auto* t : h.engine().types().all())
            names.push_back(t->name);
    }
    ASSERT_GT(names.size(), 20u);
    for (auto& name : names) {
        SCOPED_TRACE(name);
        ebtest::Harness h;
        h.writeFile("curves/fade.json", R"({"keys": [[0, 0], [1, 1]]})");
        h.writeTemplate("Ball", {{"name", "Ball"}});
        eb::Json component = {{"type", name}};
        eb::Json components = eb::Json::array();
        if (auto it = needs().find(name); it != needs().end()) {
            component.update(it->second.fields);
            components = it->second.beside;
        }
        components.insert(components.begin(), component);
        eb::Json scene = {{"objects", {{{"name", "Carrier"}, {"components", components}}}}};
        ASSERT_TRUE(h.load(scene)) << h.logText();
        h.frames(3);
        std::string errors;
        for (auto& line : eb::log::captured())
            if (line.level == eb::LogLevel::Error) errors += line.text + "\n";
        EXPECT_EQ(errors, "");
        // Every declared field reads back (the developer overlay shows them).
        // Found even when the type hid its object (a level button whose level the game lacks).
        eb::SceneObject* carrier = nullptr;
        for (auto& o : h.engine().objects())
            if (!o->removed() && o->name() == "Carrier") carrier = o.get();
        ASSERT_NE(carrier, nullptr);
        for (auto& c : carrier->components())
            for (auto& f : c->typeInfo()->fields)
                EXPECT_NO_THROW(f.read(*c)) << f.name;
    }
}

// Class-wide fields of the game are enrolled by registering their types, and a fresh run resets them.
TEST(EveryType, GameClassFieldsResetForAFreshRun) {
    ebtest::Harness h;
    std::set<std::string> declared;
    for (auto& f : eb::Statics::declared())
        declared.insert(f.name);
    for (const char* name : {"GameManager.gameHasEnded", "GameManager.stopTimer", "StarPickup.instance",
                             "StarPickup.score", "StarPickup.gem", "DestroyByContact2.FeverCount",
                             "FeverBar.setFeveractive", "FeverActivator.setFeveractive", "Timer.timePassed",
                             "SaveLoad.saveLoad", "WeaponShop.weaponShop", "StorePanel.isUsing"})
        EXPECT_TRUE(declared.count(name)) << name;
    GameManager::gameHasEnded = true;
    StarPickup::score = 12;
    Timer::timePassed = 3;
    eb::Statics::resetAll();
    EXPECT_FALSE(GameManager::gameHasEnded);
    EXPECT_EQ(StarPickup::score, 0);
    EXPECT_EQ(Timer::timePassed, 0);
}
