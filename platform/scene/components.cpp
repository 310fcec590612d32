// Registration of the presentation components, and what their assets share.
#include "platform/scene/components.hpp"

#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/motion/timeline.hpp"
#include "platform/scene/assets.hpp"
#include "platform/scene/present_system.hpp"

#include <set>

namespace eb {

// Without an engine the root is empty, so resolveResource joins nothing in front of a path and
// looks it up from the working folder.
std::filesystem::path contentRoot() {
    return Engine::exists() ? Engine::current().options().contentDir : std::filesystem::path();
}

// Returns silently on the first matching word; the warning is only built when none matches.
void checkChoice(const Component& c, const char* type, const char* field, const std::string& value,
                 std::initializer_list<const char*> choices) {
    for (const char* ok : choices)
        if (value == ok) return;
    // The finished message is itself the key for reporting once: two objects of the same name with
    // the same bad value share one warning, while a different value or field is reported anew.
    static std::set<std::string> said;
    std::string list;
    for (const char* ok : choices)
        list += (list.empty() ? "" : ", ") + std::string(ok);
    std::string text = type + std::string(" on \"") + (c.object() ? c.object()->name() : "?") +
                       "\": " + field + " \"" + value + "\" is not one of " + list;
    if (said.insert(text).second) log::warning(text);
}

// A curve file is {"keys": [...]} (or the bare array), keys as FadeCurve::fromJson reads them.
std::shared_ptr<FadeCurve> FadeCurve::loadAsset(const std::string& path, std::string& error) {
    // The builder signals failure by throwing; loadJsonAsset catches it, puts the text in `error`
    // and returns the empty pointer.
    return loadJsonAsset(path, error, [&](const Json& j) -> std::shared_ptr<FadeCurve> {
        const Json& keys = j.is_object() && j.contains("keys") ? j["keys"] : j;
        std::string why;
        auto c = fromJson(keys, path, why);
        if (!c) throw ContentError(why);
        return std::make_shared<FadeCurve>(std::move(*c));
    });
}

void registerPresentTypes(Engine& engine) {
    auto& r = engine.types();
    r.add<Mesh>("Mesh");
    r.add<Camera>("Camera");
    r.add<Light>("Light");
    r.add<ParticleEmitter>("ParticleEmitter");
    r.add<UIRect>("UIRect");
    r.add<Canvas>("Canvas");
    r.add<Text>("Text");
    r.add<Image>("Image");
    r.add<Button>("Button");
    r.add<Toggle>("Toggle");
    r.add<GridLayout>("GridLayout");
    r.add<AudioSource>("AudioSource");
    r.add<Timeline>("Timeline");
    // A second call keeps the system already there, with its clock, tweens and registered
    // components, instead of adding another beside it.
    if (!engine.system<PresentSystem>()) engine.addSystem(std::make_unique<PresentSystem>(engine));
}

} // namespace eb
