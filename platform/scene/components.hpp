#pragma once
// Presentation components that content sets and behaviours use: meshes,
// camera, light, particles, UI widgets, audio. They hold their state
// headless too, so tests can assert on what would be seen and heard.
#include "platform/audio/audio.hpp"
#include "platform/core/object.hpp"
#include "platform/core/reflect.hpp"
#include "platform/motion/fade_curve.hpp"
#include "platform/render/particles.hpp"
#include "platform/ui/picture.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace eb {

// ---- Assets ----

class AudioClip {
public:
    std::string path;
    float length = 0;      // seconds, when known
    void* chunk = nullptr; // backend sample data
    std::filesystem::path file;
    // The sound, read on first use through `audio` (a silent system reads only its length).
    const SoundClip& sound(AudioSystem& audio);
    static std::shared_ptr<AudioClip> loadAsset(const std::string& path, std::string& error);

private:
    SoundClip sound_;
    const AudioSystem* loadedBy_ = nullptr;
};

class Sprite {
public:
    std::string path;
    int width = 0, height = 0;
    unsigned texture = 0; // backend texture
    std::filesystem::path file;
    // Decoded on first use; empty, with one warning, when the file cannot be read.
    const Picture& picture();
    static std::shared_ptr<Sprite> loadAsset(const std::string& path, std::string& error);

private:
    Picture picture_;
    bool decoded_ = false;
};

// A mixer with named dB parameters that set the level of its output groups.
class AudioMixer {
public:
    std::string path;
    // Sets the parameter and, at once, the level of its group.
    bool setFloat(const std::string& parameter, float dB);
    bool getFloat(const std::string& parameter, float& dB) const;
    struct Parameter {
        std::string name, group;
        float dB = 0;
    };
    std::vector<Parameter> parameters;
    static std::shared_ptr<AudioMixer> loadAsset(const std::string& path, std::string& error);
};

// ---- 3D ----

class Mesh : public Component {
public:
    std::string mesh = "box"; // box, sphere, cylinder, capsule, plane, cone, torus
    Color color{1, 1, 1, 1};
    Color emission{0, 0, 0, 1};
    bool visible = true;
    std::string shading = "smooth"; // smooth, flat, unlit
    void onEnable() override;
    static void reflect(TypeBuilder<Mesh>& t);
};

class Camera : public Component {
public:
    float fieldOfView = 60;
    float nearClip = 0.1f, farClip = 500;
    Color background{0.5f, 0.7f, 0.9f, 1};
    bool main = true;
    // The sky: a gradient from the horizon up. Alpha 0 derives it from the background.
    Color skyTop{0, 0, 0, 0};
    Color skyHorizon{0, 0, 0, 0};
    // Distance fog into the horizon colour; fogEnd 0 picks a distance from farClip.
    bool fog = true;
    float fogStart = 25, fogEnd = 0;
    static void reflect(TypeBuilder<Camera>& t);
};

class Light : public Component {
public:
    Color color{1, 1, 1, 1};
    float intensity = 1;
    Color ambient{0.35f, 0.35f, 0.4f, 1};
    // Light from below; alpha 0 derives it from the ambient colour.
    Color groundAmbient{0, 0, 0, 0};
    static void reflect(TypeBuilder<Light>& t);
};

class ParticleEmitter : public Component {
public:
    std::string preset = "explosion"; // explosion, fire, confetti, fireworks, splatter, wind
    bool playOnAwake = true;
    bool loop = false;
    float rate = 0; // particles per second
    int burst = 30; // particles at play
    float lifetime = 1;
    float speed = 4;
    float size = 0.3f;
    float duration = 1; // seconds of emission when not looping
    std::string blend;  // "alpha" or "additive" (glows); empty: the preset's
    Color startColor{1, 0.8f, 0.3f, 1};
    Color endColor{1, 0.2f, 0, 0};
    void play();
    void stop();
    bool playing() const { return playing_; }
    void onEnable() override;
    void onDisable() override;
    static void reflect(TypeBuilder<ParticleEmitter>& t);
    bool playing_ = false;
    int plays_ = 0;

    // The simulation, made from the fields at the first play.
    std::unique_ptr<ParticleSim> sim_;
    int simulatedPlays_ = 0;
};

// ---- UI ----

// Screen placement of a UI object under a Canvas, in reference pixels.
class UIRect : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 position{}; // offset of the pivot from the anchor
    Vec2 size{100, 100};
    static void reflect(TypeBuilder<UIRect>& t);
};

class Canvas : public Component {
public:
    Vec2 referenceResolution{1920, 1080};
    int order = 0;
    static void reflect(TypeBuilder<Canvas>& t);
};

class Text : public Component {
public:
    std::string text;
    float fontSize = 36;
    Color color{1, 1, 1, 1};
    std::string alignment = "center";         // left, center, right
    std::string verticalAlignment = "middle"; // top, middle, bottom
    std::string font;                         // a font file below the content folder; empty: the game's
    Color shadow{0.03f, 0.02f, 0.08f, 0.45f}; // drop shadow; alpha 0 for none
    void onEnable() override;
    static void reflect(TypeBuilder<Text>& t);
};

class Image : public Component {
public:
    AssetRef<Sprite> sprite;
    std::string picture; // "Sprites/..." set from code through setPicture
    Color color{1, 1, 1, 1};
    bool filled = false;
    std::string fillMethod = "horizontal"; // horizontal, vertical, radial
    // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial: 0 bottom, 1 right, 2 top, 3 left.
    int fillOrigin = 0;
    bool fillClockwise = true;
    // "sliced" keeps `sliceBorder` picture pixels of each edge unstretched (panels, rounded buttons).
    std::string imageType = "simple";
    float sliceBorder = 0;
    bool preserveAspect = false;
    // Visible images take pointer presses, so a panel shields the buttons behind it.
    bool raycastTarget = true;
    float fillAmount() const { return fillAmount_; }
    void setFillAmount(float f); // kept in 0..1
    // Loads a picture below the resource root; a missing one leaves the image empty.
    void setPicture(const std::string& path);
    void onEnable() override;
    static void reflect(TypeBuilder<Image>& t);

private:
    float fillAmount_ = 1; // content sets it through setFillAmount too
};

class Button : public Component {
public:
    bool interactable = true;
    std::vector<Binding> onClick;
    Color normalColor{1, 1, 1, 1}, pressedColor{0.8f, 0.8f, 0.8f, 1}, disabledColor{0.6f, 0.6f, 0.6f, 0.6f};
    // Runs the click handlers if interactable; false otherwise.
    bool click();
    static void reflect(TypeBuilder<Button>& t);
    int clicks_ = 0;
    double pressedAt_ = -1e9; // the UI clock at the last click, for the pressed tint
};

class Toggle : public Component {
public:
    bool isOn = true;
    bool interactable = true;
    std::vector<Binding> onValueChanged;
    // Shown while on (a check mark).
    Ref<SceneObject> graphic;
    Color normalColor{1, 1, 1, 1}, disabledColor{0.6f, 0.6f, 0.6f, 0.6f};
    // Sets the state; the handlers run when it changes.
    void setIsOn(bool on);
    bool click();
    static void reflect(TypeBuilder<Toggle>& t);
};

// Places the UIRects of its active children in cells, row by row from the top left.
class GridLayout : public Component {
public:
    Vec2 cellSize{300, 300};
    Vec2 spacing{20, 20};
    int columns = 1;
    // Where the block of cells sits in the rectangle: upperLeft, upperCenter, middleCenter.
    std::string childAlignment = "upperLeft";
    static void reflect(TypeBuilder<GridLayout>& t);
};

// ---- Audio ----

class AudioSource : public Component {
public:
    AssetRef<AudioClip> clip;
    float volume = 1;
    bool loop = false;
    bool playOnAwake = false;
    std::string output = "fx"; // mixer group: music, fx, voice
    void play();
    void stop();
    void playOneShot(const AssetRef<AudioClip>& c, float volumeScale = 1);
    bool isPlaying() const;
    // Seconds the assigned clip has played since its last start (0 when silent).
    double time() const { return player_ ? player_->playTime() : 0.0; }
    void onEnable() override;
    void onDisable() override;
    static void reflect(TypeBuilder<AudioSource>& t);

    // Recorded for tests: every clip started, by path.
    std::vector<std::string> played_;
    bool playing_ = false;
    int channel_ = -1;

    // The voice in the audio system, made at the first sound; the system is
    // held so that it outlives the voice.
    std::shared_ptr<AudioSystem> audio_;
    std::unique_ptr<AudioPlayer> player_;
    AudioGroup group() const;
};

void registerPresentTypes(Engine& engine);

} // namespace eb
