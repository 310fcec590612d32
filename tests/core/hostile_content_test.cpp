// Content built to break the loader is refused with a located error; the
// running scene stays.
#include "tests/support/harness.hpp"

#include <gtest/gtest.h>

namespace {

using eb::Json;
using ebtest::Harness;

Json nested(int depth) {
    Json root = {{"name", "N"}};
    Json* at = &root;
    for (int i = 0; i < depth; ++i) {
        (*at)["children"] = Json::array({Json{{"name", "N"}}});
        at = &(*at)["children"][0];
    }
    return root;
}

TEST(HostileContent, DeepNestingIsRefusedNotACrash) {
    Harness h;
    ASSERT_TRUE(h.load({{"objects", {{{"name", "Keep"}}}}}));
    // Within the bound it loads; 20,000 deep it is refused with the place named.
    h.writeScene("Deep", {{"objects", {nested(100)}}});
    h.writeScene("Deeper", Json::object());
    h.writeFile("scenes/Deeper.json",
                Json{{"objects", {nested(20000)}}}.dump()); // compact: 20,000 indents are huge
    EXPECT_TRUE(h.loadNamed("Deep"));
    EXPECT_FALSE(h.loadNamed("Deeper"));
    EXPECT_EQ(h.engine().sceneName(), "Deep");
    EXPECT_NE(h.logText().find("Deeper.json: objects[0] \"N\" / children[0]"), std::string::npos);
    EXPECT_NE(h.logText().find("nest more than 128 deep"), std::string::npos);

    // Templates count towards the depth: a chain of them is bounded too.
    for (int i = 0; i < 200; ++i)
        h.writeTemplate(
            "Chain" + std::to_string(i),
            {{"name", "C"}, {"children", Json::array({{{"template", "Chain" + std::to_string(i + 1)}}})}});
    h.writeTemplate("Chain200", {{"name", "End"}});
    h.writeScene("Chained", {{"objects", {{{"template", "Chain0"}}}}});
    EXPECT_FALSE(h.loadNamed("Chained"));
    EXPECT_EQ(h.engine().sceneName(), "Deep");
}

TEST(HostileContent, ANumberTooLargeForAnyTypeIsMalformedJson) {
    Harness h;
    ASSERT_TRUE(h.load({{"objects", {{{"name", "Keep"}}}}}));
    h.writeScene("Huge", Json::object());
    h.writeFile("scenes/Huge.json", R"({"objects": [{"name": "A", "position": [1e400, 0, 0]}]})");
    EXPECT_FALSE(h.loadNamed("Huge"));
    EXPECT_EQ(h.engine().sceneName(), "Test");
    EXPECT_NE(h.logText().find("Huge.json: malformed JSON (number overflow"), std::string::npos)
        << h.logText();
}

} // namespace
