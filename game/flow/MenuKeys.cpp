#include "game/flow/MenuKeys.hpp"

#include "platform/scene/present_system.hpp"
#include "platform/ui/layout.hpp"

#include <cmath>
#include <limits>

namespace {

bool click(eb::Component* widget) {
    if (auto* b = dynamic_cast<eb::Button*>(widget)) return b->click();
    if (auto* t = dynamic_cast<eb::Toggle*>(widget)) return t->click();
    return false;
}

// -1, or 0..3 for right, left, down, up.
int direction(const eb::Input& in) {
    const int keys[] = {eb::Input::kRightKey, eb::Input::kLeftKey, eb::Input::kDownKey, eb::Input::kUpKey};
    for (int d = 0; d < 4; ++d)
        if (in.keyPressed(keys[d])) return d;
    return -1;
}

} // namespace

std::vector<MenuKeys::Target> MenuKeys::targets() const {
    std::vector<Target> out;
    auto* present = eb::PresentSystem::current();
    if (!present) return out;
    std::vector<eb::ui::Node> nodes;
    const int w = present->screenWidth(), h = present->screenHeight();
    eb::ui::layout(eb::engine(), w, h, nodes);
    for (const auto& n : nodes) {
        eb::Component* widget = n.object->get<eb::Button>();
        if (!widget) widget = n.object->get<eb::Toggle>();
        if (!widget) continue;
        // A screen-sized catch-all (a tap anywhere) may be a default, but is no place to rest the focus.
        const bool catchAll =
            n.rect.w >= 0.9f * static_cast<float>(w) && n.rect.h >= 0.9f * static_cast<float>(h);
        eb::Vec2 centre{n.rect.x + n.rect.w / 2, n.rect.y + n.rect.h / 2};
        // Only what a tap there would press: a panel on top hides the buttons behind it.
        if (catchAll || eb::ui::hit(nodes, centre) == widget) out.push_back({widget, centre, catchAll});
    }
    return out;
}

void MenuKeys::focus(eb::Component* widget) {
    if (focus_.get() == widget) return;
    if (auto* ring = ring_.get()) eb::engine().destroy(ring);
    ring_.reset();
    focus_ = widget;
    if (!widget || !focusRing) return;
    if (eb::SceneObject* ring = eb::engine().spawn(focusRing)) {
        ring->setParent(widget->object(), false);
        ring_ = ring;
    }
}

void MenuKeys::update() {
    eb::Input& in = eb::engine().input();
    const bool placeless = in.pointerPressed && (in.pointer.x < 0 || in.pointer.y < 0);
    const bool enter = in.keyPressed(eb::Input::kEnterKey) || in.keyPressed(eb::Input::kKeypadEnterKey);
    const int dir = direction(in);
    if (!placeless && !enter && dir < 0 && !focus_) return;

    std::vector<Target> all = targets();
    eb::Component* fallback = nullptr;
    for (const auto& d : defaults)
        for (const auto& t : all)
            if (!fallback && d && t.widget == d.get()) fallback = t.widget;
    std::erase_if(all, [](const Target& t) { return t.catchAll; });
    // In play a press is a jump and the arrows are nothing: only a panel with a default takes keys.
    if (panelsOnly && !fallback) {
        focus(nullptr);
        return;
    }
    const Target* current = nullptr;
    for (const auto& t : all)
        if (t.widget == focus_.get()) current = &t;
    if (!current) focus(nullptr);

    if (dir >= 0) {
        if (!current) {
            focus(fallback ? fallback : all.empty() ? nullptr : all.front().widget);
        } else {
            // The nearest button that way, the ones straight ahead before those off to the side.
            const eb::Vec2 axis[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            const eb::Vec2 a = axis[dir];
            float best = std::numeric_limits<float>::max();
            eb::Component* next = nullptr;
            for (const auto& t : all) {
                const float dx = t.centre.x - current->centre.x, dy = t.centre.y - current->centre.y;
                const float ahead = dx * a.x + dy * a.y;
                if (t.widget == current->widget || ahead <= 1) continue;
                const float side = std::abs(dx * a.y + dy * a.x);
                const float score = ahead + 2 * side;
                if (score < best) {
                    best = score;
                    next = t.widget;
                }
            }
            if (next) focus(next);
        }
    }
    if (enter || placeless) {
        eb::Component* target = focus_ ? focus_.get() : fallback;
        // The press is the button's: it must not also make the ball jump.
        if (target && click(target)) in.pointerPressed = false;
    }
}

void MenuKeys::reflect(eb::TypeBuilder<MenuKeys>& t) {
    t.field("defaults", &MenuKeys::defaults)
        .field("focusRing", &MenuKeys::focusRing)
        .field("panelsOnly", &MenuKeys::panelsOnly);
}
