#pragma once
// Simple level furniture: a fixed-template ball spawner and breakable values.
#include "platform/core/engine.hpp"

// A fixed-template ball spawner for content that does not use the selected ball.
class PlayerSpawn : public eb::Behaviour {
public:
    eb::TemplateRef playerOne;
    eb::Ref<eb::SceneObject> SpawnPosition;
    int weaponID = 0;

    void start() override;
    void SpawnObject();
    static void reflect(eb::TypeBuilder<PlayerSpawn>& t);
};

// Values content keeps on breakables; no rule reads them.
class BreakablePoint : public eb::Behaviour {
public:
    int ScoreValue = 1;
    int GemValue = 0;
    static void reflect(eb::TypeBuilder<BreakablePoint>& t);
};
