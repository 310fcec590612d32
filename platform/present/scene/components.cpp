// Headless state of the presentation components; the renderer and the
// mixer read and extend it.
#include "platform/present/scene/components.hpp"

#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"

#include <filesystem>
#include <set>

namespace eb {

namespace {
// Without an engine, the path is taken relative to the working directory.
std::filesystem::path contentPath(const std::string& p) {
    return Engine::exists() ? Engine::current().options().contentDir / p : std::filesystem::path(p);
}
// Refuses an empty path, a leading slash and ".." anywhere, even inside a name such as "a..b.png".
bool safeRelative(const std::string& p) {
    return !p.empty() && p[0] != '/' && p.find("..") == std::string::npos;
}
} // namespace

// Checks that the file exists but does not open it; the clip carries only its path, relative to
// the content folder.
std::shared_ptr<AudioClip> AudioClip::loadAsset(const std::string& path, std::string& error) {
    if (!safeRelative(path) || !std::filesystem::exists(contentPath(path))) {
        error = "no sound file " + path;
        return nullptr;
    }
    auto c = std::make_shared<AudioClip>();
    c->path = path;
    return c;
}

// As with AudioClip, only the path is kept; no pixels are read here.
std::shared_ptr<Sprite> Sprite::loadAsset(const std::string& path, std::string& error) {
    if (!safeRelative(path) || !std::filesystem::exists(contentPath(path))) {
        error = "no picture " + path;
        return nullptr;
    }
    auto s = std::make_shared<Sprite>();
    s->path = path;
    return s;
}

// A curve file is {"keys": [...]} (or the bare array), keys as FadeCurve::fromJson reads them.
std::shared_ptr<FadeCurve> FadeCurve::loadAsset(const std::string& path, std::string& error) {
    if (!safeRelative(path)) {
        error = "bad path";
        return nullptr;
    }
    // Exceptions raised while reading or parsing end as an error text and a null result, so
    // callers need only test the pointer.
    try {
        Json j = ContentLoader::parseFile(contentPath(path));
        // Refers into j without copying, so j has to stay alive until fromJson returns.
        const Json& keys = j.is_object() && j.contains("keys") ? j["keys"] : j;
        auto c = fromJson(keys, path, error);
        return c ? std::make_shared<FadeCurve>(std::move(*c)) : nullptr;
    } catch (const std::exception& e) {
        error = e.what();
        return nullptr;
    }
}

// Changes a parameter the mixer already has and never adds one; an unknown name returns false. If
// a name occurs twice, the first entry is used, here and in getFloat().
bool AudioMixer::setFloat(const std::string& parameter, float dB) {
    for (auto& p : parameters)
        if (p.name == parameter) {
            p.dB = dB;
            return true;
        }
    return false;
}
// dB keeps the caller's value when the name is unknown.
bool AudioMixer::getFloat(const std::string& parameter, float& dB) const {
    for (auto& p : parameters)
        if (p.name == parameter) {
            dB = p.dB;
            return true;
        }
    return false;
}
std::shared_ptr<AudioMixer> AudioMixer::loadAsset(const std::string& path, std::string& error) {
    if (!safeRelative(path)) {
        error = "bad path";
        return nullptr;
    }
    try {
        Json j = ContentLoader::parseFile(contentPath(path));
        auto m = std::make_shared<AudioMixer>();
        m->path = path;
        // "name" and "group" are required: at() throws if either is missing, and the whole mixer
        // is then refused. A missing "dB" means 0.
        for (auto& p : j.at("parameters"))
            m->parameters.push_back({p.at("name").get<std::string>(), p.at("group").get<std::string>(),
                                     p.value("dB", 0.0f)});
        return m;
    } catch (const std::exception& e) {
        error = e.what();
        return nullptr;
    }
}

// Counts every start, even one made while already playing, so a restart shows in plays_ although
// playing_ does not change.
void ParticleEmitter::play() {
    playing_ = true;
    ++plays_;
}
void ParticleEmitter::stop() { playing_ = false; }
void ParticleEmitter::onEnable() {
    if (playOnAwake) play();
}

// Kept within 0..1: 1.4 is stored as 1 and -0.2 as 0.
void Image::setFillAmount(float f) { fillAmount_ = clamp01(f); }

// Needs a current engine. The new path is stored even when the picture cannot be loaded; only
// sprite.ptr is then null.
void Image::setPicture(const std::string& path) {
    // Shared by all images, so a missing path is reported once per run, not once per widget or
    // call.
    static std::set<std::string> warned;
    picture = path;
    std::string err;
    sprite.path = path;
    sprite.ptr = Engine::current().assets().get<Sprite>(path, err);
    // The order of the two tests matters: a path enters the set only when its load has failed.
    if (!sprite.ptr && warned.insert(path).second) log::warning("Picture not found: " + path);
}

// A disabled button neither counts the click nor calls anyone. Otherwise the count goes up first,
// then the listeners run in list order; they should not alter onClick while it is being walked.
bool Button::click() {
    if (!interactable) return false;
    ++clicks_;
    for (auto& b : onClick) b.call();
    return true;
}

void Toggle::setIsOn(bool on) {
    // Setting the same value again calls nobody. This also ends the loop when a listener sets the
    // toggle to the value it has just received.
    if (on == isOn) return;
    // Stored before the calls, so listeners that read isOn see the new value.
    isOn = on;
    for (auto& b : onValueChanged) b.call();
}
// Only clicks respect interactable; code calling setIsOn() can change a disabled toggle.
bool Toggle::click() {
    if (!interactable) return false;
    setIsOn(!isOn);
    return true;
}

void AudioSource::play() {
    // Without a clip nothing is recorded and playing_ stays as it was.
    if (!clip) return;
    played_.push_back(clip.path);
    playing_ = true;
}
void AudioSource::stop() { playing_ = false; }
// Adds to the record but leaves playing_ alone, since a one-shot is separate from the source's own
// clip. The volume argument is not used here.
void AudioSource::playOneShot(const AssetRef<AudioClip>& c, float) {
    if (c) played_.push_back(c.path);
}
void AudioSource::onEnable() {
    if (playOnAwake) play();
}
// The list of played paths survives; only the playing state ends.
void AudioSource::onDisable() { playing_ = false; }

// In these reflect() functions each string is the field's registered name, separate from the C++
// one: renaming a member leaves the registered name as it is.
void Mesh::reflect(TypeBuilder<Mesh>& t) {
    t.field("mesh", &Mesh::mesh).field("color", &Mesh::color).field("emission", &Mesh::emission).field("visible", &Mesh::visible);
}
void Camera::reflect(TypeBuilder<Camera>& t) {
    t.field("fieldOfView", &Camera::fieldOfView)
        .field("nearClip", &Camera::nearClip)
        .field("farClip", &Camera::farClip)
        .field("background", &Camera::background)
        .field("main", &Camera::main);
}
void Light::reflect(TypeBuilder<Light>& t) {
    t.field("color", &Light::color).field("intensity", &Light::intensity).field("ambient", &Light::ambient);
}
// Only settings are registered; the running state, playing_ and plays_, is left out.
void ParticleEmitter::reflect(TypeBuilder<ParticleEmitter>& t) {
    t.field("preset", &ParticleEmitter::preset)
        .field("playOnAwake", &ParticleEmitter::playOnAwake)
        .field("loop", &ParticleEmitter::loop)
        .field("rate", &ParticleEmitter::rate)
        .field("burst", &ParticleEmitter::burst)
        .field("lifetime", &ParticleEmitter::lifetime)
        .field("speed", &ParticleEmitter::speed)
        .field("size", &ParticleEmitter::size)
        .field("startColor", &ParticleEmitter::startColor)
        .field("endColor", &ParticleEmitter::endColor);
}
void UIRect::reflect(TypeBuilder<UIRect>& t) {
    t.field("anchorMin", &UIRect::anchorMin)
        .field("anchorMax", &UIRect::anchorMax)
        .field("pivot", &UIRect::pivot)
        .field("position", &UIRect::position)
        .field("size", &UIRect::size);
}
void Canvas::reflect(TypeBuilder<Canvas>& t) {
    t.field("referenceResolution", &Canvas::referenceResolution).field("order", &Canvas::order);
}
void Text::reflect(TypeBuilder<Text>& t) {
    t.field("text", &Text::text).field("fontSize", &Text::fontSize).field("color", &Text::color).field("alignment", &Text::alignment);
}
void Image::reflect(TypeBuilder<Image>& t) {
    // fillAmount is bound to the private field itself, not to setFillAmount(), so values set this
    // way should already lie in 0..1.
    t.field("sprite", &Image::sprite)
        .field("color", &Image::color)
        .field("filled", &Image::filled)
        .field("fillMethod", &Image::fillMethod)
        .field("fillOrigin", &Image::fillOrigin)
        .field("fillAmount", &Image::fillAmount_);
}
void Button::reflect(TypeBuilder<Button>& t) {
    t.field("interactable", &Button::interactable)
        .field("onClick", &Button::onClick)
        .field("normalColor", &Button::normalColor)
        .field("pressedColor", &Button::pressedColor)
        .field("disabledColor", &Button::disabledColor);
}
void Toggle::reflect(TypeBuilder<Toggle>& t) {
    // isOn is bound directly, so a value set through reflection does not run onValueChanged.
    t.field("isOn", &Toggle::isOn).field("interactable", &Toggle::interactable).field("onValueChanged", &Toggle::onValueChanged);
}
void GridLayout::reflect(TypeBuilder<GridLayout>& t) {
    t.field("cellSize", &GridLayout::cellSize).field("spacing", &GridLayout::spacing).field("columns", &GridLayout::columns);
}
// As with the emitter, playing_ and the list of played paths are run-time state and are not
// registered.
void AudioSource::reflect(TypeBuilder<AudioSource>& t) {
    t.field("clip", &AudioSource::clip)
        .field("volume", &AudioSource::volume)
        .field("loop", &AudioSource::loop)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .field("output", &AudioSource::output);
}

// Works on the engine passed in, not on Engine::current(). A new component in this file needs a
// line here as well as its reflect(). Clips, sprites, curves and mixers are not listed, as they
// come in through loadAsset().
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
}

} // namespace eb
