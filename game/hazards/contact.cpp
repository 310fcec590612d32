/*
 * Holds the effect, removal and score steps that several contact components call, so that they
 * explode and count alike. The functions keep no state of their own and work on the component
 * passed in or on the shared StarPickup::score.
 */
#include "game/hazards/contact.hpp"

#include "game/core/StarPickup.hpp"
#include "game/core/counters.hpp"
#include "game/core/names.hpp"

#include <algorithm>

namespace contact {

eb::SceneObject* spawnAt(const eb::Component& self, const eb::TemplateRef& effect) {
    // An effect left empty by content is simply not shown.
    if (!effect) return nullptr;
    return eb::engine().spawn(effect, self.object()->position(), eb::Quat::identity());
}

void explodeAndRemove(const eb::Component& self, const eb::TemplateRef& explosion) {
    // The effect is a separate object spawned from the own position before removal is requested,
    // so it can stay for its 3 s.
    eb::SceneObject* effect = spawnAt(self, explosion);
    eb::engine().destroy(self.object());
    if (effect) eb::engine().destroy(effect, 3.0f);
}

int playerEntries(const std::vector<std::string>& tagz) {
    return static_cast<int>(std::count(tagz.begin(), tagz.end(), tags::Player));
}

void addScorePerPlayerEntry(const std::vector<std::string>& tagz, int value) {
    // With two "Player" entries and a value of 10, the score rises by 20; with no such entry it
    // stays as it is.
    for (int i = playerEntries(tagz); i > 0; --i)
        StarPickup::score = saturatingAdd(StarPickup::score, value);
}

} // namespace contact
