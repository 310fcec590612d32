/*
 * Checks how eb::Prefs keeps typed values in a file and what it does with a file it cannot take as
 * it stands; one separate test checks which links eb::Device hands to its handler. The preference
 * cases set values, call flush() and then look at the file, its inode, or a second Prefs opened on
 * the same path. Cases about bad or mismatched content write the file before open(), which reads
 * it and sets it aside. Log lines are captured throughout, so that warnings and errors can be
 * counted.
 */
#include "platform/core/files.hpp"
#include "platform/core/log.hpp"
#include "platform/core/prefs.hpp"
#include "tests/support/small_disk.hpp"
#include "tests/support/temp_dir.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
// Each atomic write makes a new file: a new inode says the file was written.
ino_t inodeOf(const fs::path& p) {
    struct stat st {};
    // The replacement exists beside the old file before taking its name, so a single write cannot
    // give the same number again. A failed stat, as for a missing file, gives 0.
    return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}
} // namespace

class PrefsTest : public ::testing::Test {
protected:
    // Members are initialised in this order, and dir refers into tmp while file is built from dir:
    // tmp must stay first.
    ebtest::TempDir tmp{"prefs"};
    const fs::path& dir = tmp.path();
    fs::path file = dir / "prefs.json";
    void SetUp() override {
        // Level Off does not keep lines from the capture: cases below still count warnings and
        // errors in it.
        eb::log::setLevel(eb::LogLevel::Off);
        eb::log::startCapture();
    }
    void TearDown() override { eb::log::stopCapture(); }
};

TEST_F(PrefsTest, RoundTripKeepsTypes) {
    {
        // The inner block ends this Prefs before the next one opens, so the values read below can
        // only come from the file.
        eb::Prefs p;
        p.open(file);
        EXPECT_FALSE(p.hasKey("GemScore"));
        EXPECT_EQ(p.getInt("GemScore"), 0);
        EXPECT_EQ(p.getFloat("MusicVolume", 0.5f), 0.5f);
        p.setInt("GemScore", 12);
        p.setFloat("MusicVolume", -80.0f);
        p.setString("CurrentLevel", "Level 2");
        ASSERT_TRUE(p.flush());
    }
    eb::Prefs p;
    p.open(file);
    EXPECT_EQ(p.getInt("GemScore"), 12);
    EXPECT_EQ(p.getFloat("MusicVolume", 0), -80.0f);
    EXPECT_EQ(p.getString("CurrentLevel"), "Level 2");
    // Another type reads as the default.
    EXPECT_EQ(p.getInt("CurrentLevel", 7), 7);
    // Sorted by key, not by the order of setting: GemScore was set first but CurrentLevel leads.
    EXPECT_EQ(p.dump(), "CurrentLevel (string) = Level 2\nGemScore (int) = 12\nMusicVolume (float) = -80\n");
}

TEST_F(PrefsTest, SameValueWritesDoNotDirty) {
    eb::Prefs p;
    p.open(file);
    p.setInt("HighScore", 3);
    ASSERT_TRUE(p.flush());
    p.setInt("HighScore", 3);
    EXPECT_FALSE(p.dirty());
}

// A synced write costs a scene load its time: none is made when the file
// already holds the values, and no change is lost by skipping one.
TEST_F(PrefsTest, WritesOnlyWhatTheFileDoesNotHoldYet) {
    eb::Prefs p;
    p.open(file);
    p.setInt("Level", 3);
    ASSERT_TRUE(p.flush());
    const auto first = inodeOf(file);
    p.setInt("Level", 4);
    p.setInt("Level", 3);
    // dirty() only says that some set changed a value: 3 to 4 and back to 3 leaves it true.
    // flush() then finds the file already holding 3, skips the write and still clears the flag.
    EXPECT_TRUE(p.dirty());
    ASSERT_TRUE(p.flush());
    EXPECT_FALSE(p.dirty());
    EXPECT_EQ(inodeOf(file), first) << "changed and changed back: not written again";

    eb::Prefs reopened;
    reopened.open(file);
    reopened.setInt("Level", 7);
    reopened.setInt("Level", 3);
    ASSERT_TRUE(reopened.flush());
    EXPECT_EQ(inodeOf(file), first) << "what was read counts as written";
    reopened.setInt("Level", 5);
    ASSERT_TRUE(reopened.flush());
    EXPECT_NE(inodeOf(file), first);
    eb::Prefs last;
    last.open(file);
    EXPECT_EQ(last.getInt("Level"), 5);
}

TEST_F(PrefsTest, CorruptFileIsSetAsideNotOverwritten) {
    // This parses as JSON but is refused for its content: it has no "format", and "lots" is no
    // int.
    eb::writeFileAtomic(file, std::string("{\"values\": {\"GemScore\": {\"int\": \"lots\"}}}"));
    eb::Prefs p;
    p.open(file);
    EXPECT_FALSE(p.hasKey("GemScore"));
    EXPECT_FALSE(fs::exists(file));
    ASSERT_TRUE(fs::exists(dir / "prefs.json.corrupt"));
    EXPECT_EQ(eb::readFile(dir / "prefs.json.corrupt").value().substr(0, 10), "{\"values\":");
    ASSERT_FALSE(eb::log::captured().empty());
    EXPECT_EQ(eb::log::captured().back().level, eb::LogLevel::Warning);
    p.setInt("GemScore", 1);
    ASSERT_TRUE(p.flush());
    EXPECT_TRUE(fs::exists(dir / "prefs.json.corrupt")); // still kept
}

// One bad value sets the whole file aside, so the good GemScore of 5 is not taken either. In the
// last two rows 2e41 is beyond the largest float, about 3.4e38, and 4294967296 is 2 to the 32nd,
// beyond the largest int, 2147483647.
TEST_F(PrefsTest, UnknownOrNewerFormatsAreSetAsideNotDowngraded) {
    struct Case {
        const char* text;
        const char* asideName;
    } cases[] = {
        {R"({"format": 2, "values": {"GemScore": {"int": 5}}})", "prefs.json.newer"},
        {R"({"format": "x", "values": {"GemScore": {"int": 5}}})", "prefs.json.corrupt"},
        {R"({"values": {"GemScore": {"int": 5}}})", "prefs.json.corrupt"},
        // Values their type cannot hold would change, or turn into an unwritable infinity, on the next save.
        {R"({"format": 1, "values": {"GemScore": {"int": 5}, "MusicVolume": {"float": 2e41}}})",
         "prefs.json.corrupt"},
        {R"({"format": 1, "values": {"GemScore": {"int": 5}, "HighScore": {"int": 4294967296}}})",
         "prefs.json.corrupt"},
    };
    for (auto& c : cases) {
        // Empties the folder each round, so a copy set aside by the row before cannot pass for
        // this one's.
        fs::remove_all(dir);
        fs::create_directories(dir);
        eb::writeFileAtomic(file, std::string(c.text));
        eb::Prefs p;
        p.open(file);
        EXPECT_FALSE(p.hasKey("GemScore")) << c.text;
        EXPECT_EQ(eb::readFile(dir / c.asideName).value_or(""), c.text);
        p.setInt("GemScore", 1);
        ASSERT_TRUE(p.flush());
        EXPECT_EQ(eb::readFile(dir / c.asideName).value_or(""), c.text); // never rewritten
    }
}

TEST_F(PrefsTest, KnownKeyOfAnotherTypeIsConvertedOrDroppedWithACopyKept) {
    const std::string original = R"({"format": 1, "values": {"GemScore": {"float": 12.0},
        "HighScore": {"float": 2.5}, "MusicVolume": {"int": -20}, "CurrentLevel": {"int": 3}}})";
    eb::writeFileAtomic(file, original);
    eb::Prefs p;
    p.expectType("GemScore", eb::Prefs::Type::Int);
    p.expectType("HighScore", eb::Prefs::Type::Int);
    p.expectType("MusicVolume", eb::Prefs::Type::Float);
    p.expectType("CurrentLevel", eb::Prefs::Type::String);
    p.open(file);
    // The default of -1 would show a dropped key: 12.0 is whole and becomes the int 12, as the int
    // -20 becomes a float below.
    EXPECT_EQ(p.getInt("GemScore", -1), 12);
    EXPECT_EQ(p.getFloat("MusicVolume", 0), -20.0f);
    EXPECT_FALSE(p.hasKey("HighScore"));    // 2.5 is no int
    EXPECT_FALSE(p.hasKey("CurrentLevel")); // 3 is no scene name
    EXPECT_EQ(eb::readFile(dir / "prefs.json.types").value_or(""), original);
    int warnings = 0;
    for (auto& line : eb::log::captured())
        warnings += line.level == eb::LogLevel::Warning;
    EXPECT_EQ(warnings, 4);
}

TEST_F(PrefsTest, FailingWritesAreLoggedOnceAndRetriedWithBackOff) {
    ebtest::SmallDisk disk(dir);
    if (!disk.ok()) GTEST_SKIP() << disk.why();
    eb::Prefs p;
    p.open(file);
    disk.fill();
    p.setInt("GemScore", 3);
    // An age limit of zero makes the change count as stale on each of the 50 calls, yet a single
    // error may be logged.
    for (int i = 0; i < 50; ++i)
        p.flushIfStale(std::chrono::seconds(0));
    EXPECT_FALSE(p.flush());
    EXPECT_TRUE(p.failing());
    int errors = 0;
    for (auto& line : eb::log::captured())
        errors += line.level == eb::LogLevel::Error;
    EXPECT_EQ(errors, 1);
    disk.free();
    EXPECT_TRUE(p.flush());
    EXPECT_FALSE(p.failing());
    EXPECT_TRUE(eb::log::contains("Preferences saved again to " + file.string()));
    eb::Prefs back;
    back.open(file);
    EXPECT_EQ(back.getInt("GemScore"), 3);
}

#include "platform/core/device.hpp"

TEST(Device, OnlyWebLinksAreOpened) {
    eb::log::setLevel(eb::LogLevel::Off);
    eb::Device d;
    int opened = 0;
    d.linkHandler = [&](const std::string&) { return ++opened > 0; };
    // The scheme matches in either case, but a host must follow it: a port or a query alone is not
    // enough. Spaces and quotes are refused too. Of the 11 rows 2 reach the handler and 9 do not.
    struct Case {
        const char* url;
        bool ok;
    } cases[] = {{"https://example.org/page", true},
                 {"HTTP://example.org", true},
                 {"file:///etc/passwd", false},
                 {"javascript:alert(1)", false},
                 {"https:///nohost", false},
                 {"https://a.org/x y", false},
                 {"", false},
                 {"mailto:someone@x.org", false},
                 {"https://:80", false},
                 {"https://?x", false},
                 {"https://a.org/\"q", false}};
    for (auto& c : cases)
        EXPECT_EQ(d.openLink(c.url), c.ok) << c.url;
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(d.linksOpened.size(), 2u);
    EXPECT_EQ(d.linksRefused.size(), 9u);
}
