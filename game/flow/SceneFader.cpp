/*
 * Runs two frame-by-frame routines that move a value between 1 and 0 and turn it through the curve
 * into the alpha of a black overlay. start() launches the fade in; FadeTo launches the fade out,
 * which loads the named scene once the value has reached 1.
 */
#include "game/flow/SceneFader.hpp"

#include "platform/core/log.hpp"

void SceneFader::start() {
    // Without an overlay or curve the fades still take their second, so the
    // scene changes on time; the screen just does not darken.
    if (!img) eb::log::error("SceneFader on \"" + object()->name() + "\" has no overlay image (img)");
    if (!curve) eb::log::error("SceneFader on \"" + object()->name() + "\" has no fade curve (curve)");
    startRoutine(FadeIn());
}

void SceneFader::FadeTo(const std::string& scene) {
    startRoutine(FadeOut(scene));
}

void SceneFader::setOpacity(float t) {
    if (img) img->color = {0, 0, 0, curve ? curve->evaluate(t) : 0.0f};
}

eb::Routine SceneFader::FadeIn() {
    float t = 1;
    do {
        // The step comes before the test, so the last value can fall a little below 0: 0.010 less
        // a frame of 0.016 s gives -0.006.
        t -= eb::time().deltaTime;
        setOpacity(t);
        co_await eb::NextFrame{};
    } while (t > 0);
}

// The name is taken by value because the routine lives on for many frames after FadeTo, and the
// string it was given, are gone.
eb::Routine SceneFader::FadeOut(std::string scene) {
    float t = 0;
    do {
        t += eb::time().deltaTime;
        setOpacity(t);
        co_await eb::NextFrame{};
    } while (t < 1);
    eb::engine().loadScene(scene);
}

void SceneFader::reflect(eb::TypeBuilder<SceneFader>& t) {
    t.field("img", &SceneFader::img)
        .field("curve", &SceneFader::curve)
        .op("FadeTo", &SceneFader::FadeTo)
        .routine("FadeIn", &SceneFader::FadeIn);
}
