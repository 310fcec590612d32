#pragma once
// Presentation components that content sets and behaviours use: meshes,
// camera, light, particles, UI widgets, audio. They hold their state
// headless too, so tests can assert on what would be seen and heard.
#include "platform/core/object.hpp"
#include "platform/core/reflect.hpp"
#include "platform/present/fade_curve.hpp"

#include <string>
#include <vector>

namespace eb {

// ---- Assets ----

class AudioClip {
public:
    std::string path;
    float length = 0; // seconds, when known
    void* chunk = nullptr; // backend sample data
    static std::shared_ptr<AudioClip> loadAsset(const std::string& path, std::string& error);
};

class Sprite {
public:
    std::string path;
    int width = 0, height = 0;
    unsigned texture = 0; // backend texture
    static std::shared_ptr<Sprite> loadAsset(const std::string& path, std::string& error);
};

// A mixer with named dB parameters that set the level of its output groups.
class AudioMixer {
public:
    std::string path;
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
    static void reflect(TypeBuilder<Mesh>& t);
};

class Camera : public Component {
public:
    float fieldOfView = 60;
    float nearClip = 0.1f, farClip = 500;
    Color background{0.5f, 0.7f, 0.9f, 1};
    bool main = true;
    static void reflect(TypeBuilder<Camera>& t);
};

class Light : public Component {
public:
    Color color{1, 1, 1, 1};
    float intensity = 1;
    Color ambient{0.35f, 0.35f, 0.4f, 1};
    static void reflect(TypeBuilder<Light>& t);
};

class ParticleEmitter : public Component {
public:
    std::string preset = "explosion"; // explosion, fire, confetti, fireworks, splatter, wind
    bool playOnAwake = true;
    bool loop = false;
    float rate = 0;      // particles per second
    int burst = 30;      // particles at play
    float lifetime = 1;
    float speed = 4;
    float size = 0.3f;
    Color startColor{1, 0.8f, 0.3f, 1};
    Color endColor{1, 0.2f, 0, 0};
    void play();
    void stop();
    bool playing() const { return playing_; }
    void onEnable() override;
    static void reflect(TypeBuilder<ParticleEmitter>& t);
    bool playing_ = false;
    int plays_ = 0;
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
    std::string alignment = "center"; // left, center, right
    static void reflect(TypeBuilder<Text>& t);
};

class Image : public Component {
public:
    AssetRef<Sprite> sprite;
    std::string picture; // "Sprites/..." set from code through setPicture
    Color color{1, 1, 1, 1};
    bool filled = false;
    std::string fillMethod = "horizontal"; // horizontal, vertical, radial
    int fillOrigin = 0;
    float fillAmount() const { return fillAmount_; }
    void setFillAmount(float f); // kept in 0..1
    // Loads a picture below the resource root; a missing one leaves the image empty.
    void setPicture(const std::string& path);
    static void reflect(TypeBuilder<Image>& t);
    float fillAmount_ = 1;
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
};

class Toggle : public Component {
public:
    bool isOn = true;
    bool interactable = true;
    std::vector<Binding> onValueChanged;
    // Sets the state; the handlers run when it changes.
    void setIsOn(bool on);
    bool click();
    static void reflect(TypeBuilder<Toggle>& t);
};

class GridLayout : public Component {
public:
    Vec2 cellSize{300, 300};
    Vec2 spacing{20, 20};
    int columns = 1;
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
    bool isPlaying() const { return playing_; }
    void onEnable() override;
    void onDisable() override;
    static void reflect(TypeBuilder<AudioSource>& t);

    // Recorded for tests: every clip started, by path.
    std::vector<std::string> played_;
    bool playing_ = false;
    int channel_ = -1;
};

void registerPresentTypes(Engine& engine);

} // namespace eb
