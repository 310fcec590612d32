#pragma once
// Steps the contact rules share.
#include "game/core/counters.hpp"
#include "platform/core/engine.hpp"

#include <string>
#include <vector>

namespace contact {
// Spawns `effect` (when set) at the object's position, unrotated; null when not set.
eb::SceneObject* spawnAt(const eb::Component& self, const eb::TemplateRef& effect);
// Leaves an explosion that clears itself after 3 s and removes the own object.
void explodeAndRemove(const eb::Component& self, const eb::TemplateRef& explosion);
// Adds `value` to the level score once per "Player" entry of `tagz`.
void addScorePerPlayerEntry(const std::vector<std::string>& tagz, int value);
int playerEntries(const std::vector<std::string>& tagz);

// Once per entry of `tagz` equal to the other object's tag: lose `damage`
// hit points, then run `death` (which tests them itself).
template <class Death>
void hitPerMatchingEntry(const std::vector<std::string>& tagz, const std::string& tag, int& hitPoints,
                         int damage, Death death) {
    for (const auto& entry : tagz) {
        if (entry != tag) continue;
        hitPoints = saturatingSub(hitPoints, damage);
        death();
    }
}
} // namespace contact
