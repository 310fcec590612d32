#pragma once
// The level-complete panel's stars, earned rather than given: the first for
// reaching the goal, the second for the level's gems, the third for a run
// without a continue. Unearned stars show dimmed.
#include "platform/core/engine.hpp"
#include "platform/scene/components.hpp"

#include <vector>

class LevelStars : public eb::Behaviour {
public:
    eb::Ref<eb::SceneObject> panel;        // the level-complete panel
    std::vector<eb::Ref<eb::Image>> stars; // first to third
    int gemsForStar = 0;                   // gems to collect in this level for the second star
    eb::Ref<eb::Text> summary;             // the run's score and the gems it earned
    eb::Ref<eb::Text> reason;              // why a star is dim
    eb::Color litColor{1.0f, 0.82f, 0.25f, 1};
    eb::Color dimColor{0.25f, 0.25f, 0.32f, 0.55f};
    int earned = 0; // set when the panel shows

    void start() override;
    void update() override;
    static void reflect(eb::TypeBuilder<LevelStars>& t);

private:
    int gemsAtStart_ = 0;
    bool continued_ = false, shown_ = false;
};
