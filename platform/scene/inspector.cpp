/*
 * Turns one object's registered fields and the class-wide fields into text lines and queues them
 * as a panel. Stepping, listing and drawing all go through selected(), which falls back to the
 * first live object, so they agree on the object shown. The list of live objects is rebuilt at
 * each call; only the reference to the selection is kept between frames.
 */
#include "platform/scene/inspector.hpp"

#include "platform/core/statics.hpp"

#include <algorithm>

namespace eb {
namespace {

// Long values (lists, bindings) are cut so a line stays on the panel.
constexpr std::size_t kValueChars = 60;

// Counts bytes of the JSON dump: 60 stay whole, while 100 become the first 57 plus three dots, 60
// again.
std::string shown(const Json& value) {
    std::string s = value.dump();
    if (s.size() > kValueChars) s = s.substr(0, kValueChars - 3) + "...";
    return s;
}

// The pointers are borrowed from the engine, so the list is for use within one call.
std::vector<SceneObject*> live(const Engine& engine) {
    std::vector<SceneObject*> out;
    for (auto& o : engine.objects())
        if (!o->removed()) out.push_back(o.get());
    return out;
}

} // namespace

SceneObject* Inspector::selected(const Engine& engine) const {
    if (SceneObject* o = selected_.get()) return o;
    auto all = live(engine);
    return all.empty() ? nullptr : all.front();
}

void Inspector::step(const Engine& engine, int by) {
    auto all = live(engine);
    if (all.empty()) return;
    auto n = static_cast<long>(all.size());
    auto it = std::find(all.begin(), all.end(), selected(engine));
    // A selection that is not among the live objects counts as position 0.
    long at = it == all.end() ? 0 : it - all.begin();
    // The remainder of a negative number is negative in C++, hence the second wrap: with 5
    // objects, one step back from 0 gives -1, then 4.
    selected_ = all[static_cast<std::size_t>(((at + by) % n + n) % n)];
}

std::vector<std::string> Inspector::page(const Engine& engine) const {
    std::vector<std::string> lines;
    SceneObject* o = selected(engine);
    if (!o) return {"(no objects)"};
    auto all = live(engine);
    auto at = std::find(all.begin(), all.end(), o) - all.begin() + 1;
    lines.push_back(objectPath(*o) + "  (" + std::to_string(at) + " of " + std::to_string(all.size()) + ")" +
                    (o->activeInHierarchy() ? "" : "  inactive"));
    for (auto& c : o->components()) {
        const TypeInfo* info = c->typeInfo();
        lines.push_back(info ? info->name : "(unregistered component)");
        // Without type information there are no fields to read, so such a component gets its one
        // line only.
        if (!info) continue;
        for (auto& f : info->fields)
            lines.push_back("  " + f.name + " = " + shown(f.read(*c)));
    }
    lines.push_back("Class-wide");
    for (auto& f : Statics::declared())
        lines.push_back("  " + f.name + " = " + shown(f.read()));
    return lines;
}

void Inspector::draw(DrawList& list, const Engine& engine, int width, int height) const {
    // Sizes are laid out for a height of 720 and scale with it: at 1080, k is 1.5 and the font 21
    // pixels.
    float k = static_cast<float>(height) / 720.0f;
    float fontSize = 14 * k, lineHeight = 17 * k;
    auto lines = page(engine);
    // What does not fit is left off; the class-wide list is the usual tail.
    auto fit = static_cast<std::size_t>(std::max(1.0f, (static_cast<float>(height) - 24 * k) / lineHeight));
    // At height 720 this keeps 40 lines: (720 - 24) / 17 is 40.9, rounded down.
    if (lines.size() > fit) lines.resize(fit);
    std::string text;
    for (auto& l : lines)
        text += l + "\n";
    float w = 520 * k, x = static_cast<float>(width) - w - 8 * k;
    list.image({{x, 8 * k, w, static_cast<float>(lines.size()) * lineHeight + 12 * k}, {0, 0, 0, 0.7f}});
    UiText t;
    t.text = std::move(text);
    t.fontSize = fontSize;
    t.color = {1, 0.9f, 0.6f, 1};
    t.rect = {x + 8 * k, 14 * k, w - 16 * k, static_cast<float>(height)};
    list.text(std::move(t));
}

} // namespace eb
