// UI widgets in scenes: presses through the system's hit test, bindings,
// toggles, fills and the layout of canvases, rectangles and grids.
#include "platform/ui/layout.hpp"
#include "tests/support/param_name.hpp"
#include "tests/support/scene_fixture.hpp"

namespace ebtest {
using namespace eb;
namespace {

// Canvas content is written for 1920x1080, so on this screen one content unit is 2/3 of a pixel.
constexpr Vec2 kCentre{640, 360}; // of the 1280x720 screen

// The defaults describe the common case, a press at the centre that reaches the recorder's Hit
// once, so a case spells out only what differs.
struct PressCase {
    const char* name;
    Json objects;
    Vec2 at = kCentre;
    int hits = 1;
};

class ScenePress : public PresentScene, public ::testing::WithParamInterface<PressCase> {};

TEST_P(ScenePress, ClicksTheTopmostWidgetUnderThePress) {
    load(GetParam().objects);
    pressAt(GetParam().at);
    // The click happens in the frame the press arrives in; a press a widget took is no play press.
    EXPECT_EQ(rec().hits, GetParam().hits);
    // The recorder adds one entry per update, so an empty list would mean that it never ran in the
    // frame of the press.
    ASSERT_FALSE(rec().pressSeen.empty());
    // Only a click uses up the press. Under a covering panel or on a disabled button nothing is
    // clicked, hits stays 0, and the recorder must still see a play press.
    EXPECT_EQ(rec().pressSeen.back(), GetParam().hits == 0);
}

Json panel(Color c) {
    return {{"name", "Panel"},
            {"components", {fullScreen(), {{"type", "Image"}, {"color", {c.r, c.g, c.b, c.a}}}}}};
}
Json inactive(Json o) {
    o["active"] = false;
    return o;
}
// The icon lies over the middle of the button and has no handler, so a press at the centre meets
// the icon first and has to reach the button that is its parent.
Json withIcon(Json b) {
    b["children"] =
        Json::array({{{"name", "Icon"}, {"components", {centred({0, 0}, {80, 80}), {{"type", "Image"}}}}}});
    return b;
}
// Reports through Say instead of Hit, so a press that lands on the wrong button leaves hits at 0
// and fails the case.
Json otherButton(const std::string& name, Vec2 at) {
    Json b = button(name, at);
    // Index 2 depends on button() listing its rectangle, image and button in that order.
    b["components"][2]["onClick"] =
        Json::array({{{"target", "/Recorder"}, {"component", "Recorder"}, {"op", "Say"}, {"arg", name}}});
    return b;
}

// The button is 300 units wide, 200 pixels here, and spans x 540 to 740; the press beside it at
// 750 misses by 10. The moved button's offset of 600, -300 becomes 400, -200 pixels, and since
// content counts y upwards while the screen counts it downwards, the press goes to 360 + 200. Of
// the last two cases, the first lists the canvas with order 5 ahead of the one with order 0, so
// order must beat position in the list; the second has equal orders, where the later canvas wins.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScenePress,
    ::testing::Values(
        PressCase{"OnTheButton", {canvas("UI", {button("B")})}},
        PressCase{"BesideTheButton", {canvas("UI", {button("B")})}, {640 + 110, 360}, 0},
        PressCase{"MovedButton", {canvas("UI", {button("B", {600, -300})})}, {640 + 400, 360 + 200}},
        PressCase{"NotInteractable", {canvas("UI", {button("B", {}, false)})}, kCentre, 0},
        PressCase{"Inactive", {canvas("UI", {inactive(button("B"))})}, kCentre, 0},
        PressCase{"InactiveCanvas", {inactive(canvas("UI", {button("B")}))}, kCentre, 0},
        PressCase{"PanelCoversIt", {canvas("UI", {button("B"), panel({0, 0, 0, 0.5f})})}, kCentre, 0},
        PressCase{"ClearOverlayDoesNot", {canvas("UI", {button("B"), panel({0, 0, 0, 0})})}},
        PressCase{"PanelBehindIt", {canvas("UI", {panel({0, 0, 0, 0.5f}), button("B")})}},
        PressCase{"OnItsIcon", {canvas("UI", {withIcon(button("B"))})}},
        PressCase{"CanvasOrderOnTop",
                  {canvas("Top", {button("B")}, 5), canvas("Below", {otherButton("other", {})}, 0)}},
        PressCase{"LaterCanvasOfSameOrder",
                  {canvas("First", {otherButton("other", {})}), canvas("Second", {button("B")})}}),
    ebtest::ParamName());

TEST_F(PresentScene, LaterSiblingIsOnTopAndBindingsPassTheirArgument) {
    // Level 1 spans x 540 to 740 and Level 2, shifted by 100 units, about 607 to 807. The centre
    // at 640 lies in both, 550 only in Level 1.
    load({canvas("UI", {otherButton("Level 1", {}), otherButton("Level 2", {100, 0})})});
    pressAt(kCentre);
    pressAt({640 - 90, 360}); // only the first one there
    EXPECT_EQ(rec().said, (std::vector<std::string>{"Level 2", "Level 1"}));
    EXPECT_EQ(rec().hits, 0);
}

TEST_F(PresentScene, NoPressNoClickAndButtonsOnlyClickWhenInteractable) {
    load({canvas("UI", {button("B")})});
    h.engine().input().pointer = kCentre;
    // A pointer resting on the button for several frames is not a press.
    h.frames(3);
    EXPECT_EQ(rec().hits, 0);
    auto* b = h.get<Button>("B");
    // Calling click() directly bypasses the hit test but runs the same binding. It returns whether
    // the click was accepted, and a refused one changes neither the recorder nor the button's own
    // count.
    EXPECT_TRUE(b->click());
    b->interactable = false;
    EXPECT_FALSE(b->click());
    EXPECT_EQ(rec().hits, 1);
    EXPECT_EQ(b->clicks_, 1);
}

TEST_F(PresentScene, TogglesFlipAndRunTheirHandlersOnChangeOnly) {
    load({canvas(
        "UI",
        {{{"name", "T"},
          {"components",
           {centred({}, {200, 200}),
            {{"type", "Image"}},
            {{"type", "Toggle"}, {"graphic", "Check"}, {"onValueChanged", {hitBinding()}}}}},
          {"children",
           {{{"name", "Check"},
             {"components", {centred({}, {100, 100}), {{"type", "Image"}, {"color", "#00ff00"}}}}}}}}})});
    auto* t = h.get<Toggle>("T");
    // Counts the UI entries in a freshly built draw list: the toggle's own image, plus the check
    // mark while it is shown.
    auto images = [&] { return drawn().ui.size(); };
    EXPECT_EQ(images(), 2u) << "the check mark shows while on";
    // The check mark covers the centre while the toggle is on, so this press reaches the toggle
    // through its child; later presses meet the toggle's own image.
    pressAt(kCentre);
    EXPECT_FALSE(t->isOn);
    EXPECT_EQ(rec().hits, 1);
    EXPECT_EQ(images(), 1u);
    t->setIsOn(false);
    EXPECT_EQ(rec().hits, 1) << "no change, no handler";
    // A disabled toggle must ignore the press. The toggle is off at this point, so a wrongly
    // accepted press would show as on.
    t->interactable = false;
    pressAt(kCentre);
    EXPECT_FALSE(t->isOn);
    t->interactable = true;
    pressAt(kCentre);
    EXPECT_TRUE(t->isOn);
    EXPECT_EQ(rec().hits, 2);
}

TEST_F(PresentScene, FillFractionStaysInRangeFromCodeAndContent) {
    load({canvas(
        "UI", {{{"name", "Bar"},
                {"components",
                 {centred({}, {100, 10}), {{"type", "Image"}, {"filled", true}, {"fillAmount", 1.5}}}}}})});
    auto* img = h.get<Image>("Bar");
    // The 1.5 from content has already been limited to 1 by the time the scene is loaded.
    EXPECT_EQ(img->fillAmount(), 1.0f);
    // NaN compares false with everything, so a plain range check would let it through; it has to
    // come out as 0.
    for (auto [in, out] : {std::pair{-0.5f, 0.0f}, {0.25f, 0.25f}, {7.0f, 1.0f}, {std::nanf(""), 0.0f}}) {
        img->setFillAmount(in);
        EXPECT_EQ(img->fillAmount(), out) << in;
    }
    img->setFillAmount(0.4f);
    auto d = drawn();
    ASSERT_EQ(d.ui.size(), 1u);
    const auto& ui = std::get<UiImage>(d.ui[0]);
    EXPECT_EQ(ui.fill, FillMethod::Horizontal);
    EXPECT_FLOAT_EQ(ui.fillAmount, 0.4f);
    // Content numbers the origins per method; the renderer names them.
    struct Origin {
        const char* method;
        int origin;
        FillMethod drawn;
        FillOrigin from;
    };
    // The same number means different sides: 1 is right for horizontal and radial but top for
    // vertical, and 0 is bottom for vertical and radial.
    for (const Origin& o : {Origin{"horizontal", 1, FillMethod::Horizontal, FillOrigin::Right},
                            Origin{"vertical", 0, FillMethod::Vertical, FillOrigin::Bottom},
                            Origin{"vertical", 1, FillMethod::Vertical, FillOrigin::Top},
                            Origin{"radial", 0, FillMethod::Radial, FillOrigin::Bottom},
                            Origin{"radial", 1, FillMethod::Radial, FillOrigin::Right},
                            Origin{"radial", 2, FillMethod::Radial, FillOrigin::Top},
                            Origin{"radial", 3, FillMethod::Radial, FillOrigin::Left}}) {
        img->fillMethod = o.method;
        img->fillOrigin = o.origin;
        // The list needs a name because the reference taken from it next would dangle if it
        // pointed into a temporary.
        DrawList list = drawn();
        const auto& drawnImage = std::get<UiImage>(list.ui.at(0));
        EXPECT_EQ(drawnImage.fill, o.drawn) << o.method << " " << o.origin;
        EXPECT_EQ(drawnImage.origin, o.from) << o.method << " " << o.origin;
    }
}

TEST_F(PresentScene, ButtonTintShowsItsState) {
    load({canvas("UI", {button("B")})});
    auto* b = h.get<Button>("B");
    b->normalColor = {1, 1, 1, 1};
    b->pressedColor = {0.5f, 0.5f, 0.5f, 1};
    b->disabledColor = {0.2f, 0.2f, 0.2f, 0.5f};
    // Returns the colour by value, so it outlives the temporary draw list it is read from.
    auto tint = [&] { return std::get<UiImage>(drawn().ui.at(0)).color; };
    EXPECT_EQ(tint(), (Color{1, 1, 1, 1}));
    pressAt(kCentre);
    EXPECT_EQ(tint(), (Color{0.5f, 0.5f, 0.5f, 1}));
    // The pressed colour lasts only a short while after the press and must be gone within half a
    // second.
    h.seconds(0.5f);
    EXPECT_EQ(tint(), (Color{1, 1, 1, 1}));
    b->interactable = false;
    // No frame runs after the button is disabled: the tint follows its state when the draw list is
    // built.
    EXPECT_EQ(tint(), (Color{0.2f, 0.2f, 0.2f, 0.5f}));
}

TEST_F(PresentScene, MissingPictureLeavesTheImageEmptyAndWarnsOnce) {
    load({canvas("UI", {{{"name", "Pic"}, {"components", {centred({}, {10, 10}), {{"type", "Image"}}}}}})});
    auto* img = h.get<Image>("Pic");
    img->setPicture("Sprites/NoSuchBall");
    // Asking again for the same missing path must not add a second warning.
    img->setPicture("Sprites/NoSuchBall");
    EXPECT_FALSE(img->sprite);
    EXPECT_EQ(h.logCount("Picture not found: Sprites/NoSuchBall"), 1);
    auto d = drawn();
    ASSERT_EQ(d.ui.size(), 1u);
    EXPECT_FALSE(std::get<UiImage>(d.ui[0]).picture) << "a plain rectangle";
}

TEST_F(PresentScene, UnknownWordsInContentAreReportedOnceWithTheirObject) {
    Json pyramid = {{"name", "Pyramid"}, {"components", {{{"type", "Mesh"}, {"mesh", "pyramid"}}}}};
    // load() asserts that the scene is accepted, so unknown words are reported without refusing
    // the content around them.
    load({pyramid,
          canvas("UI",
                 {{{"name", "Label"},
                   {"components",
                    {centred({}, {10, 10}), {{"type", "Text"}, {"text", "Hi"}, {"alignment", "middle"}}}}}}),
          {{"name", "Speaker"}, {"components", {{{"type", "AudioSource"}, {"output", "sfx"}}}}}});
    EXPECT_EQ(h.logCount("Mesh on \"Pyramid\": mesh \"pyramid\" is not one of box, cube, sphere, cylinder, "
                         "capsule, plane, cone, torus, surface"),
              1);
    EXPECT_TRUE(h.logged("Text on \"Label\": alignment \"middle\" is not one of left, center, right"));
    EXPECT_TRUE(h.logged("AudioSource on \"Speaker\": output \"sfx\" is not one of music, fx, voice"));
    h.frames(2);
    DrawList d = drawn();
    // The two bad words end differently: a mesh without a known shape draws nothing, while the
    // text is still drawn with its default alignment.
    EXPECT_TRUE(d.meshes.empty()) << "an unknown mesh is not drawn";
    EXPECT_EQ(std::get<UiText>(d.ui.at(0)).halign, HAlign::Center) << "the default alignment";
}

// ---- Layout ----

struct ScreenCase {
    int w, h;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ScreenCase; without it a failing case would print as raw bytes.
void PrintTo(const ScreenCase& c, std::ostream* os) {
    *os << c.w << "x" << c.h;
}
class CanvasLayout : public PresentScene, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(CanvasLayout, FitsTheReferenceAreaAndKeepsCornersInTheirCorners) {
    // These names hide the fixture's harness h, which is why the layout call below writes this->h.
    auto [w, h] = GetParam();
    load({canvas(
        "UI", {{{"name", "Corner"}, {"components", {rect({1, 1}, {1, 1}, {1, 1}, {-30, -26}, {96, 96})}}},
               {{"name", "Full"}, {"components", {fullScreen()}}},
               {{"name", "Reference"}, {"components", {centred({}, {1920, 1080})}}},
               {{"name", "Bar"}, {"components", {rect({0, 0}, {1, 0}, {0.5f, 0}, {0, 20}, {-40, 30})}}}})});
    std::vector<ui::Node> nodes;
    ui::layout(this->h.engine(), w, h, nodes);
    auto rectOf = [&](const std::string& name) {
        for (auto& n : nodes)
            if (n.object->name() == name) return n.rect;
        // An ASSERT cannot be used in a lambda that returns a value, so a missing node is recorded
        // as a failure and the test goes on with an empty rectangle.
        ADD_FAILURE() << name;
        return Rect{};
    };
    // The smaller ratio wins so that the whole reference area fits: 1024x768 gives min(0.533,
    // 0.711) = 0.533, and 2560x1080 gives min(1.333, 1) = 1.
    float s = std::min(w / 1920.0f, h / 1080.0f);
    Rect corner = rectOf("Corner");
    EXPECT_NEAR(corner.x + corner.w, w - 30 * s, 0.01f);
    EXPECT_NEAR(corner.y, 26 * s, 0.01f);
    EXPECT_NEAR(corner.w, 96 * s, 0.01f);
    // Full follows the window, not the fitted reference area: at 800x1280 it is 800x1280 while
    // Reference is only 800x450.
    Rect full = rectOf("Full");
    EXPECT_NEAR(full.w, w, 0.01f);
    EXPECT_NEAR(full.h, h, 0.01f);
    Rect ref = rectOf("Reference");
    EXPECT_LE(ref.w, w + 0.01f);
    EXPECT_LE(ref.h, h + 0.01f);
    EXPECT_TRUE(std::abs(ref.w - w) < 0.01f || std::abs(ref.h - h) < 0.01f) << "fits one side exactly";
    EXPECT_NEAR(ref.x + ref.w / 2, w / 2.0f, 0.01f);
    // With stretched anchors the size is added to the parent's width, so -40 means 40 units
    // narrower. At 1280x720 that leaves 1280 - 26.7 = 1253.3 pixels.
    Rect bar = rectOf("Bar"); // stretched along the bottom, 20 in from each side
    EXPECT_NEAR(bar.x, 20 * s, 0.01f);
    EXPECT_NEAR(bar.w, w - 40 * s, 0.01f);
    EXPECT_NEAR(bar.y + bar.h, h - 20 * s, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Screens, CanvasLayout,
                         ::testing::Values(ScreenCase{1280, 720}, ScreenCase{1920, 1080},
                                           ScreenCase{1024, 768}, ScreenCase{2560, 1080},
                                           ScreenCase{800, 1280}),
                         ebtest::ParamName());

TEST_F(PresentScene, GridPlacesActiveChildrenRowByRowAndScaleShrinksAboutThePivot) {
    Json cells = Json::array();
    for (int i = 0; i < 5; ++i)
        cells.push_back({{"name", "Cell " + std::to_string(i)},
                         {"active", i != 1},
                         {"components", {centred({}, {1, 1})}}});
    load({canvas(
        "UI", {{{"name", "Grid"},
                {"components",
                 {rect({0, 1}, {0, 1}, {0, 1}, {0, 0}, {600, 600}),
                  {{"type", "GridLayout"}, {"cellSize", {100, 50}}, {"spacing", {10, 20}}, {"columns", 3}}}},
                {"children", cells}},
               {{"name", "Half"}, {"scale", {0.5, 0.5, 1}}, {"components", {centred({}, {300, 100})}}}})});
    std::vector<ui::Node> nodes;
    // At the reference size the scale is 1, so the expected values below are plain content units.
    ui::layout(h.engine(), 1920, 1080, nodes);
    auto rectOf = [&](const std::string& name) {
        for (auto& n : nodes)
            if (n.object->name() == name) return n.rect;
        // Negative values make a missing cell fail its checks; an empty rectangle would match the
        // position expected of Cell 0.
        return Rect{-1, -1, -1, -1};
    };
    // The inactive Cell 1 takes up no place, so Cell 2 moves into the second column. Columns are
    // 100 + 10 apart and rows 50 + 20, which puts Cell 4, the fourth active child, at 0, 70. The
    // cell size replaces the children's own size of 1x1.
    const std::pair<const char*, Vec2> expected[] = {
        {"Cell 0", {0, 0}}, {"Cell 2", {110, 0}}, {"Cell 3", {220, 0}}, {"Cell 4", {0, 70}}};
    for (auto& [name, at] : expected) {
        Rect r = rectOf(name);
        EXPECT_NEAR(r.x, at.x, 0.01f) << name;
        EXPECT_NEAR(r.y, at.y, 0.01f) << name;
        EXPECT_NEAR(r.w, 100, 0.01f) << name;
        EXPECT_NEAR(r.h, 50, 0.01f) << name;
    }
    // Half of 300 is 150, and with the pivot in the middle the centre stays at 1920 / 2 = 960.
    Rect half = rectOf("Half");
    EXPECT_NEAR(half.w, 150, 0.01f);
    EXPECT_NEAR(half.x + half.w / 2, 960, 0.01f);
}

} // namespace
} // namespace ebtest
