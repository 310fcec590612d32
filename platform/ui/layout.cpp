/*
 * Turns the canvases of a scene into screen rectangles, draws them and finds the widget under a
 * point. layout walks the tree of each outermost canvas, parents before children, into one flat
 * list of nodes. draw reads that list forwards and hit backwards, so what is painted last is
 * pressed first. Places are worked out in reference units with y up and become pixels with y down
 * when a node is written. Nodes point at scene objects, so a list may be used only while those
 * objects exist.
 */
#include "platform/ui/layout.hpp"

#include "platform/render/math.hpp"
#include "platform/render/text.hpp"
#include "platform/scene/components.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace eb::ui {

namespace {

// A rectangle in a canvas's reference units, y up, origin bottom-left.
struct Box {
    Vec2 min, size;
};

// Maps a node's layout space to its canvas: scale, then offset.
struct Xf {
    Vec2 scale{1, 1}, offset{0, 0};
    Vec2 apply(Vec2 p) const { return {p.x * scale.x + offset.x, p.y * scale.y + offset.y}; }
    // This, after scaling by `s` about `pivot`.
    Xf about(Vec2 pivot, Vec2 s) const {
        // With pivot 50 and scale 2 the inner offset is -50: 50 stays put, 0 goes to -50 and 100
        // to 150. The inner step applies first, then this transform.
        Xf inner{s, {pivot.x - pivot.x * s.x, pivot.y - pivot.y * s.y}};
        return {{scale.x * inner.scale.x, scale.y * inner.scale.y},
                {scale.x * inner.offset.x + offset.x, scale.y * inner.offset.y + offset.y}};
    }
};

// Equal anchors give the rectangle its own size; anchors apart add the stretch between them. In a
// parent 1920 wide, anchors 0 and 1 with size -40 give 1880. Anchors and pivot at 0.5 with
// position 100 and size 200 put the pivot at 1060 and the left edge at 960.
Box place(const UIRect& r, const Box& parent) {
    Vec2 span{(r.anchorMax.x - r.anchorMin.x) * parent.size.x,
              (r.anchorMax.y - r.anchorMin.y) * parent.size.y};
    Vec2 size{span.x + r.size.x, span.y + r.size.y};
    Vec2 anchor{parent.min.x + (r.anchorMin.x + (r.anchorMax.x - r.anchorMin.x) * r.pivot.x) * parent.size.x,
                parent.min.y + (r.anchorMin.y + (r.anchorMax.y - r.anchorMin.y) * r.pivot.y) * parent.size.y};
    Vec2 pivot{anchor.x + r.position.x, anchor.y + r.position.y};
    return {{pivot.x - r.pivot.x * size.x, pivot.y - r.pivot.y * size.y}, size};
}

// A grid drives its children's rectangles, as designers expect of a layout group.
void arrangeGrid(const GridLayout& g, const Box& box, SceneObject* obj) {
    // At least one column, as the count is divided by below.
    int columns = std::max(g.columns, 1);
    std::vector<UIRect*> cells;
    for (SceneObject* c : obj->children())
        if (c->activeSelf() && !c->removed())
            if (auto* r = c->get<UIRect>()) cells.push_back(r);
    if (cells.empty()) return;
    // Rounded up: 7 cells in 3 columns need 3 rows.
    int rows = (static_cast<int>(cells.size()) + columns - 1) / columns;
    // A single short row counts only the cells it has, so centring is not thrown off by empty
    // columns.
    int usedColumns = std::min(columns, static_cast<int>(cells.size()));
    Vec2 used{usedColumns * g.cellSize.x + (usedColumns - 1) * g.spacing.x,
              rows * g.cellSize.y + (rows - 1) * g.spacing.y};
    // Any word but upperLeft centres the block across; only middleCenter centres it downwards as
    // well.
    float ax = g.childAlignment == "upperLeft" ? 0.0f : 0.5f;
    float ay = g.childAlignment == "middleCenter" ? 0.5f : 0.0f;
    Vec2 start{(box.size.x - used.x) * ax, -(box.size.y - used.y) * ay}; // from the top-left corner
    for (std::size_t i = 0; i < cells.size(); ++i) {
        UIRect& r = *cells[i];
        int col = static_cast<int>(i) % columns, row = static_cast<int>(i) / columns;
        float x = start.x + col * (g.cellSize.x + g.spacing.x);
        float y = start.y - row * (g.cellSize.y + g.spacing.y);
        // Overwrites the child's own anchors, size and position at every layout but respects its
        // pivot. With cells of 300, spacing 20 and pivot 0.5, the second column starts at x 320
        // and gets position 470, which place() turns back into a left edge of 320.
        r.anchorMin = r.anchorMax = {0, 1};
        r.size = g.cellSize;
        r.position = {x + r.pivot.x * g.cellSize.x, y - (1 - r.pivot.y) * g.cellSize.y};
    }
}

struct Layouter {
    float pixels; // per reference unit
    int height;
    std::vector<Node>& out;
    // Marks of toggles that are off; visit skips these objects with everything below them. The set
    // lasts for one canvas.
    std::unordered_set<const SceneObject*> hidden;

    void visit(SceneObject* obj, const Box& parent, const Xf& parentXf) {
        if (!obj->activeInHierarchy() || obj->removed() || hidden.count(obj)) return;
        // Entered before the children are walked, so a mark below its toggle is already hidden
        // when its turn comes.
        if (auto* t = obj->get<Toggle>(); t && !t->isOn && t->graphic) hidden.insert(t->graphic.get());
        const UIRect* r = obj->get<UIRect>();
        // An object without a rectangle passes its parent's box on and scales about the middle of
        // it.
        Box box = r ? place(*r, parent) : parent;
        Vec2 pivot = r ? Vec2{box.min.x + r->pivot.x * box.size.x, box.min.y + r->pivot.y * box.size.y}
                       : Vec2{box.min.x + box.size.x * 0.5f, box.min.y + box.size.y * 0.5f};
        Vec3 s3 = obj->localScale();
        Vec2 s{s3.x, s3.y};
        // A half turn about Z (an arrow drawn the other way) is a mirror in both axes.
        float z = obj->localEulerAngles().z;
        // The tolerance of one degree takes in angles that are not exactly 180. Other turns about
        // Z do not affect the rectangle.
        if (std::abs(z - 180.0f) < 1.0f) s = {-s.x, -s.y};
        Xf xf = parentXf.about(pivot, s);

        // A mirrored axis swaps the two corners, hence the minimum, maximum and absolute values
        // below.
        Vec2 a = xf.apply(box.min), b = xf.apply({box.min.x + box.size.x, box.min.y + box.size.y});
        Node n;
        n.object = obj;
        // The top edge becomes the pixel y: on a screen 720 high at one pixel a unit, a top at 700
        // gives y 20.
        n.rect = {std::min(a.x, b.x) * pixels, height - std::max(a.y, b.y) * pixels,
                  std::abs(b.x - a.x) * pixels, std::abs(b.y - a.y) * pixels};
        // Sizes without sign, for text and slice borders; the mirror flags keep the direction.
        n.pixelsPerUnit = {std::abs(xf.scale.x) * pixels, std::abs(xf.scale.y) * pixels};
        n.mirrorX = xf.scale.x < 0;
        n.mirrorY = xf.scale.y < 0;
        out.push_back(n);

        // Must come before the children are visited, because place() reads the rectangles the grid
        // writes.
        if (auto* g = obj->get<GridLayout>()) arrangeGrid(*g, box, obj);
        for (SceneObject* c : obj->children())
            visit(c, box, xf);
    }
};

// The right and bottom edges are outside, so a point on the border of two touching rectangles
// belongs to one of them.
bool contains(const Rect& r, Vec2 p) {
    return p.x >= r.x && p.x < r.x + r.w && p.y >= r.y && p.y < r.y + r.h;
}

Color times(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// The tint a widget on the same object gives its image.
Color stateTint(const SceneObject& o, double uiClock) {
    if (auto* b = o.get<Button>()) {
        if (!b->interactable) return b->disabledColor;
        // The pressed colour lasts 0.15 seconds of the UI clock after the click that Button::click
        // recorded.
        return uiClock - b->pressedAt_ < 0.15 ? b->pressedColor : b->normalColor;
    }
    if (auto* t = o.get<Toggle>()) return t->interactable ? t->normalColor : t->disabledColor;
    return {1, 1, 1, 1};
}

FillMethod fillMethod(const std::string& m) {
    if (m == "vertical") return FillMethod::Vertical;
    if (m == "radial") return FillMethod::Radial;
    return FillMethod::Horizontal;
}

FillOrigin fillOrigin(FillMethod m, int origin) {
    switch (m) {
    case FillMethod::Horizontal:
        return origin == 1 ? FillOrigin::Right : FillOrigin::Left;
    case FillMethod::Vertical:
        return origin == 1 ? FillOrigin::Top : FillOrigin::Bottom;
    default: {
        static constexpr FillOrigin radial[] = {FillOrigin::Bottom, FillOrigin::Right, FillOrigin::Top,
                                                FillOrigin::Left};
        // Origins outside 0..3 take the nearest end: 7 counts as left.
        return radial[std::clamp(origin, 0, 3)];
    }
    }
}

// Nine parts: the corners keep their size, the edges stretch one way, the middle both.
void sliced(DrawList& out, UiImage img, float border, Vec2 pixelsPerUnit, const PictureData& pic) {
    // The border is limited to half the rectangle so opposite corners cannot overlap. A border of
    // 20 at 2 pixels a unit wants 40, but in a rectangle 60 wide gets 30, which leaves no middle.
    float bx = std::min(border * pixelsPerUnit.x, img.rect.w * 0.5f);
    float by = std::min(border * pixelsPerUnit.y, img.rect.h * 0.5f);
    // The same border as a share of the picture: 20 of 100 pixels is 0.2.
    float ux = std::min(border / static_cast<float>(pic.width), 0.5f);
    float uy = std::min(border / static_cast<float>(pic.height), 0.5f);
    const Rect r = img.rect;
    const float xs[] = {r.x, r.x + bx, r.x + r.w - bx, r.x + r.w};
    const float ys[] = {r.y, r.y + by, r.y + r.h - by, r.y + r.h};
    const float us[] = {0, ux, 1 - ux, 1};
    const float vs[] = {0, uy, 1 - uy, 1};
    const Vec2 uvMin = img.uvMin, uvMax = img.uvMax;
    // Shares are mapped through the image's own texture range, so a mirrored image keeps its
    // corners right: with the range swapped to 1..0, 0.2 becomes 0.8.
    auto u = [&](float f) { return uvMin.x + (uvMax.x - uvMin.x) * f; };
    auto v = [&](float f) { return uvMin.y + (uvMax.y - uvMin.y) * f; };
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            // Parts without area are left out, such as the middle when the borders meet.
            if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
            img.rect = {xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
            img.uvMin = {u(us[i]), v(vs[j])};
            img.uvMax = {u(us[i + 1]), v(vs[j + 1])};
            out.image(img);
        }
}

void drawImage(const Node& n, Image& image, DrawList& out, double uiClock) {
    UiImage img;
    img.rect = n.rect;
    img.color = times(image.color, stateTint(*n.object, uiClock));
    // Returns before picture() is called, so an invisible image does not cause its file to be
    // decoded.
    if (img.color.a <= 0) return;
    if (image.sprite) img.picture = image.sprite->picture();
    if (n.mirrorX) std::swap(img.uvMin.x, img.uvMax.x);
    if (n.mirrorY) std::swap(img.uvMin.y, img.uvMax.y);
    // The height tests guard the divisions. A square picture in a rectangle of 200 by 100 is drawn
    // 100 wide, moved 50 to the right.
    if (image.preserveAspect && img.picture && img.picture->height > 0 && img.rect.h > 0) {
        float want = static_cast<float>(img.picture->width) / static_cast<float>(img.picture->height);
        Rect& r = img.rect;
        if (r.w / r.h > want) {
            float w = r.h * want;
            r.x += (r.w - w) * 0.5f;
            r.w = w;
        } else {
            float h = r.w / want;
            r.y += (r.h - h) * 0.5f;
            r.h = h;
        }
    }
    // A filled image is drawn in one piece even when its type is sliced.
    if (image.filled) {
        img.fill = fillMethod(image.fillMethod);
        img.fillAmount = image.fillAmount();
        img.origin = fillOrigin(img.fill, image.fillOrigin);
        img.clockwise = image.fillClockwise;
        if (img.fillAmount <= 0) return;
    } else if (image.imageType == "sliced" && image.sliceBorder > 0 && img.picture &&
               img.picture->width > 0) {
        sliced(out, img, image.sliceBorder, n.pixelsPerUnit, *img.picture);
        return;
    }
    out.image(img);
}

HAlign hAlign(const std::string& a) {
    if (a == "left") return HAlign::Left;
    if (a == "right") return HAlign::Right;
    return HAlign::Center;
}
VAlign vAlign(const std::string& a) {
    if (a == "top") return VAlign::Top;
    if (a == "bottom") return VAlign::Bottom;
    return VAlign::Middle;
}

void drawText(const Node& n, const Text& text, DrawList& out, const std::filesystem::path& contentDir) {
    if (text.text.empty() || text.color.a <= 0) return;
    UiText t;
    // The draw list copies it every frame: one byte past what is drawn tells the cache it was cut.
    t.text.assign(text.text, 0, std::min(text.text.size(), TextCache::kMaxBytes + 1));
    // Text follows the vertical scale: size 36 at two thirds of a pixel a unit becomes 24. Below
    // one pixel nothing is drawn.
    t.fontSize = text.fontSize * n.pixelsPerUnit.y;
    if (t.fontSize < 1) return;
    t.color = text.color;
    t.rect = n.rect;
    t.halign = hAlign(text.alignment);
    t.valign = vAlign(text.verticalAlignment);
    t.wrap = true;
    t.shadow = text.shadow;
    // A twentieth of the size in whole pixels, at least 1: text of 60 pixels gets 3.
    float off = std::max(1.0f, std::round(t.fontSize * 0.05f));
    t.shadowOffset = {off, off};
    if (!text.font.empty()) t.font = (contentDir / text.font).string();
    out.text(std::move(t));
}

} // namespace

// The smaller ratio lets the whole reference area fit: 1920 by 1080 on 1280 by 960 gives two
// thirds, not 0.89. A reference without area gives 1 instead of a division by zero.
float canvasScale(Vec2 ref, int width, int height) {
    if (ref.x <= 0 || ref.y <= 0) return 1;
    return std::min(static_cast<float>(width) / ref.x, static_cast<float>(height) / ref.y);
}

void layout(const Engine& engine, int width, int height, std::vector<Node>& out) {
    out.clear();
    // A window without area yields no nodes; it would also make the scale 0, by which the screen
    // box is divided.
    if (width <= 0 || height <= 0) return;
    std::vector<std::pair<Canvas*, SceneObject*>> canvases;
    for (const auto& o : engine.objects()) {
        if (o->removed() || !o->activeInHierarchy()) continue;
        auto* c = o->get<Canvas>();
        if (!c) continue;
        // A canvas inside another is reached by the walk of the outer one; starting from it too
        // would list its nodes twice.
        bool nested = false;
        for (SceneObject* p = o->parent(); p && !nested; p = p->parent())
            nested = p->get<Canvas>() != nullptr;
        if (!nested) canvases.emplace_back(c, o.get());
    }
    // Stable, so canvases of equal order keep the order of the engine's objects.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](auto& a, auto& b) { return a.first->order < b.first->order; });
    for (auto& [canvas, obj] : canvases) {
        float s = canvasScale(canvas->referenceResolution, width, height);
        Layouter l{s, height, out, {}};
        // The box covers the whole screen, so it can exceed the reference on one axis: 1920 by
        // 1440 units in the 1280 by 960 case.
        Box screen{{0, 0}, {static_cast<float>(width) / s, static_cast<float>(height) / s}};
        l.visit(obj, screen, Xf{});
    }
}

// The first target found from the top settles the press, even when no widget claims it and the
// result is null. Disabled widgets are returned too; their click() does the refusing.
Component* hit(const std::vector<Node>& nodes, Vec2 p) {
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        const Node& n = *it;
        if (!contains(n.rect, p)) continue;
        SceneObject* o = n.object;
        const Image* img = o->get<Image>();
        // A button or toggle counts without an image. For other images the image's own alpha
        // decides.
        bool target =
            o->get<Button>() || o->get<Toggle>() || (img && img->raycastTarget && img->color.a > 0.01f);
        if (!target) continue;
        // The press belongs to the nearest widget at or above what it landed on.
        for (SceneObject* w = o; w; w = w->parent()) {
            // The canvas object itself is still asked before the climb stops there.
            if (auto* b = w->get<Button>()) return b;
            if (auto* t = w->get<Toggle>()) return t;
            if (w->get<Canvas>()) break;
        }
        return nullptr;
    }
    return nullptr;
}

// An object's images and texts are painted in the order of its components, so a later one covers
// an earlier one.
void draw(const std::vector<Node>& nodes, DrawList& out, double uiClock,
          const std::filesystem::path& contentDir) {
    for (const Node& n : nodes) {
        for (auto& c : n.object->components()) {
            if (auto* img = dynamic_cast<Image*>(c.get()))
                drawImage(n, *img, out, uiClock);
            else if (auto* txt = dynamic_cast<Text*>(c.get()))
                drawText(n, *txt, out, contentDir);
        }
    }
}

} // namespace eb::ui
