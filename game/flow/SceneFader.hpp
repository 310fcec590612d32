#pragma once
// Fades the screen in from black when the scene starts, and out to black
// before FadeTo loads another scene. Both fades last one second of game time.
#include "platform/core/engine.hpp"
#include "platform/scene/components.hpp"

#include <string>

class SceneFader : public eb::Behaviour {
public:
    eb::Ref<eb::Image> img;
    eb::AssetRef<eb::FadeCurve> curve;

    void start() override;
    void FadeTo(const std::string& scene);
    eb::Routine FadeIn();
    eb::Routine FadeOut(std::string scene);
    static void reflect(eb::TypeBuilder<SceneFader>& t);

private:
    void setOpacity(float t);
};
