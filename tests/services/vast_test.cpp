// Reading VAST responses: what an ad needs, and documents that are not ads.
#include "platform/services/vast.hpp"
#include "tests/support/vast_samples.hpp"

#include <gtest/gtest.h>

using namespace eb::services;

TEST(Vast, InLineLinearAdWithItsTrackersAndMedia) {
    vast::Response r;
    std::string error;
    ASSERT_TRUE(vast::parse(ebtest::inlineVast("http://ads.test"), r, error)) << error;
    EXPECT_EQ(r.version, "4.2");
    ASSERT_EQ(r.ads.size(), 1u);
    const vast::Ad& ad = r.ads[0];
    EXPECT_EQ(ad.kind, vast::Ad::Kind::InLine);
    EXPECT_TRUE(ad.linear);
    EXPECT_DOUBLE_EQ(ad.duration, 2.0);
    ASSERT_TRUE(ad.skipOffset);
    EXPECT_DOUBLE_EQ(*ad.skipOffset, 5.0);
    EXPECT_EQ(ad.trackers.impressions,
              std::vector<std::string>{"http://ads.test/track/impression?cb=[CACHEBUSTING]"});
    EXPECT_EQ(ad.trackers.of("midpoint"), std::vector<std::string>{"http://ads.test/track/midpoint"});
    ASSERT_EQ(ad.mediaFiles.size(), 3u);
    // Streaming is not played; of the two pictures the screen-sized one wins.
    const vast::MediaFile* m = vast::chooseMedia(ad, 1920, 1080);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->url, "http://ads.test/media/ad.jpg");
    EXPECT_EQ(vast::chooseMedia(ad, 640, 360)->url, "http://ads.test/media/ad.png");
}

TEST(Vast, VideoIsPreferredAndUnplayableMediaIsNeverChosen) {
    vast::Ad ad;
    ad.mediaFiles = {{"http://a/x.png", "image/png", "progressive", 1280, 720},
                     {"http://a/x.webm", "video/webm", "progressive", 640, 360},
                     {"http://a/x.flv", "video/x-flv", "progressive", 1280, 720},
                     {"http://a/x.mp4", "video/mp4", "streaming", 1280, 720}};
    EXPECT_EQ(vast::chooseMedia(ad, 1280, 720)->url, "http://a/x.webm");
    ad.mediaFiles.erase(ad.mediaFiles.begin(), ad.mediaFiles.begin() + 2);
    EXPECT_EQ(vast::chooseMedia(ad, 1280, 720), nullptr);
}

TEST(Vast, WrapperAndVersionTwoNoAdResponse) {
    vast::Response r;
    std::string error;
    ASSERT_TRUE(vast::parse(ebtest::wrapperVast("http://next.test/vast", "http://w.test"), r, error));
    ASSERT_EQ(r.ads.size(), 1u);
    EXPECT_EQ(r.ads[0].kind, vast::Ad::Kind::Wrapper);
    EXPECT_EQ(r.ads[0].adTagUri, "http://next.test/vast");
    EXPECT_EQ(r.ads[0].trackers.of("start"), std::vector<std::string>{"http://w.test/track/wrapper-start"});

    ASSERT_TRUE(vast::parse(
        R"(<VAST version="2.0"><Error><![CDATA[http://e.test/?c=[ERRORCODE]]]></Error></VAST>)", r, error));
    EXPECT_TRUE(r.ads.empty());
    EXPECT_EQ(r.errors, std::vector<std::string>{"http://e.test/?c=[ERRORCODE]"});
}

TEST(Vast, SkipOffsetsAndTimes) {
    struct Case {
        const char* skip;
        std::optional<double> seconds;
    };
    const Case cases[] = {{"00:00:05", 5.0},     {"00:00:01.500", 1.5},  {"50%", 1.0},
                          {"abc", std::nullopt}, {"101%", std::nullopt}, {"00:61:00", std::nullopt},
                          {"", std::nullopt}};
    for (auto& c : cases) {
        vast::Response r;
        std::string error;
        ASSERT_TRUE(vast::parse(ebtest::inlineVast("http://a", c.skip), r, error));
        EXPECT_EQ(r.ads[0].skipOffset, c.seconds) << c.skip;
    }
    EXPECT_EQ(vast::parseTime("01:02:03.25"), 3723.25);
    EXPECT_EQ(vast::parseTime("-1:00:00"), std::nullopt);
}

TEST(Vast, DocumentsThatAreNotAdsAreRefused) {
    const char* bad[] = {
        "",
        "not xml at all",
        "<VAST version=\"4.2\"><Ad>",                // cut short
        "<html><body>502 Bad Gateway</body></html>", // an error page
        "<VAST version=\"1.0\"></VAST>",             // too old
        "<VAST version=\"9\"></VAST>",               // unknown
        "<VAST></VAST>",                             // no version
    };
    for (const char* xml : bad) {
        vast::Response r;
        std::string error;
        EXPECT_FALSE(vast::parse(xml, r, error)) << xml;
        EXPECT_FALSE(error.empty());
    }
    // Entities declared in a DOCTYPE are never expanded.
    vast::Response r;
    std::string error;
    ASSERT_TRUE(vast::parse(
        "<!DOCTYPE x [<!ENTITY a \"<Ad><InLine/></Ad>\">]><VAST version=\"3.0\">&a;</VAST>", r, error));
    EXPECT_TRUE(r.ads.empty());
}

TEST(Vast, OnlyWebAddressesAreKeptAndMacrosExpand) {
    std::string xml = R"(<VAST version="3.0"><Ad><InLine><Impression>file:///etc/passwd</Impression>
      <Impression>javascript:alert(1)</Impression><Impression>http://ok.test/i</Impression>
      <Creatives><Creative><Linear><Duration>00:00:03</Duration><MediaFiles>
      <MediaFile type="image/png" delivery="progressive">ftp://x/y.png</MediaFile></MediaFiles></Linear></Creative></Creatives>
      </InLine></Ad></VAST>)";
    vast::Response r;
    std::string error;
    ASSERT_TRUE(vast::parse(xml, r, error));
    EXPECT_EQ(r.ads[0].trackers.impressions, std::vector<std::string>{"http://ok.test/i"});
    EXPECT_TRUE(r.ads[0].mediaFiles.empty());
    EXPECT_EQ(
        vast::expandMacros("http://e/?c=[ERRORCODE]&r=[CACHEBUSTING]&t=[TIMESTAMP]", 405, 123456789u, "T"),
        "http://e/?c=405&r=23456789&t=T");
}
