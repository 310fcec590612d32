/*
 * Lists the widgets a player could press as text. dumpUi() has the layout computed for the given
 * size, keeps nodes with an interactable button or toggle, and writes each one's path, rounded
 * rectangle and label in the order the layout gave them.
 */
#include "app/ui_dump.hpp"

#include "platform/scene/components.hpp"
#include "platform/ui/layout.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Quotes and line breaks escaped, so a line is always one widget.
std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        // Backslashes are escaped too, so a label with a typed \n stays distinct from one with a
        // real line break.
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

std::string pathOf(const eb::SceneObject* o) {
    std::string path;
    // Walks from the object up to its root, putting each name in front: Play, then /Menu/Play.
    for (; o; o = o->parent())
        path = "/" + o->name() + path;
    return path;
}

// The first text on the widget or below it.
std::string labelOf(const eb::SceneObject& o) {
    const eb::Text* t = o.getInChildren<eb::Text>();
    return t ? t->text : std::string();
}

} // namespace

std::string dumpUi(const eb::Engine& engine, int width, int height) {
    std::vector<eb::ui::Node> nodes;
    eb::ui::layout(engine, width, height, nodes);
    std::string out;
    for (const auto& n : nodes) {
        const eb::SceneObject& o = *n.object;
        const auto* b = o.get<eb::Button>();
        const auto* t = o.get<eb::Toggle>();
        if (!(b && b->interactable) && !(t && t->interactable)) continue;
        char place[96];
        std::snprintf(place, sizeof place, " %ld %ld %ld %ld ", std::lround(n.rect.x), std::lround(n.rect.y),
                      std::lround(n.rect.w), std::lround(n.rect.h));
        out += "ui " + quoted(pathOf(&o)) + place + quoted(labelOf(o)) + "\n";
    }
    return out;
}
