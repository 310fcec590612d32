#pragma once
// Keyframed animation of scene objects: position, rotation, scale, active and
// UI colour tracks on target objects, tracks on any numeric field a component
// declares (a number, a vector or a colour), and events that call operations
// at given times (an intro ends with one that loads the level).
//
//   { "type": "Timeline", "playOnAwake": true, "loop": false, "speed": 1,
//     "tracks": [ { "target": "/Logo", "property": "scale", "ease": "outBack",
//                   "keys": [[0, [0, 0, 1]], [0.6, [1, 1, 1]]] },
//                 { "target": "/UI/Title", "property": "color",
//                   "keys": [{"time": 0, "value": "#ffffff00"}, {"time": 1, "value": "#ffffff"}] },
//                 { "target": "/Boss", "property": "active", "keys": [[2.5, true]] },
//                 { "target": "/Sun", "component": "Light", "field": "intensity",
//                   "keys": [[0, 0.2], [3, 1]] } ],
//     "events": [ { "time": 4, "target": "/Flow", "component": "LoadScenes", "op": "LoadLevel" } ] }
//
// Position keys move a UI object's UIRect position (reference pixels) when it
// has one, else the object's local position. Rotation keys are Euler degrees,
// blended per angle so a key at 360 spins a whole turn. A field track's keys
// are what the field itself takes in content; whole-number fields are rounded.
#include "platform/core/object.hpp"
#include "platform/core/reflect.hpp"
#include "platform/motion/tween.hpp"

#include <array>
#include <string>
#include <vector>

namespace eb {

struct TimelineKey {
    float time = 0;
    Vec3 vec{};                   // position, rotation, scale
    Color color{};                // color
    bool flag = false;            // active
    std::array<float, 4> value{}; // a field's numbers
};

struct TimelineTrack {
    enum class Property : std::uint8_t { Position, Rotation, Scale, Active, Color, Field };
    Ref<SceneObject> target;
    Property property = Property::Position;
    // A Field track: the component type and its field, as the field's JSON reads back
    // (a number: `numbers` 0; a list of `numbers` numbers) and whether it is whole.
    std::string component;
    const FieldInfo* field = nullptr;
    std::size_t numbers = 0;
    bool whole = false;
    Ease ease = Ease::Linear;      // between each pair of keys
    std::vector<TimelineKey> keys; // by time
};

struct TimelineEvent {
    float time = 0;
    Binding call;
};

class Timeline : public Component {
public:
    std::vector<TimelineTrack> tracks;
    std::vector<TimelineEvent> events;
    bool playOnAwake = true;
    bool loop = false;
    float speed = 1;
    float duration = 0; // 0: up to the last key or event

    // From the start; the first keys apply at once.
    void Play();
    void Stop();  // stays where it is
    void Pause(); // Resume carries on from here
    void Resume();
    bool playing() const { return playing_; }
    float time() const { return time_; }
    float length() const;

    // Moves the play head by `dt` seconds of game time (the presentation system calls it).
    void advance(float dt);
    // Applies every track at a time without firing events.
    void sample(float t);

    void onEnable() override;
    void onDisable() override;
    static void reflect(TypeBuilder<Timeline>& t);

private:
    void fireUpTo(float t);
    bool playing_ = false;
    float time_ = 0;
    std::size_t nextEvent_ = 0;
    bool sorted_ = false;
};

template <> struct FieldCodec<TimelineTrack> {
    static void load(TimelineTrack& v, const Json& j, LoadContext& ctx);
};
template <> struct FieldCodec<TimelineEvent> {
    static void load(TimelineEvent& v, const Json& j, LoadContext& ctx);
};

// "linear", "outQuad", "inOutSine"...; false for an unknown name.
bool parseEase(std::string_view name, Ease& out);
// The name content uses for it ("outBack").
std::string_view easeName(Ease e);

} // namespace eb
