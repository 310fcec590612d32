/*
 * Passes a contact tagged as the player on to the scene's GameManager, and does nothing when none
 * is found.
 */
#include "game/flow/LevelComplete.hpp"

#include "game/core/GameManager.hpp"
#include "game/core/names.hpp"
#include "platform/physics/physics.hpp"

void LevelComplete::onTriggerEnter(const eb::TriggerContact& contact) {
    if (contact.tag() != tags::Player) return;
    if (auto* gm = eb::engine().findObjectOfType<GameManager>()) gm->LevelComplete();
}
