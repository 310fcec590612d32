/*
 * Decides from the stored FirstRun count whether the shop save is written, read or left alone.
 * FirstSave acts by itself in start(), while IntroSave only hooks its Save operation onto a
 * button. Both reach the save service through one helper that turns a missing service or a
 * standard exception into a logged warning.
 */
#include "game/flow/FirstSave.hpp"

#include "game/core/StarPickup.hpp"
#include "game/core/names.hpp"
#include "game/shop/SaveLoad.hpp"
#include "platform/core/log.hpp"

namespace {

// A missing save service or a file that cannot be written or read costs the
// player nothing here: the game goes on with what it has in memory.
template <class F> void withSaveService(const char* who, F&& f) {
    SaveLoad* service = SaveLoad::saveLoad.get();
    if (!service) {
        eb::log::warning(std::string(who) + ": no save service to use");
        return;
    }
    try {
        f(*service);
    } catch (const std::exception& e) {
        eb::log::warning(std::string(who) + ": " + e.what());
    }
}

} // namespace

void FirstSave::start() {
    FirstRun = eb::prefs().getInt(keys::FirstRun);
    // Without a StarPickup the id is 0, which rules out saving below. With FirstRun 1, id 1 saves
    // and id 2 does nothing; FirstRun 2 loads whatever the id; 0 does neither.
    curID = StarPickup::instance ? StarPickup::instance->currentWeaponID : 0;
    if (curID == 1 && FirstRun == 1)
        Save();
    else if (FirstRun >= 2)
        Load();
}

void FirstSave::Save() {
    withSaveService("FirstSave", [](SaveLoad& s) { s.Saving(); });
}
void FirstSave::Load() {
    withSaveService("FirstSave", [](SaveLoad& s) { s.Loading(); });
}

void FirstSave::reflect(eb::TypeBuilder<FirstSave>& t) {
    t.field("FirstRun", &FirstSave::FirstRun)
        .field("curID", &FirstSave::curID)
        .op("Save", &FirstSave::Save)
        .op("Load", &FirstSave::Load);
}

void IntroSave::awake() {
    FirstRun = eb::prefs().getInt(keys::FirstRun);
}

void IntroSave::start() {
    if (FirstRun != 0) return;
    auto* button = object()->get<eb::Button>();
    if (!button) return;
    // The binding finds its operation by name, so "Save" must stay equal to the name given in
    // reflect(). It is added behind the button's existing click bindings.
    eb::Binding save;
    save.target = object();
    save.component = "IntroSave";
    save.op = "Save";
    button->onClick.push_back(save);
}

void IntroSave::Save() {
    withSaveService("IntroSave", [](SaveLoad& s) { s.Saving(); });
}
void IntroSave::Load() {
    withSaveService("IntroSave", [](SaveLoad& s) { s.Loading(); });
}

void IntroSave::reflect(eb::TypeBuilder<IntroSave>& t) {
    t.field("FirstRun", &IntroSave::FirstRun).op("Save", &IntroSave::Save).op("Load", &IntroSave::Load);
}
