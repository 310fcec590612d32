/*
 * Loads timelines from content and plays them by sampling tracks and calling timed events. Loading
 * turns each track's keys into typed values sorted by time, checking field values on a spare
 * component before any scene object is touched. During play, advance moves the head, sample writes
 * the track values to their targets, and fireUpTo then calls the events passed since the last
 * step, so an event sees the objects already in place. Events are called through nextEvent_, which
 * needs them in time order; Play sorts them the first time it runs.
 */
#include "platform/motion/timeline.hpp"

#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/render/math.hpp"
#include "platform/scene/components.hpp"
#include "platform/scene/present_system.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace eb {

namespace {

// Used for lookup in both directions and for the list of names in error messages. The size must
// match the rows: a larger one would leave null names that std::string cannot take.
constexpr std::array<std::pair<const char*, Ease>, 13> kEases{{
    {"linear", Ease::Linear},
    {"inQuad", Ease::InQuad},
    {"outQuad", Ease::OutQuad},
    {"inOutQuad", Ease::InOutQuad},
    {"inCubic", Ease::InCubic},
    {"outCubic", Ease::OutCubic},
    {"inOutCubic", Ease::InOutCubic},
    {"inSine", Ease::InSine},
    {"outSine", Ease::OutSine},
    {"inOutSine", Ease::InOutSine},
    {"outBack", Ease::OutBack},
    {"outElastic", Ease::OutElastic},
    {"outBounce", Ease::OutBounce},
}};

// Field has no row because a track selects it by giving "component" and "field" instead of
// "property".
constexpr std::array<std::pair<const char*, TimelineTrack::Property>, 5> kProperties{{
    {"position", TimelineTrack::Property::Position},
    {"rotation", TimelineTrack::Property::Rotation},
    {"scale", TimelineTrack::Property::Scale},
    {"active", TimelineTrack::Property::Active},
    {"color", TimelineTrack::Property::Color},
}};

template <class T, std::size_t N> std::string names(const std::array<std::pair<const char*, T>, N>& table) {
    std::string out;
    for (auto& [n, v] : table)
        out += (out.empty() ? "" : ", ") + std::string(n);
    return out;
}

// The numbers of a field's value as it reads back: a number, or a list of up to four.
bool numbersOf(const Json& j, std::array<float, 4>& out, std::size_t& count, bool& whole) {
    // True for a single integer only; a list leaves it false, so its numbers are not rounded
    // later.
    whole = j.is_number_integer();
    if (j.is_number()) {
        out[0] = j.get<float>();
        // A count of 0 marks a bare number, which keeps it distinct from a list holding one
        // number.
        count = 0;
        return true;
    }
    if (!j.is_array() || j.empty() || j.size() > out.size()) return false;
    for (std::size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) return false;
        out[i] = j[i].get<float>();
    }
    count = j.size();
    return true;
}

// A key of a field track is read by the field itself, on a spare component,
// so that it takes what content gives that field ("#ff8000" for a colour).
void loadFieldKey(TimelineKey& k, const TimelineTrack& track, Component& spare, const Json& j,
                  LoadContext& ctx) {
    track.field->load(spare, j, ctx);
    std::size_t count = 0;
    bool whole = false;
    if (!numbersOf(track.field->read(spare), k.value, count, whole) || count != track.numbers)
        ctx.fail("expected a value of field \"" + track.field->name + "\"");
}

void loadKeyValue(TimelineKey& k, TimelineTrack::Property p, const Json& j, LoadContext& ctx) {
    switch (p) {
    case TimelineTrack::Property::Active:
        FieldCodec<bool>::load(k.flag, j, ctx);
        break;
    case TimelineTrack::Property::Color:
        FieldCodec<Color>::load(k.color, j, ctx);
        break;
    default:
        FieldCodec<Vec3>::load(k.vec, j, ctx);
    }
}

// [time, value] or {"time": t, "value": v}; the value is read by `value`.
template <class ReadValue> void loadKey(TimelineKey& k, const Json& j, LoadContext& ctx, ReadValue&& value) {
    const Json* time = nullptr;
    const Json* valueJson = nullptr;
    if (j.is_array() && j.size() == 2) {
        time = &j[0];
        valueJson = &j[1];
    } else if (j.is_object() && j.size() == 2 && j.contains("time") && j.contains("value")) {
        time = &j["time"];
        valueJson = &j["value"];
    } else {
        // Both pointers are still null here, so the code below relies on fail leaving by
        // exception.
        ctx.fail("a key is [time, value] or {\"time\": t, \"value\": v}");
    }
    // The names pushed on ctx.where give the path to the value being read; each push needs its pop
    // before the next sibling is read.
    ctx.where.push_back("time");
    FieldCodec<float>::load(k.time, *time, ctx);
    if (k.time < 0) ctx.fail("a key's time cannot be negative");
    ctx.where.pop_back();
    ctx.where.push_back("value");
    value(*valueJson);
    ctx.where.pop_back();
}

// The component type and field a track names, checked against what the type declares.
std::shared_ptr<Component> resolveField(TimelineTrack& v, const Json& j, LoadContext& ctx) {
    ctx.where.push_back("component");
    FieldCodec<std::string>::load(v.component, j["component"], ctx);
    Engine* engine = ctx.object ? ctx.object->engine() : nullptr;
    const TypeInfo* type = engine ? engine->types().find(v.component) : nullptr;
    if (!type) ctx.fail("unknown component type \"" + v.component + "\"");
    ctx.where.back() = "field";
    std::string name;
    FieldCodec<std::string>::load(name, j["field"], ctx);
    v.field = type->field(name);
    if (!v.field) ctx.fail(v.component + " has no field \"" + name + "\"");
    // A fresh component shows the shape of the field: whatever its default reads back as sets
    // numbers and whole for the track, and every key must then have the same count. The caller
    // reuses this instance to parse the keys.
    auto spare = type->create();
    std::array<float, 4> unused{};
    if (!v.field->read || !numbersOf(v.field->read(*spare), unused, v.numbers, v.whole))
        ctx.fail(v.component + "." + name + " is not a number, a vector or a colour");
    ctx.where.pop_back();
    v.property = TimelineTrack::Property::Field;
    return spare;
}

// The factor is not clamped, so an ease that overshoots, such as outBack, carries the value past b
// before it settles.
Vec3 lerpKeys(const Vec3& a, const Vec3& b, float t) {
    return a + (b - a) * t;
}

// Sets a field track's field on the first component of its type on `o`,
// through the field's own loader (so a setter's bounds hold).
void setField(const TimelineTrack& track, SceneObject& o, const std::array<float, 4>& a,
              const std::array<float, 4>& b, float u) {
    for (const auto& c : o.components()) {
        if (!c->typeInfo() || c->typeInfo()->name != track.component) continue;
        auto number = [&](std::size_t i) -> Json {
            float x = a[i] + (b[i] - a[i]) * u;
            // Halfway from 1 to 4 is 2.5, which lround takes to 3.
            if (track.whole) return static_cast<long long>(std::lround(x));
            return x;
        };
        // Rebuilt in the shape the field read back as: a bare number when numbers is 0, otherwise
        // a list of that length.
        Json value = number(0);
        if (track.numbers > 0) {
            value = Json::array();
            for (std::size_t i = 0; i < track.numbers; ++i)
                value.push_back(number(i));
        }
        LoadContext ctx;
        try {
            track.field->load(*c, value, ctx);
        } catch (const ContentError&) {
            // Between two values the field took at load, only a range check can refuse; the field keeps its
            // value.
        }
        // Further components of the same type on this object are left alone.
        return;
    }
}

} // namespace

std::string_view easeName(Ease e) {
    for (auto& [name, ease] : kEases)
        if (ease == e) return name;
    // Reached only for a value that has no row in the table.
    return "?";
}

bool parseEase(std::string_view name, Ease& out) {
    for (auto& [n, e] : kEases)
        if (name == n) {
            out = e;
            return true;
        }
    return false;
}

void FieldCodec<TimelineTrack>::load(TimelineTrack& v, const Json& j, LoadContext& ctx) {
    constexpr const char* kShape =
        "a track is {\"target\", \"property\" or \"component\" and \"field\", \"keys\"[, \"ease\"]}";
    if (!j.is_object()) ctx.fail(kShape);
    for (auto& [k, val] : j.items())
        if (k != "target" && k != "property" && k != "component" && k != "field" && k != "keys" &&
            k != "ease")
            ctx.fail("unknown track key \"" + k + "\"");
    // Either name alone makes it a field track, so the check below can report the missing partner.
    const bool isField = j.contains("component") || j.contains("field");
    if (isField && j.contains("property"))
        ctx.fail("a track animates a \"property\" or a \"field\", not both");
    // Both kinds share one list of four; a property track needs only three names, so "keys"
    // appears twice.
    for (const char* need :
         {"target", isField ? "component" : "property", isField ? "field" : "keys", "keys"})
        if (!j.contains(need)) ctx.fail(std::string("a track needs \"") + need + "\"");
    // Stays null for a property track, which is how the key loop below picks its reader.
    std::shared_ptr<Component> spare;
    if (isField) {
        spare = resolveField(v, j, ctx);
    } else {
        ctx.where.push_back("property");
        std::string prop;
        FieldCodec<std::string>::load(prop, j["property"], ctx);
        auto p =
            std::find_if(kProperties.begin(), kProperties.end(), [&](auto& e) { return prop == e.first; });
        if (p == kProperties.end())
            ctx.fail("unknown property \"" + prop + "\" (" + names(kProperties) +
                     ", or a component's field)");
        v.property = p->second;
        ctx.where.pop_back();
    }
    if (j.contains("ease")) {
        ctx.where.push_back("ease");
        std::string e;
        FieldCodec<std::string>::load(e, j["ease"], ctx);
        if (!parseEase(e, v.ease)) ctx.fail("unknown ease \"" + e + "\" (" + names(kEases) + ")");
        ctx.where.pop_back();
    }
    ctx.where.push_back("keys");
    const Json& keys = j["keys"];
    if (!keys.is_array() || keys.empty()) ctx.fail("expected a list of keys");
    // Sized up front with default keys, so each one is filled in place. The property or field must
    // be settled by now, since it decides how a value is read.
    v.keys.assign(keys.size(), {});
    for (std::size_t i = 0; i < keys.size(); ++i) {
        ctx.where.push_back(indexLabel(i));
        loadKey(v.keys[i], keys[i], ctx, [&](const Json& value) {
            if (spare)
                loadFieldKey(v.keys[i], v, *spare, value, ctx);
            else
                loadKeyValue(v.keys[i], v.property, value, ctx);
        });
        ctx.where.pop_back();
    }
    // Stable, so of two keys at the same time the later one in content takes over from that
    // moment, giving a jump.
    std::stable_sort(v.keys.begin(), v.keys.end(), [](auto& a, auto& b) { return a.time < b.time; });
    ctx.where.pop_back();
    ctx.where.push_back("target");
    FieldCodec<Ref<SceneObject>>::load(v.target, j["target"], ctx);
    ctx.where.pop_back();
}

void FieldCodec<TimelineEvent>::load(TimelineEvent& v, const Json& j, LoadContext& ctx) {
    if (!j.is_object() || !j.contains("time"))
        ctx.fail("an event is {\"time\", \"target\", \"component\", \"op\"[, \"arg\"]}");
    ctx.where.push_back("time");
    FieldCodec<float>::load(v.time, j["time"], ctx);
    if (v.time < 0) ctx.fail("an event's time cannot be negative");
    ctx.where.pop_back();
    // The time is taken out of a copy and the rest goes to the binding's loader, which handles the
    // target, component and operation.
    Json binding = j;
    binding.erase("time");
    FieldCodec<Binding>::load(v.call, binding, ctx);
}

float Timeline::length() const {
    // An explicit duration wins even when it is shorter than the content: with duration 2, an
    // event at 3 is not reached. Without one, keys ending at 3 and an event at 4 give 4.
    if (duration > 0) return duration;
    float end = 0;
    for (auto& t : tracks)
        if (!t.keys.empty()) end = std::max(end, t.keys.back().time);
    for (auto& e : events)
        end = std::max(end, e.time);
    return end;
}

void Timeline::Play() {
    // fireUpTo stops at the first event later than its time, so an unsorted list would hold back
    // events that are due.
    if (!sorted_) {
        // Bindings resolve their targets at load; sorting after that moves them whole.
        std::stable_sort(events.begin(), events.end(), [](auto& a, auto& b) { return a.time < b.time; });
        sorted_ = true;
    }
    // Set before fireUpTo, which does nothing while playing_ is false. Events at time 0 are
    // therefore called from inside Play, after the first sample.
    playing_ = true;
    time_ = 0;
    nextEvent_ = 0;
    sample(0);
    fireUpTo(0);
}
void Timeline::Stop() {
    playing_ = false;
}
void Timeline::Pause() {
    playing_ = false;
}
void Timeline::Resume() {
    // An unset sorted_ means Play has never run, so there is no position to carry on from.
    if (!sorted_) return Play();
    playing_ = true;
}

void Timeline::fireUpTo(float t) {
    // playing_ is tested again each time round because an event may stop or pause this timeline;
    // the events after it then wait, and Resume lets them fire.
    while (playing_ && nextEvent_ < events.size() && events[nextEvent_].time <= t) {
        // Moved on before the call, so the event is already counted as fired if its operation
        // pauses or restarts this timeline.
        const TimelineEvent& e = events[nextEvent_++];
        if (!e.call.call())
            log::warning("Timeline on \"" + (object() ? object()->name() : std::string("?")) + "\": event " +
                         e.call.component + "." + e.call.op + " at " + std::to_string(e.time) +
                         " s found no target");
    }
}

void Timeline::advance(float dt) {
    if (!playing_) return;
    float end = length();
    float t = time_ + dt * speed;
    // A step can cross the end more than once. With length 2, head at 1.5 and a step of 1, t is
    // 2.5: the end is sampled, its events fire, and the new pass goes on from 0.5.
    while (playing_ && t >= end) {
        // The last stretch first, then either stop there or go round.
        sample(end);
        fireUpTo(end);
        // A looping timeline of zero length has to stop here too, as subtracting 0 from t would
        // never end the loop.
        if (!loop || end <= 0) {
            time_ = end;
            playing_ = false;
            return;
        }
        t -= end;
        // Rewound so that the events can fire again in the new pass; those at time 0 go first,
        // before it is sampled.
        nextEvent_ = 0;
        fireUpTo(0);
    }
    // An event fired in the loop may have stopped the timeline, and the rest of the step is then
    // dropped.
    if (!playing_) return;
    time_ = t;
    sample(t);
    fireUpTo(t);
}

void Timeline::sample(float t) {
    for (const TimelineTrack& track : tracks) {
        SceneObject* o = track.target.get();
        // A target that does not resolve skips its own track and leaves the others running.
        if (!o || track.keys.empty()) continue;
        // The key pair around t; held before the first key and after the last.
        auto after = std::upper_bound(track.keys.begin(), track.keys.end(), t,
                                      [](float x, const TimelineKey& k) { return x < k.time; });
        if (track.property == TimelineTrack::Property::Active) {
            // An on/off state has no value to hold in advance, so the object keeps its own state
            // until the first key; the other kinds apply their first key early.
            if (after == track.keys.begin()) continue; // not reached its first key yet
            bool on = std::prev(after)->flag;
            if (o->activeSelf() != on) o->setActive(on);
            continue;
        }
        // Outside the keys a and b are the same key, so u becomes 0 and its value is held. With
        // keys at 0 and 0.6, t = 0.3 gives the ease an input of 0.5.
        const TimelineKey& a = after == track.keys.begin() ? *after : *std::prev(after);
        const TimelineKey& b = after == track.keys.end() ? a : *after;
        float u = b.time > a.time ? ease(track.ease, (t - a.time) / (b.time - a.time)) : 0.0f;
        switch (track.property) {
        case TimelineTrack::Property::Position: {
            Vec3 p = lerpKeys(a.vec, b.vec, u);
            if (auto* rect = o->get<UIRect>())
                rect->position = {p.x, p.y};
            else
                o->setLocalPosition(p);
            break;
        }
        case TimelineTrack::Property::Rotation:
            o->setLocalEulerAngles(lerpKeys(a.vec, b.vec, u));
            break;
        case TimelineTrack::Property::Scale:
            o->setLocalScale(lerpKeys(a.vec, b.vec, u));
            break;
        case TimelineTrack::Property::Color: {
            Color c = lerp(a.color, b.color, u);
            // An object may have both an Image and a Text; each one present gets the colour.
            if (auto* img = o->get<Image>()) img->color = c;
            if (auto* text = o->get<Text>()) text->color = c;
            break;
        }
        case TimelineTrack::Property::Field:
            setField(track, *o, a.value, b.value, u);
            break;
        // Dealt with before the key pair was formed; listed so that the switch names every
        // property.
        case TimelineTrack::Property::Active:
            break;
        }
    }
}

void Timeline::onEnable() {
    // Registered before Play, as events at time 0 may run operations during that call.
    if (auto* s = PresentSystem::of(*this)) s->add(this);
    if (playOnAwake) Play();
}
void Timeline::onDisable() {
    // The head stays where it was. When enabled again, the timeline starts over if playOnAwake is
    // set, and otherwise waits for Play or Resume.
    playing_ = false;
    if (auto* s = PresentSystem::of(*this)) s->remove(this);
}

// These strings are the names content uses, and the operations are what event bindings can call,
// so renaming one breaks existing content.
void Timeline::reflect(TypeBuilder<Timeline>& t) {
    t.field("tracks", &Timeline::tracks)
        .field("events", &Timeline::events)
        .field("playOnAwake", &Timeline::playOnAwake)
        .field("loop", &Timeline::loop)
        .field("speed", &Timeline::speed)
        .field("duration", &Timeline::duration)
        .op("Play", &Timeline::Play)
        .op("Stop", &Timeline::Stop)
        .op("Pause", &Timeline::Pause)
        .op("Resume", &Timeline::Resume);
}

} // namespace eb
