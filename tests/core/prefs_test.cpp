#include "platform/core/files.hpp"
#include "platform/core/log.hpp"
#include "platform/core/prefs.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

class PrefsTest : public ::testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() / ("eb_prefs_" + std::to_string(::getpid()));
    fs::path file = dir / "prefs.json";
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
        eb::log::setLevel(eb::LogLevel::Off);
        eb::log::startCapture();
    }
    void TearDown() override {
        eb::log::stopCapture();
        fs::remove_all(dir);
    }
};

TEST_F(PrefsTest, RoundTripKeepsTypes) {
    {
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

TEST_F(PrefsTest, CorruptFileIsSetAsideNotOverwritten) {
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

#include "platform/core/device.hpp"

TEST(Device, OnlyWebLinksAreOpened) {
    eb::log::setLevel(eb::LogLevel::Off);
    eb::Device d;
    int opened = 0;
    d.linkHandler = [&](const std::string&) { return ++opened > 0; };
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
