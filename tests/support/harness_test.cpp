// The test support itself: what the other tests lean on.
#include "tests/support/harness.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>
#include <stdexcept>

namespace ebtest {
namespace {

namespace fs = std::filesystem;
using eb::Json;

TEST(TestSupport, TempDirsAreFreshSeparateAndGoAway) {
    fs::path kept;
    {
        // Both folders get the same label and the same process id, so the names can differ only by
        // the counter in TempDir.
        TempDir a("support"), b("support");
        EXPECT_NE(a.path(), b.path());
        EXPECT_TRUE(fs::is_directory(a.path()));
        EXPECT_TRUE(fs::is_empty(a.path()));
        // Nested folders make the check after the block meaningful: removal has to be recursive.
        // The path is copied out first, because a no longer exists there.
        fs::create_directories(a / "deep" / "down");
        kept = a.path();
    }
    EXPECT_FALSE(fs::exists(kept));
}

TEST(TestSupport, LookupsSeeInactiveObjectsAndPaths) {
    Harness h;
    // An inactive child under an active root is the case where find and findAny have to disagree.
    Json child = {{"name", "Child"}, {"active", false}, {"components", Json::array()}};
    ASSERT_TRUE(h.load({{"objects",
                         {{{"name", "Root"}, {"components", Json::array()}, {"children", {child}}},
                          {{"name", "Twin"}, {"components", Json::array()}},
                          {{"name", "Twin"}, {"active", false}, {"components", Json::array()}}}}}))
        << h.logText();
    EXPECT_EQ(h.find("Child"), nullptr) << "find sees active objects only";
    ASSERT_NE(h.findAny("Child"), nullptr);
    EXPECT_EQ(h.findPath("/Root/Child"), h.findAny("Child"));
    EXPECT_EQ(h.findPath("Root/Child"), h.findAny("Child"));
    EXPECT_EQ(h.findPath("/Root/Nobody"), nullptr);
    // One Twin is active and one is not, so a count of 2 shows that neither the flag nor the
    // shared name hides an object.
    EXPECT_EQ(h.findAll("Twin").size(), 2u);
    // Lookups that came back null above must not count as errors.
    EXPECT_EQ(h.errors(), "");
}

TEST(TestSupport, AGivenContentFolderIsReadNeverWritten) {
    Harness h(ContentFolder::game());
    EXPECT_FALSE(h.engine().sceneList().empty());
    EXPECT_THROW(h.writeScene("Level 1", Json{{"objects", Json::array()}}), std::logic_error);
    EXPECT_THROW(h.load(Json{{"objects", Json::array()}}), std::logic_error);
    EXPECT_THROW(h.writeTemplate("Coin", Json::object()), std::logic_error);
    // The refused calls must also leave no scene file behind in the real content folder.
    EXPECT_FALSE(fs::exists(gameContentDir() / "scenes" / "Test.json"));
    EXPECT_TRUE(h.loadNamed("Level 1")) << h.errors();
    EXPECT_NE(h.dataDir(), gameContentDir());
}

} // namespace
} // namespace ebtest
