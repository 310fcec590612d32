#pragma once
// An object between the camera and the ball fades, so the ball stays in
// sight (a gem ring passing close to the camera, a crate on a step).
#include "platform/core/engine.hpp"
#include "platform/scene/components.hpp"

#include <utility>
#include <vector>

class FadeInFront : public eb::Behaviour {
public:
    float fadedAlpha = 0.25f; // of each mesh's own opacity, while in the way
    float radius = 1.4f;      // this close to the line from the camera to the ball is in the way
    float fadeTime = 0.15f;   // seconds to fade out or back in

    void start() override;
    void update() override;
    float alpha() const { return alpha_; }
    static void reflect(eb::TypeBuilder<FadeInFront>& t);

private:
    bool inTheWay();
    std::vector<std::pair<eb::Ref<eb::Mesh>, float>> meshes_; // with their own opacity
    eb::Ref<eb::SceneObject> ball_, camera_;
    float alpha_ = 1;
};
