/*
 * Fills menus from stored progress and handles their input. Level buttons, gates and the progress
 * text read progress once, in start(), so a later change does not show until they start again. The
 * gem balance and the back key work every frame instead.
 */
#include "game/flow/Menus.hpp"

#include "game/core/StarPickup.hpp"
#include "game/core/names.hpp"
#include "game/core/progress.hpp"

#include <algorithm>

void LevelButton::start() {
    auto& engine = eb::engine();
    std::string name = scenes::levelName(level);
    // Returning here leaves locked_ at its initial true, so Play() does nothing on a hidden
    // button.
    if (name.empty() || engine.buildIndexOf(name) < 0) {
        object()->setActive(false);
        return;
    }
    locked_ = !progress::levelOpen(level);
    if (auto* b = object()->get<eb::Button>()) b->interactable = !locked_;
    if (Lock) Lock->setActive(locked_);
}

void LevelButton::Play() {
    // Checked here as well as through interactable, so a direct call cannot open a locked level
    // either.
    if (locked_) return;
    std::string name = scenes::levelName(level);
    eb::prefs().setString(keys::CurrentLevel, name);
    eb::engine().loadScene(name);
}

void LevelButton::reflect(eb::TypeBuilder<LevelButton>& t) {
    t.field("level", &LevelButton::level).field("Lock", &LevelButton::Lock).op("Play", &LevelButton::Play);
}

void WorldGate::start() {
    // An empty scene name skips the existence check and leaves the decision to the world's
    // progress alone.
    bool exists = scene.empty() || eb::engine().buildIndexOf(scene) >= 0;
    object()->setActive(exists && progress::worldOpen(world));
}

void WorldGate::reflect(eb::TypeBuilder<WorldGate>& t) {
    t.field("world", &WorldGate::world).field("scene", &WorldGate::scene);
}

void BackKey::update() {
    if (!eb::engine().input().keyPressed(eb::Input::kBackKey)) return;
    // activeInHierarchy() also covers hidden parents, so the key does nothing while the button's
    // panel is closed.
    if (backButton && backButton->object()->activeInHierarchy()) backButton->click();
}

void BackKey::reflect(eb::TypeBuilder<BackKey>& t) {
    t.field("backButton", &BackKey::backButton);
}

void GemBalance::update() {
    // A level's score keeper holds the newest balance; menus read the store.
    int gems = StarPickup::instance ? StarPickup::gem : eb::prefs().getInt(keys::GemScore);
    if (text) text->text = std::to_string(gems);
}

void GemBalance::reflect(eb::TypeBuilder<GemBalance>& t) {
    t.field("text", &GemBalance::text);
}

void ShowPanel::Show() {
    if (panel) panel->setActive(true);
}
void ShowPanel::Hide() {
    if (panel) panel->setActive(false);
}

void ShowPanel::reflect(eb::TypeBuilder<ShowPanel>& t) {
    t.field("panel", &ShowPanel::panel).op("Show", &ShowPanel::Show).op("Hide", &ShowPanel::Hide);
}

void WorldProgress::start() {
    int first = scenes::firstLevelOfWorld(world);
    // A first level of 0 marks a number that is no world; the text then keeps what it had.
    if (first == 0 || !text) return;
    // World 4 ends with the final boss.
    int last = world == 4 ? scenes::kFinalBossLevel : first + 9;
    // For a world of levels 11 to 20, reaching 13 gives 13 - 11 + 1 = 3, shown as "3 / 10".
    // Reaching only 5 gives -5, raised to 0, and reaching 25 gives 15, cut to 10.
    int open = std::clamp(progress::levelReached() - first + 1, 0, last - first + 1);
    text->text = std::to_string(open) + " / " + std::to_string(last - first + 1) + " LEVELS OPEN";
}

void WorldProgress::reflect(eb::TypeBuilder<WorldProgress>& t) {
    t.field("world", &WorldProgress::world).field("text", &WorldProgress::text);
}
