/*
 * Connects audio assets and the scene's sound sources to the AudioSystem. A clip asset only knows
 * its file until a source first plays it; then sound() loads it through the system and keeps the
 * result. A mixer asset holds named levels and passes them on to the presentation system's audio
 * when there is one. A source creates its AudioPlayer on first use and copies its own fields into
 * it before each sound, while its playing state and its record of clips are kept even when nothing
 * can be heard.
 */
#include "platform/audio/components.hpp"

#include "platform/core/log.hpp"
#include "platform/scene/assets.hpp"
#include "platform/scene/present_system.hpp"
#include "platform/scene/resources.hpp"

namespace eb {

// Finds the file without reading it, so a damaged file shows up only when it is first played.
std::shared_ptr<AudioClip> AudioClip::loadAsset(const std::string& path, std::string& error) {
    auto file = resolveResource(contentRoot(), path, {".ogg", ".wav"}, error);
    if (!file) return nullptr;
    auto c = std::make_shared<AudioClip>();
    c->path = path;
    c->file = *file;
    return c;
}

const SoundClip& AudioClip::sound(AudioSystem& audio, bool asMusic) {
    // Loaded again when another system (a new engine) asks: clips belong to their mixer.
    bool stale = audio.live() && sound_ && !sound_->chunk && !sound_->music; // read before the mixer opened
    // Asking for the same clip as music and then as an effect loads it again, because the choice
    // decides whether it may be a stream. A failed load is remembered too and not repeated for the
    // same system and use.
    if (loadedBy_ != &audio || stale || asMusic != asMusic_) {
        // Music (Ogg) and long pieces are decoded while they play rather than
        // held decoded: a minute and a half of float stereo is tens of megabytes.
        // The mixer has one stream, so only music may use it.
        std::error_code ec;
        // Music of 5 MB in WAV is streamed, while the same file as an effect is decoded whole. If
        // the size cannot be read, file_size gives the largest value, so such music is streamed.
        bool stream =
            asMusic && (file.extension() == ".ogg" || std::filesystem::file_size(file, ec) > (4u << 20));
        sound_ = audio.loadClip(path, stream);
        loadedBy_ = &audio;
        asMusic_ = asMusic;
        // A failed load leaves length and chunk as they were; the empty clip returned starts no
        // voice.
        if (sound_) {
            length = sound_->seconds;
            chunk = sound_->chunk;
        }
    }
    return sound_;
}

bool AudioMixer::setFloat(const std::string& parameter, float dB) {
    for (auto& p : parameters)
        if (p.name == parameter) {
            // The asset keeps the value as given, while the audio system limits its own copy:
            // after setting 30, getFloat() returns 30 but the group plays at 20 dB.
            p.dB = dB;
            if (auto* s = PresentSystem::current()) {
                // Exposed again on each call, since the current system may not be the one that was
                // there when the asset was loaded.
                if (auto g = parseAudioGroup(p.group)) s->audio().exposeParameter(p.name, *g);
                s->audio().setParameter(p.name, dB);
            }
            return true;
        }
    log::warning("Mixer " + path + " has no parameter \"" + parameter + "\"");
    return false;
}
// Leaves dB untouched when the name is unknown, so a caller's default survives.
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
            // The level may be left out and is then 0 dB, unchanged volume.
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
            // Runs only after the whole list has passed its checks, so a bad entry cannot leave
            // some levels changed. The group was checked there as well, which is why it is used
            // here without a test.
            s->audio().exposeParameter(p.name, *parseAudioGroup(p.group));
            s->audio().setParameter(p.name, p.dB);
        }
    return m;
}

AudioGroup AudioSource::group() const {
    // An unknown output name plays as an effect; onEnable() checks the name against the valid
    // ones.
    return parseAudioGroup(output).value_or(AudioGroup::Fx);
}

namespace {
// The source's voice, made on first use; null without a presentation system.
AudioPlayer* voiceOf(AudioSource& s) {
    if (!s.player_) {
        PresentSystem* sys = PresentSystem::of(s);
        if (!sys) return nullptr;
        // Set before the player, which is built on a reference to this system and must not outlive
        // it.
        s.audio_ = sys->audioShared();
        s.player_ = std::make_unique<AudioPlayer>(*s.audio_, s.group());
    }
    // Copied on each use, so edited fields take effect without a setter. The volume also reaches
    // the assigned clip if it is playing; group and loop count from its next start.
    s.player_->setGroup(s.group());
    s.player_->setVolume(s.volume);
    s.player_->setLoop(s.loop);
    return s.player_.get();
}
// The assigned clip from its start on the source's voice.
void startClip(AudioSource& s) {
    // voiceOf() must come first, because it sets audio_, which the next line uses.
    if (AudioPlayer* p = voiceOf(s)) {
        p->setClip(s.clip->sound(*s.audio_, s.group() == AudioGroup::Music));
        p->play();
    }
}
} // namespace

void AudioSource::play() {
    if (!clip) return;
    // Recorded before any sound is tried, so the list and the flag are the same without a
    // presentation system.
    played_.push_back(clip.path);
    playing_ = true;
    startClip(*this);
}
void AudioSource::stop() {
    playing_ = false;
    if (player_) player_->stop();
}
// Does not touch playing_, which speaks for the assigned clip alone.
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
    // Registered before playOnAwake starts the clip, so the system already knows the source when
    // it first plays.
    if (auto* s = PresentSystem::of(*this)) s->add(this);
    if (playOnAwake) play();
}
void AudioSource::onDisable() {
    playing_ = false;
    // Stops the one-shots as well. The player itself is kept and used again when the source is
    // enabled once more.
    if (player_) player_->stop();
    if (auto* s = PresentSystem::of(*this)) s->remove(this);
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

} // namespace eb
