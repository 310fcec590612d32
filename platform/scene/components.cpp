// Headless state of the presentation components; the presentation system
// reads it to draw, simulate and play.
#include "platform/scene/components.hpp"

#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/motion/timeline.hpp"
#include "platform/scene/present_system.hpp"
#include "platform/scene/resources.hpp"

#include <set>

namespace eb {

namespace {
std::filesystem::path contentRoot() {
    return Engine::exists() ? Engine::current().options().contentDir : std::filesystem::path();
}

// Reads a JSON asset below the content folder; the error names the file.
template <class F> auto loadJsonAsset(const std::string& path, std::string& error, F&& build) {
    std::string why;
    auto file = resolveResource(contentRoot(), path, {".json"}, why);
    decltype(build(Json{})) out{};
    if (!file) {
        error = why;
        return out;
    }
    try {
        out = build(ContentLoader::parseFile(*file));
    } catch (const std::exception& e) {
        error = e.what();
    }
    return out;
}
// Content names some settings by word; a word the game does not know is
// reported once, with the object, and the setting's default is used.
void checkChoice(const Component& c, const char* type, const char* field, const std::string& value,
                 std::initializer_list<const char*> choices) {
    for (const char* ok : choices)
        if (value == ok) return;
    static std::set<std::string> said;
    std::string list;
    for (const char* ok : choices)
        list += (list.empty() ? "" : ", ") + std::string(ok);
    std::string text = type + std::string(" on \"") + (c.object() ? c.object()->name() : "?") +
                       "\": " + field + " \"" + value + "\" is not one of " + list;
    if (said.insert(text).second) log::warning(text);
}
} // namespace

// ---- Assets ----

std::shared_ptr<AudioClip> AudioClip::loadAsset(const std::string& path, std::string& error) {
    auto file = resolveResource(contentRoot(), path, {".ogg", ".wav"}, error);
    if (!file) return nullptr;
    auto c = std::make_shared<AudioClip>();
    c->path = path;
    c->file = *file;
    return c;
}

const SoundClip& AudioClip::sound(AudioSystem& audio) {
    // Loaded again when another system (a new engine) asks: clips belong to their mixer.
    bool stale = audio.live() && sound_ && !sound_->chunk && !sound_->music; // read before the mixer opened
    if (loadedBy_ != &audio || stale) {
        // Music (Ogg) and long pieces are decoded while they play rather than
        // held decoded: a minute and a half of float stereo is tens of megabytes.
        std::error_code ec;
        bool stream = file.extension() == ".ogg" || std::filesystem::file_size(file, ec) > (4u << 20);
        sound_ = audio.loadClip(path, stream);
        loadedBy_ = &audio;
        if (sound_) {
            length = sound_->seconds;
            chunk = sound_->chunk;
        }
    }
    return sound_;
}

std::shared_ptr<Sprite> Sprite::loadAsset(const std::string& path, std::string& error) {
    auto file = resolveResource(contentRoot(), path, {".png"}, error);
    if (!file) return nullptr;
    auto s = std::make_shared<Sprite>();
    s->path = path;
    s->file = *file;
    return s;
}

const Picture& Sprite::picture() {
    if (!decoded_) {
        decoded_ = true;
        std::string why;
        picture_ = decodePicture(file, path, why);
        if (!picture_)
            log::warning("Picture \"" + path + "\" could not be read from " + file.string() + ": " + why);
        else {
            width = picture_->width;
            height = picture_->height;
        }
    }
    return picture_;
}

bool AudioMixer::setFloat(const std::string& parameter, float dB) {
    for (auto& p : parameters)
        if (p.name == parameter) {
            p.dB = dB;
            if (auto* s = PresentSystem::current()) {
                if (auto g = parseAudioGroup(p.group)) s->audio().exposeParameter(p.name, *g);
                s->audio().setParameter(p.name, dB);
            }
            return true;
        }
    log::warning("Mixer " + path + " has no parameter \"" + parameter + "\"");
    return false;
}
bool AudioMixer::getFloat(const std::string& parameter, float& dB) const {
    for (auto& p : parameters)
        if (p.name == parameter) {
            dB = p.dB;
            return true;
        }
    return false;
}

// {"parameters": [{"name": "MusicVolume", "group": "music", "dB": 0}, ...]}
std::shared_ptr<AudioMixer> AudioMixer::loadAsset(const std::string& path, std::string& error) {
    auto m = loadJsonAsset(path, error, [&](const Json& j) {
        auto mixer = std::make_shared<AudioMixer>();
        mixer->path = path;
        if (!j.is_object() || !j.contains("parameters") || !j["parameters"].is_array())
            throw ContentError(path + ": expected {\"parameters\": [{\"name\", \"group\", \"dB\"}, ...]}");
        const Json& list = j["parameters"];
        for (std::size_t i = 0; i < list.size(); ++i) {
            const Json& p = list[i];
            std::string where = path + ": parameters" + indexLabel(i);
            if (!p.is_object() || !p.contains("name") || !p["name"].is_string() || !p.contains("group") ||
                !p["group"].is_string())
                throw ContentError(where + ": a parameter needs a \"name\" and a \"group\"");
            Parameter param{p["name"].get<std::string>(), p["group"].get<std::string>(), p.value("dB", 0.0f)};
            if (!parseAudioGroup(param.group))
                throw ContentError(where + ": unknown group \"" + param.group + "\" (music, fx or voice)");
            mixer->parameters.push_back(std::move(param));
        }
        return mixer;
    });
    if (!m) return nullptr;
    // The mixer's own levels hold until someone sets them.
    if (auto* s = PresentSystem::current())
        for (auto& p : m->parameters) {
            s->audio().exposeParameter(p.name, *parseAudioGroup(p.group));
            s->audio().setParameter(p.name, p.dB);
        }
    return m;
}

// A curve file is {"keys": [...]} (or the bare array), keys as FadeCurve::fromJson reads them.
std::shared_ptr<FadeCurve> FadeCurve::loadAsset(const std::string& path, std::string& error) {
    return loadJsonAsset(path, error, [&](const Json& j) -> std::shared_ptr<FadeCurve> {
        const Json& keys = j.is_object() && j.contains("keys") ? j["keys"] : j;
        std::string why;
        auto c = fromJson(keys, path, why);
        if (!c) throw ContentError(why);
        return std::make_shared<FadeCurve>(std::move(*c));
    });
}

// ---- Particles ----

void ParticleEmitter::play() {
    playing_ = true;
    ++plays_;
}
void ParticleEmitter::stop() {
    playing_ = false;
}
void Mesh::onEnable() {
    checkChoice(*this, "Mesh", "mesh", mesh,
                {"box", "cube", "sphere", "cylinder", "capsule", "plane", "cone", "torus"});
    checkChoice(*this, "Mesh", "shading", shading, {"smooth", "flat", "unlit"});
}

void ParticleEmitter::onEnable() {
    checkChoice(*this, "ParticleEmitter", "preset", preset,
                {"explosion", "fire", "confetti", "fireworks", "splatter", "wind"});
    if (!blend.empty()) checkChoice(*this, "ParticleEmitter", "blend", blend, {"alpha", "additive"});
    if (auto* s = PresentSystem::of(*this)) s->add(this);
    if (playOnAwake) play();
}
void ParticleEmitter::onDisable() {
    playing_ = false;
    if (sim_) sim_->stop(true);
    if (auto* s = PresentSystem::of(*this)) s->remove(this);
}

// ---- UI ----

void Image::setFillAmount(float f) {
    fillAmount_ = std::isnan(f) ? 0.0f : clamp01(f);
}
void Text::onEnable() {
    checkChoice(*this, "Text", "alignment", alignment, {"left", "center", "right"});
    checkChoice(*this, "Text", "verticalAlignment", verticalAlignment, {"top", "middle", "bottom"});
}

void Image::onEnable() {
    checkChoice(*this, "Image", "fillMethod", fillMethod, {"horizontal", "vertical", "radial"});
    checkChoice(*this, "Image", "imageType", imageType, {"simple", "sliced"});
}

void Image::setPicture(const std::string& path) {
    static std::set<std::string> warned;
    picture = path;
    std::string err;
    sprite.path = path;
    sprite.ptr = Engine::current().assets().get<Sprite>(path, err);
    if (!sprite.ptr && warned.insert(path).second) log::warning("Picture not found: " + path);
}

bool Button::click() {
    if (!interactable) return false;
    ++clicks_;
    if (auto* s = PresentSystem::of(*this)) pressedAt_ = s->uiClock();
    for (auto& b : onClick)
        b.call();
    return true;
}

void Toggle::setIsOn(bool on) {
    if (on == isOn) return;
    isOn = on;
    for (auto& b : onValueChanged)
        b.call();
}
bool Toggle::click() {
    if (!interactable) return false;
    setIsOn(!isOn);
    return true;
}

// ---- Audio ----

AudioGroup AudioSource::group() const {
    return parseAudioGroup(output).value_or(AudioGroup::Fx);
}

namespace {
// The source's voice, made on first use; null without a presentation system.
AudioPlayer* voiceOf(AudioSource& s) {
    if (!s.player_) {
        PresentSystem* sys = PresentSystem::of(s);
        if (!sys) return nullptr;
        s.audio_ = sys->audioShared();
        s.player_ = std::make_unique<AudioPlayer>(*s.audio_, s.group());
    }
    s.player_->setGroup(s.group());
    s.player_->setVolume(s.volume);
    s.player_->setLoop(s.loop);
    return s.player_.get();
}
// The assigned clip from its start on the source's voice.
void startClip(AudioSource& s) {
    if (AudioPlayer* p = voiceOf(s)) {
        p->setClip(s.clip->sound(*s.audio_));
        p->play();
    }
}
} // namespace

void AudioSource::play() {
    if (!clip) return;
    played_.push_back(clip.path);
    playing_ = true;
    startClip(*this);
}
void AudioSource::stop() {
    playing_ = false;
    if (player_) player_->stop();
}
void AudioSource::playOneShot(const AssetRef<AudioClip>& c, float volumeScale) {
    if (!c) return;
    played_.push_back(c.path);
    if (AudioPlayer* p = voiceOf(*this)) p->playOneShot(c->sound(*audio_), volumeScale);
}
bool AudioSource::isPlaying() const {
    return playing_;
}
void AudioSource::onEnable() {
    checkChoice(*this, "AudioSource", "output", output, {"music", "fx", "voice"});
    if (auto* s = PresentSystem::of(*this)) s->add(this);
    if (playOnAwake) play();
}
void AudioSource::onDisable() {
    playing_ = false;
    if (player_) player_->stop();
    if (auto* s = PresentSystem::of(*this)) s->remove(this);
}

// ---- Reflection ----

void Mesh::reflect(TypeBuilder<Mesh>& t) {
    t.field("mesh", &Mesh::mesh)
        .field("color", &Mesh::color)
        .field("emission", &Mesh::emission)
        .field("visible", &Mesh::visible)
        .field("shading", &Mesh::shading);
}
void Camera::reflect(TypeBuilder<Camera>& t) {
    t.field("fieldOfView", &Camera::fieldOfView)
        .field("nearClip", &Camera::nearClip)
        .field("farClip", &Camera::farClip)
        .field("background", &Camera::background)
        .field("main", &Camera::main)
        .field("skyTop", &Camera::skyTop)
        .field("skyHorizon", &Camera::skyHorizon)
        .field("fog", &Camera::fog)
        .field("fogStart", &Camera::fogStart)
        .field("fogEnd", &Camera::fogEnd);
}
void Light::reflect(TypeBuilder<Light>& t) {
    t.field("color", &Light::color)
        .field("intensity", &Light::intensity)
        .field("ambient", &Light::ambient)
        .field("groundAmbient", &Light::groundAmbient);
}
void ParticleEmitter::reflect(TypeBuilder<ParticleEmitter>& t) {
    t.field("preset", &ParticleEmitter::preset)
        .field("playOnAwake", &ParticleEmitter::playOnAwake)
        .field("loop", &ParticleEmitter::loop)
        .field("rate", &ParticleEmitter::rate)
        .field("burst", &ParticleEmitter::burst)
        .field("lifetime", &ParticleEmitter::lifetime)
        .field("speed", &ParticleEmitter::speed)
        .field("size", &ParticleEmitter::size)
        .field("duration", &ParticleEmitter::duration)
        .field("blend", &ParticleEmitter::blend)
        .field("startColor", &ParticleEmitter::startColor)
        .field("endColor", &ParticleEmitter::endColor)
        .op("Play", &ParticleEmitter::play)
        .op("Stop", &ParticleEmitter::stop);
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
    t.field("text", &Text::text)
        .field("fontSize", &Text::fontSize)
        .field("color", &Text::color)
        .field("alignment", &Text::alignment)
        .field("verticalAlignment", &Text::verticalAlignment)
        .field("font", &Text::font)
        .field("shadow", &Text::shadow);
}
void Image::reflect(TypeBuilder<Image>& t) {
    t.field("sprite", &Image::sprite)
        .field("color", &Image::color)
        .field("filled", &Image::filled)
        .field("fillMethod", &Image::fillMethod)
        .field("fillOrigin", &Image::fillOrigin)
        .field("fillClockwise", &Image::fillClockwise)
        .field("fillAmount", &Image::fillAmount, &Image::setFillAmount)
        .field("imageType", &Image::imageType)
        .field("sliceBorder", &Image::sliceBorder)
        .field("preserveAspect", &Image::preserveAspect)
        .field("raycastTarget", &Image::raycastTarget);
}
void Button::reflect(TypeBuilder<Button>& t) {
    t.field("interactable", &Button::interactable)
        .field("onClick", &Button::onClick)
        .field("normalColor", &Button::normalColor)
        .field("pressedColor", &Button::pressedColor)
        .field("disabledColor", &Button::disabledColor);
}
void Toggle::reflect(TypeBuilder<Toggle>& t) {
    t.field("isOn", &Toggle::isOn)
        .field("interactable", &Toggle::interactable)
        .field("onValueChanged", &Toggle::onValueChanged)
        .field("graphic", &Toggle::graphic)
        .field("normalColor", &Toggle::normalColor)
        .field("disabledColor", &Toggle::disabledColor);
}
void GridLayout::reflect(TypeBuilder<GridLayout>& t) {
    t.field("cellSize", &GridLayout::cellSize)
        .field("spacing", &GridLayout::spacing)
        .field("columns", &GridLayout::columns)
        .field("childAlignment", &GridLayout::childAlignment);
}
void AudioSource::reflect(TypeBuilder<AudioSource>& t) {
    t.field("clip", &AudioSource::clip)
        .field("volume", &AudioSource::volume)
        .field("loop", &AudioSource::loop)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .field("output", &AudioSource::output)
        .op("Play", &AudioSource::play)
        .op("Stop", &AudioSource::stop);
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
    if (!engine.system<PresentSystem>()) engine.addSystem(std::make_unique<PresentSystem>(engine));
}

} // namespace eb
