// The developer overlay's object page shows the selected object's fields.
#include "platform/scene/inspector.hpp"
#include "tests/present/scene_fixture.hpp"

#include <algorithm>

namespace {

bool has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

} // namespace

TEST(Inspector, PagesThroughObjectsAndShowsLiveFieldValues) {
    ebtest::Harness h;
    eb::Json scene = {{"objects",
                       {{{"name", "A"}, {"components", {{{"type", "Image"}, {"fillAmount", 0.25}}}}},
                        {{"name", "B"}, {"children", {{{"name", "C"}, {"active", false}}}}}}}};
    ASSERT_TRUE(h.load(scene)) << h.logText();
    eb::Inspector page;
    auto lines = page.page(h.engine());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "/A  (1 of 3)");
    EXPECT_TRUE(has(lines, "Image"));
    EXPECT_TRUE(has(lines, "  fillAmount = 0.25"));
    // Values are read when drawn, not copied at selection.
    h.get<eb::Image>("A")->setFillAmount(0.5f);
    EXPECT_TRUE(has(page.page(h.engine()), "  fillAmount = 0.5"));
    // Class-wide fields of the game's types follow the object's own.
    EXPECT_TRUE(has(lines, "Class-wide"));

    page.step(h.engine(), -1); // wraps to the last
    EXPECT_EQ(page.page(h.engine())[0], "/B/C  (3 of 3)  inactive");
    page.step(h.engine(), 2);
    EXPECT_EQ(page.page(h.engine())[0], "/B  (2 of 3)");

    // A removed selection falls back to the first object; drawing adds a panel and its text.
    h.engine().destroy(h.find("B"));
    h.frames(1);
    EXPECT_EQ(page.page(h.engine())[0], "/A  (1 of 1)");
    eb::DrawList list;
    page.draw(list, h.engine(), 1280, 720);
    EXPECT_EQ(list.ui.size(), 2u);
}
