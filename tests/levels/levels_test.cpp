// The level generator: how the shared frame takes a level's values, and the
// faults in a course description it must name instead of building.
#include "tools/levels/levels.hpp"

#include "platform/core/content.hpp"
#include "platform/core/files.hpp"
#include "tests/support/temp_dir.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

using levels::OJson;

namespace {

// The smallest frame that holds each sort of placeholder the tests fill: one that is a whole
// string value, one inside a longer text, one inside an array, and "${course}", which stands as an
// entry of the object list itself.
OJson frame() {
    return OJson::parse(R"({
      "settings": {"gravity": [0, -9.81, 0]},
      "objects": [
        {"name": "GameManager", "components": [{"type": "GameManager", "NextLevel": "${next}"}]},
        "${course}",
        {"name": "UI", "children": [{"name": "Title", "components": [{"type": "Text", "text": "${title} of 39"}]},
                                    {"name": "Bar", "components": [{"type": "TimeBar", "MaxTime": "${time}"}]}]},
        {"name": "Goal", "position": ["${goal}", 0, 0]}
      ]})");
}

// Puts one level description into sources held in memory, so a build needs no files on disk. The
// description is stored as "Level 3", the name the tests build and the one their expected faults
// carry. World 1 is the sole world and knows the kinds roller and cube, so a description naming
// world 5 or a "spike" is at fault.
levels::Sources sources(const std::string& level) {
    levels::Sources s;
    s.frame = frame();
    s.worlds = OJson::parse(R"({"1": {"sky": "#000000", "floor": "Floor", "trim": "FloorTrim",
        "prop": {"template": "Pillar"}, "enemies": {"roller": "EnemyRoller", "cube": "EnemyCube"}}})");
    // The text must be valid JSON, as parse throws otherwise; the faults these tests plant are
    // faults of meaning, not of syntax.
    s.levels["Level 3"] = OJson::parse(level);
    // A description's "next" has to be one of these names, so a new test level must lead to one of
    // them or be refused.
    s.scenes = {"L", "Level 3", "Level 4"};
    return s;
}

// Gives the first object of that name directly in the list, without looking into children, or
// nullptr. The pointer leads into the list itself, so it holds only while that list lives and is
// not changed.
const OJson* find(const OJson& list, const std::string& name) {
    for (auto& o : list)
        if (o.is_object() && o.value("name", "") == name) return &o;
    return nullptr;
}

} // namespace

TEST(LevelFrame, FillsValuesKeepingTheirTypeAndSplicesTheCourseInPlace) {
    OJson scene;
    std::string error;
    OJson course = OJson::array({{{"name", "Course"}}, {{"name", "Rewards"}}});
    ASSERT_TRUE(levels::mergeFrame(frame(),
                                   {{"next", "Level 4"}, {"title", "LEVEL 3"}, {"time", 22.5}, {"goal", 183}},
                                   course, scene, error))
        << error;
    auto& objs = scene["objects"];
    // The frame lists four entries; one placeholder goes and two course objects come, so 4 - 1 + 2
    // = 5. What follows moves up by one: UI from index 2 to 3, Goal from 3 to 4.
    ASSERT_EQ(objs.size(), 5u);
    EXPECT_EQ(objs[1]["name"], "Course");
    EXPECT_EQ(objs[2]["name"], "Rewards");
    EXPECT_EQ(objs[0]["components"][0]["NextLevel"], "Level 4");
    EXPECT_EQ(objs[3]["children"][0]["components"][0]["text"], "LEVEL 3 of 39");
    // The placeholder was a string in the frame, yet the result must equal the number 22.5; the
    // text "22.5" would fail here.
    EXPECT_EQ(objs[3]["children"][1]["components"][0]["MaxTime"], 22.5);
    EXPECT_EQ(objs[4]["position"], OJson::parse("[183, 0, 0]"));
    // The frame's key order survives, so a generated scene reads like the frame.
    EXPECT_EQ(scene.begin().key(), "settings");
}

TEST(LevelFrame, RefusesUnknownNamesAndAMissingCourseSaying) {
    OJson scene;
    std::string error;
    // The values leave out "time", which the frame's Bar asks for. The expected message gives the
    // way there by object names, then by component index and field.
    EXPECT_FALSE(levels::mergeFrame(frame(), {{"next", "x"}, {"title", "t"}, {"goal", 1}}, OJson::array(),
                                    scene, error));
    EXPECT_EQ(error, "frame/UI/Bar.components[0].MaxTime: unknown value \"${time}\"");
    OJson noCourse = frame();
    // Entry 1 is the "${course}" placeholder.
    noCourse["objects"].erase(1);
    // No values are given either, so "${next}" and the others are unknown too; the missing course
    // must still be named. The message left in error by the first call does not contain the
    // expected words, so it cannot pass for this one.
    EXPECT_FALSE(levels::mergeFrame(noCourse, {}, OJson::array(), scene, error));
    EXPECT_NE(error.find("\"${course}\" exactly once"), std::string::npos) << error;
}

TEST(LevelCourse, PlacesPickupsOnTheFloorUnderThemAndMovingFloorsAsOne) {
    auto src = sources(R"({"world": 1, "next": "Level 4", "time": 10,
        "floors": [[-6, 40], [20, 30, 1], {"from": 44, "to": 60, "move": [0, 1, 0], "period": 3}, [62, 120]],
        "rings": [[25, 1], [42, 2]], "crates": [[25, 2], 50],
        "spawners": [{"from": "left", "x": [10, 30], "start": 2, "wait": [1, 2], "enemies": ["roller", "cube"]}]})");
    OJson scene;
    std::string error;
    ASSERT_TRUE(levels::buildLevel(src, "Level 3", scene, error)) << error;
    auto& objs = scene["objects"];
    EXPECT_EQ(find(objs, "Goal")->at("position")[0], 96); // 7 units/s for the bar's 10 s, then a run-out
    auto& rings = find(objs, "Rewards")->at("children");
    // A ring's second number is its height above the floor: the step from 20 to 30 has its top at
    // 1, and 1 + 1 = 2, though the long floor at 0 also runs under x 25.
    EXPECT_EQ(rings[0]["position"], OJson::parse("[25, 2, 0]")); // on the step
    EXPECT_EQ(rings[1]["position"], OJson::parse("[42, 2, 0]")); // over the gap: the floor before it
    auto& crates = find(objs, "Breakables")->at("children");
    // [25, 2] is a stack of two crates and the bare 50 is a single one, so three in all.
    ASSERT_EQ(crates.size(), 3u);
    EXPECT_EQ(crates[1]["position"], OJson::parse("[25, 2.35, 0]"));
    auto& floors = find(objs, "Course")->at("children");
    // Floors are named by their place in the description, counted from 1; the moving one is the
    // third.
    const OJson* moving = find(floors, "Floor 3");
    ASSERT_TRUE(moving);
    EXPECT_EQ(moving->at("components")[0]["type"], "MovingPlatform");
    // The parts hang under the object that carries MovingPlatform, so they travel together.
    EXPECT_EQ(moving->at("children").size(), 3u);
    auto& sp = find(objs, "Spawners")->at("children")[0];
    // The spawner stands in the middle of its x range, (10 + 30) / 2 = 20, and coming from the
    // left puts it at z 9.
    EXPECT_EQ(sp["position"], OJson::parse("[20, 0, 9]"));
    // The description speaks of kinds; the world's table turns them into templates, so the same
    // course can meet other enemies in another world.
    EXPECT_EQ(sp["components"][0]["enemies"], OJson::parse(R"(["EnemyRoller", "EnemyCube"])"));
}

// A world's skirt hangs under both edges of every floor, the far side turned
// round, and rides with a floor that moves; its crate replaces the plain one.
TEST(LevelCourse, HangsTheWorldsSkirtUnderEveryEdgeAndUsesItsCrate) {
    auto src = sources(R"({"world": 1, "next": "Level 4", "time": 10,
        "floors": [[-6, 114], {"from": 114, "to": 122, "move": [0, 1, 0], "period": 3}], "crates": [50]})");
    src.worlds["1"]["skirt"] = OJson::parse(R"({"template": "Icicles", "every": 30})");
    src.worlds["1"]["crate"] = "IceCrate";
    OJson scene;
    std::string error;
    ASSERT_TRUE(levels::buildLevel(src, "Level 3", scene, error)) << error;
    auto& objs = scene["objects"];
    std::vector<OJson> skirts;
    for (auto& o : find(objs, "Course")->at("children"))
        if (o.value("template", "") == "Icicles") skirts.push_back(o);
    // Just the direct children of Course are counted; the moving floor's pieces lie inside "Floor
    // 2" and are checked apart.
    ASSERT_EQ(skirts.size(), 8u); // 120 long: four each side, 30 apart
    // The first floor starts at -6, and each piece sits in the middle of its 30 units: -6 + 15 =
    // 9, then 39, 69 and 99. The two sides alternate in the list.
    EXPECT_EQ(skirts[0]["position"], OJson::parse("[9, -1, 2.05]"));
    EXPECT_FALSE(skirts[0].contains("rotation"));
    EXPECT_EQ(skirts[1]["position"], OJson::parse("[9, -1, -2.05]"));
    EXPECT_EQ(skirts[1]["rotation"], OJson::parse("[0, 180, 0]"));
    auto& moving = find(find(objs, "Course")->at("children"), "Floor 2")->at("children");
    ASSERT_EQ(moving.size(), 5u); // slab, trims, one piece a side
    // A child's position is relative to its floor, so the single piece on this 8 unit floor sits
    // at x 0, not at the floor's own middle of 118.
    EXPECT_EQ(moving[3]["position"], OJson::parse("[0, -1, 2.05]"));
    EXPECT_EQ(find(objs, "Breakables")->at("children")[0]["template"], "IceCrate");

    // This replaces the whole skirt, so its template is gone. The fault lies in the world and not
    // in the level, and the message must point to worlds.json.
    src.worlds["1"]["skirt"] = OJson::parse(R"({"every": 30})");
    EXPECT_FALSE(levels::buildLevel(src, "Level 3", scene, error));
    EXPECT_NE(error.find("worlds.json.1.skirt.template"), std::string::npos) << error;
}

TEST(LevelCourse, NamesTheFaultInADescription) {
    // Each description breaks one rule. Where the fault is not the floor itself, the floor runs to
    // 200, past the finish wall at 181.5, so that a short course is not what gets reported.
    struct Case {
        const char* level;
        const char* says;
    } cases[] = {
        {R"({"world": 1, "next": "L", "floors": [[-6, 200]], "ring": []})", "unknown key \"ring\""},
        {R"({"world": 5, "next": "L", "floors": [[-6, 200]]})", "no world 5"},
        {R"({"world": 1, "next": "L", "floors": [[30, 10]]})", "floors[0]: \"to\" must lie after \"from\""},
        {R"({"world": 1, "next": "L", "floors": [[-6, 100]]})", "must reach the finish wall at x 181.5"},
        {R"({"world": 1, "next": "L", "floors": [[-6, 200]],
             "spawners": [{"from": "left", "x": 5, "wait": [1, 2], "enemies": ["roller", "spike"]}]})",
         "spawners[0].enemies: no enemy kind \"spike\""},
        {R"({"world": 1, "next": "L", "floors": [[-6, 200]],
             "spawners": [{"from": "below", "x": 5, "wait": [1, 2], "enemies": ["roller", "cube"]}]})",
         "spawners[0].from: expected"},
        {R"({"world": 1, "next": "L", "floors": [[-6, 200]],
             "spawners": [{"from": "left", "x": 5, "wait": [2, 1], "enemies": ["roller", "cube"]}]})",
         "spawners[0].wait: need 0 < least <= most"},
    };
    for (auto& c : cases) {
        OJson scene;
        // Fresh for each case, so a message from an earlier one cannot satisfy the checks below.
        std::string error;
        EXPECT_FALSE(levels::buildLevel(sources(c.level), "Level 3", scene, error)) << c.level;
        EXPECT_NE(error.find("levels/Level 3.json"), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

// Every number of a description has a range; past it the generator would
// build without end, print "null" into a scene, or make a level that cannot work.
TEST(LevelCourse, RefusesNumbersOutsideTheirRangeAndAnUnknownNextLevel) {
    const std::string floors = R"("floors": [[-6, 200]])";
    // Adds a valid world and floor, so a case spells out just the fields it tests. Cases with a
    // fault in the world or the floors write the whole description themselves.
    auto level = [&](const std::string& fields) { return "{\"world\": 1, " + floors + ", " + fields + "}"; };
    std::string manyProps = "0";
    // The first "0" and 2000 more make 2001 entries. The remainder keeps each x between 0 and 149,
    // so the count is at fault and not a position.
    for (int i = 1; i < 2001; ++i)
        manyProps += ", " + std::to_string(i % 150);
    struct Case {
        // Owns its text, because level() returns a temporary string that a plain pointer would
        // outlive.
        std::string level;
        const char* says;
    } cases[] = {
        {level(R"("next": "L", "crates": [[52, 1000000000]])"), ".crates[0]: 1000000000 is outside 1 to 10"},
        {level(R"("next": "L", "crates": [[52, 1.5]])"), ".crates[0]: expected a whole number"},
        {level(R"("next": "L", "time": 1e308)"), ".time: 1e+308 is outside 1 to 600"},
        {level(R"("next": "L", "time": 0)"), ".time: 0 is outside 1 to 600"},
        {level(R"("next": "L", "time": -20)"), ".time: -20 is outside 1 to 600"},
        {level(R"("next": "Level 999")"), ".next: \"Level 999\" is not in the scene list (scenes.json)"},
        {level(R"("next": "L", "goal": 1e12)"), ".goal: 1e+12 is outside -10000 to 10000"},
        {level(R"("next": "L", "rings": [[5, -1e9]])"), ".rings[0]: -1000000000 is outside -10000 to 10000"},
        {level(R"("next": "L", "props": [1e300])"), ".props: 1e+300 is outside"},
        {R"({"world": 1e9, "next": "L", "floors": [[-6, 200]]})", ".world: 1000000000 is outside 1 to 99"},
        {R"({"world": 1, "next": "L", "floors": [{"from": -6, "to": 200, "period": 1e-9, "phase": 7}]})",
         ".floors[0].phase: 7 is outside 0 to 1"},
        {R"({"world": 1, "next": "L", "floors": [{"from": -6, "to": 200, "width": 1e6}]})",
         ".floors[0].width: 1000000 is outside 0 to 100"},
        {level(R"("next": "L", "spawners": [{"from": "above", "x": 5, "height": 1e300, "wait": [1, 2],
                  "enemies": ["roller", "cube"]}])"),
         ".spawners[0].height: 1e+300 is outside"},
        {level(R"("next": "L", "spawners": [{"from": "left", "x": 5, "start": 1e20, "wait": [1, 2],
                  "enemies": ["roller", "cube"]}])"),
         ".spawners[0].start: 1e+20 is outside 0 to 600"},
        // One prop more than a level may hold.
        {level(R"("next": "L", "props": [)" + manyProps + "]"), ".props: 2001 entries, more than 2000"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.level);
        OJson scene;
        std::string error;
        EXPECT_FALSE(levels::buildLevel(sources(c.level), "Level 3", scene, error));
        // The expected text is joined to the file name, so the message must give the exact place
        // of the fault right after it, not just mention it somewhere.
        EXPECT_NE(error.find(std::string("levels/Level 3.json") + c.says), std::string::npos) << error;
    }
    // 600 and 10 are the upper limits named in the refusals above, so both limits are inclusive.
    // At 7 units/s, 600 s cover 4200 units, and the floor reaches 4300 to leave room for the
    // run-out.
    OJson scene;
    std::string error;
    // The ends of the ranges themselves build.
    EXPECT_TRUE(levels::buildLevel(
        sources(
            R"({"world": 1, "next": "Level 4", "time": 600, "floors": [[-6, 4300]], "crates": [[52, 10]]})"),
        "Level 3", scene, error))
        << error;
}

// A description nested past the game's own content limit is refused where it
// goes too deep, before a parser can take the stack.
TEST(LevelSources, NestingPastTheContentLimitIsRefusedWithItsPlace) {
    ebtest::TempDir tmp("levels_deep");
    const auto content = tmp.path();
    std::filesystem::create_directories(content / "levels");
    ASSERT_TRUE(eb::writeFileAtomic(content / "scenes.json", std::string(R"({"scenes": ["Level 4"]})")));
    ASSERT_TRUE(eb::writeFileAtomic(content / "levels" / "frame.json", frame().dump()));
    // An empty table will do, although the level names world 1: reading the sources does not look
    // the world up.
    ASSERT_TRUE(eb::writeFileAtomic(content / "levels" / "worlds.json", std::string("{}")));
    // Taken from the loader, so the cases move along with the game's limit.
    const int limit = eb::ContentLoader::kMaxDepth;
    const struct {
        int depth;
        bool refused;
    } cases[] = {{limit, false}, {limit + 1, true}, {200000, true}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.depth);
        // "]" in a string neither opens nor closes anything.
        const std::string deep =
            "{\"world\": 1,\n \"new\": \"]]\", \"boss\": " + std::string(c.depth - 1, '[') +
            std::string(c.depth - 1, ']') + "}";
        ASSERT_TRUE(eb::writeFileAtomic(content / "levels" / "Level 3.json", deep));
        levels::Sources src;
        std::string error;
        EXPECT_EQ(levels::readSources(content, src, error), !c.refused) << error;
        if (c.refused) {
            EXPECT_EQ(error, (content / "levels" / "Level 3.json").string() + ": line 2, column " +
                                 std::to_string(22 + limit) + ": nests more than " + std::to_string(limit) +
                                 " deep");
        }
    }
}

TEST(LevelCourse, FormatsShortValuesOnOneLine) {
    OJson j = OJson::parse(R"({"a": [1, 2, 3], "b": {"c": "d"}})");
    EXPECT_EQ(levels::formatJson(j), "{\"a\": [1, 2, 3], \"b\": {\"c\": \"d\"}}\n");
    // The whole value takes 33 characters on one line, more than 20, so the outer object is broken
    // up. Its members fit, so the inner array and object stay on one line each.
    EXPECT_EQ(levels::formatJson(j, 20), "{\n  \"a\": [1, 2, 3],\n  \"b\": {\"c\": \"d\"}\n}\n");
}
