// Reading VAST responses: what an ad needs, and documents that are not ads.
#include "platform/services/vast.hpp"
#include "tests/support/vast_samples.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace eb::services;

// Feeds short VAST documents to vast::parse and checks the Response it fills: its version, its ads
// and its error addresses. Parsed or hand-built ads then go to chooseMedia for a media file and to
// playOrder for the order of showing, while tracker addresses go through expandMacros as a
// separate step. parse returns whether the document was usable and puts the reason for a refusal
// in the error string. The tests share no state, and each asserts that parsing succeeded before it
// looks at an ad.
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
    // The macro is still in brackets here: parsing stores the address as written, and expandMacros
    // fills it in later.
    EXPECT_EQ(ad.trackers.impressions,
              std::vector<std::string>{"http://ads.test/track/impression?cb=[CACHEBUSTING]"});
    EXPECT_EQ(ad.trackers.of("midpoint"), std::vector<std::string>{"http://ads.test/track/midpoint"});
    ASSERT_EQ(ad.mediaFiles.size(), 3u);
    // Streaming is not played; of the two videos the screen-sized one wins.
    const vast::MediaFile* m = vast::chooseMedia(ad, 1920, 1080);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->url, "http://ads.test/media/ad.webm");
    // The same ad gives a different file for a smaller screen, so the size passed in decides
    // between the two playable videos.
    EXPECT_EQ(vast::chooseMedia(ad, 640, 360)->url, "http://ads.test/media/ad.mp4");
    EXPECT_EQ(ad.clickThrough, "https://emberball.example/store");
    EXPECT_EQ(ad.trackers.clicks, std::vector<std::string>{"http://ads.test/track/click?at=[ADPLAYHEAD]"});
    ASSERT_EQ(ad.trackers.events.back().event, "closeLinear");
    auto progress = std::find_if(ad.trackers.events.begin(), ad.trackers.events.end(),
                                 [](auto& e) { return e.event == "progress"; });
    // find_if returns end() when no entry matches, so this has to stop the test before the
    // iterator is dereferenced.
    ASSERT_NE(progress, ad.trackers.events.end());
    EXPECT_EQ(progress->offsetSeconds, 1.0);
}

TEST(Vast, OnlyProgressiveVideoIsLinearMediaNeverAPicture) {
    vast::Ad ad;
    // Three of the four entries fail for one reason each: a picture type, an unsupported video
    // type, and streaming delivery. The webm wins although it is the smallest and the request is
    // 1280x720, because size matters just among files that can be played.
    ad.mediaFiles = {{"http://a/x.png", "image/png", "progressive", 1280, 720},
                     {"http://a/x.webm", "video/webm", "progressive", 640, 360},
                     {"http://a/x.flv", "video/x-flv", "progressive", 1280, 720},
                     {"http://a/x.mp4", "video/mp4", "streaming", 1280, 720}};
    EXPECT_EQ(vast::chooseMedia(ad, 1280, 720)->url, "http://a/x.webm");
    // Index 1 is the webm. Without it nothing playable is left, and chooseMedia answers null
    // instead of falling back to a poor match, so callers must check the pointer.
    ad.mediaFiles.erase(ad.mediaFiles.begin() + 1);
    EXPECT_EQ(vast::chooseMedia(ad, 1280, 720), nullptr) << "pictures are for the game's own ads";
}

TEST(Vast, APodPlaysInSequenceAndStandaloneAdsStandIn) {
    auto ad = [](const char* id, const char* sequence) {
        // An empty sequence leaves the attribute out altogether, which is what makes an ad
        // standalone. For example, ad("p3", "3") gives an Ad element with id p3 and sequence 3,
        // while ad("s1", "") carries just its id.
        std::string seq = *sequence ? std::string(" sequence=\"") + sequence + "\"" : "";
        return std::string("<Ad id=\"") + id + "\"" + seq + "><InLine><Creatives/></InLine></Ad>";
    };
    vast::Response r;
    std::string error;
    ASSERT_TRUE(vast::parse("<VAST version=\"4.1\">" + ad("s1", "") + ad("p3", "3") + ad("p1", "1") +
                                ad("s2", "") + ad("p2", "2") + "</VAST>",
                            r, error))
        << error;
    // The result holds pointers to ads, not copies, so the response has to stay alive and
    // unchanged while the order is in use.
    vast::PlayOrder order = vast::playOrder(r);
    auto ids = [](const std::vector<const vast::Ad*>& ads) {
        std::vector<std::string> out;
        for (auto* a : ads)
            out.push_back(a->id);
        return out;
    };
    // The pod arrives as 3, 1, 2 with standalone ads in between and comes out sorted by sequence.
    // Standalone ads are kept apart, in document order.
    EXPECT_EQ(ids(order.pod), (std::vector<std::string>{"p1", "p2", "p3"}));
    EXPECT_EQ(ids(order.buffet), (std::vector<std::string>{"s1", "s2"}));
}

TEST(Vast, MacrosAreFilledAndUnknownOnesSentBlank) {
    vast::MacroValues v;
    v.errorCode = 405;
    // The cache buster is padded with zeros to eight digits, so 1234 is sent as 00001234.
    v.cacheBuster = 1234u;
    v.timestamp = "2027-01-02T10:00:00Z";
    // 3723.25 seconds is 3600 + 120 + 3.25, written 01:02:03.250. Its colons are then
    // percent-encoded as %3A, like reserved characters in the other values.
    v.playhead = 3723.25;
    v.assetUri = "https://cdn.test/a b.mp4";
    v.gdprConsent = "";
    v.limitAdTracking = true;
    struct Case {
        const char* url;
        const char* expanded;
    };
    // A bracketed name of capitals, digits and underscores counts as a macro, and an unknown one
    // becomes empty. Other brackets must survive: blanking [::1] would destroy the host of an IPv6
    // address, and a bracket that is never closed is plain text.
    const Case cases[] = {
        {"http://e/?c=[ERRORCODE]", "http://e/?c=405"},
        {"http://e/?r=[CACHEBUSTING]", "http://e/?r=00001234"},
        {"http://e/?t=[TIMESTAMP]", "http://e/?t=2027-01-02T10%3A00%3A00Z"},
        {"http://e/?p=[ADPLAYHEAD]", "http://e/?p=01%3A02%3A03.250"},
        {"http://e/?a=[ASSETURI]", "http://e/?a=https%3A%2F%2Fcdn.test%2Fa%20b.mp4"},
        {"http://e/?g=[GDPRCONSENT]&l=[LIMITADTRACKING]", "http://e/?g=&l=1"},
        {"http://e/?x=[PLAYERSTATE]&y=[SOMETHING_ELSE2]", "http://e/?x=&y="},
        {"http://[::1]:80/?q=[not a macro]", "http://[::1]:80/?q=[not a macro]"},
        {"http://e/?open=[ERRORCODE", "http://e/?open=[ERRORCODE"},
    };
    for (auto& c : cases)
        EXPECT_EQ(vast::expandMacros(c.url, v), c.expanded) << c.url;
    // Values that are not set leave their parameter empty: an error code of 0 and a missing
    // playhead both do. A false limitAdTracking is still a value and is sent as 0.
    v.errorCode = 0;
    v.playhead.reset();
    v.limitAdTracking = false;
    v.gdprConsent = "CPc";
    EXPECT_EQ(
        vast::expandMacros("http://e/?c=[ERRORCODE]&p=[ADPLAYHEAD]&g=[GDPRCONSENT]&l=[LIMITADTRACKING]", v),
        "http://e/?c=&p=&g=CPc&l=0");
}

TEST(Vast, WrapperAndVersionTwoNoAdResponse) {
    vast::Response r;
    std::string error;
    ASSERT_TRUE(vast::parse(ebtest::wrapperVast("http://next.test/vast", "http://w.test"), r, error));
    ASSERT_EQ(r.ads.size(), 1u);
    EXPECT_EQ(r.ads[0].kind, vast::Ad::Kind::Wrapper);
    EXPECT_EQ(r.ads[0].adTagUri, "http://next.test/vast");
    EXPECT_EQ(r.ads[0].trackers.of("start"), std::vector<std::string>{"http://w.test/track/wrapper-start"});

    // The response still holds the wrapper from the first parse, so the empty ad list below also
    // shows that old content is replaced. A document without ads is a success, and its error
    // address is kept for reporting. In the run of three closing brackets the first ends the macro
    // and the other two belong to the CDATA end.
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
    // A percentage is taken of the ad's duration: 50% of the sample's 2 seconds is 1.0. Values
    // above 100% and minutes above 59 are rejected, not clamped.
    const Case cases[] = {{"00:00:05", 5.0},     {"00:00:01.500", 1.5},  {"50%", 1.0},
                          {"abc", std::nullopt}, {"101%", std::nullopt}, {"00:61:00", std::nullopt},
                          {"", std::nullopt}};
    for (auto& c : cases) {
        vast::Response r;
        std::string error;
        // A bad skip offset costs the ad its skip offset, not the whole document, so parsing has
        // to succeed for each row.
        ASSERT_TRUE(vast::parse(ebtest::inlineVast("http://a", c.skip), r, error));
        EXPECT_EQ(r.ads[0].skipOffset, c.seconds) << c.skip;
    }
    EXPECT_EQ(vast::parseTime("01:02:03.25"), 3723.25);
    EXPECT_EQ(vast::parseTime("-1:00:00"), std::nullopt);
}

TEST(Vast, DocumentsThatAreNotAdsAreRefused) {
    // The last five versions are ones a lenient number reader such as strtod would accept in whole
    // or in part, so the version has to be matched as plain digits, a point and digits.
    const char* bad[] = {
        "",
        "not xml at all",
        "<VAST version=\"4.2\"><Ad>",                // cut short
        "<html><body>502 Bad Gateway</body></html>", // an error page
        "<VAST version=\"1.0\"></VAST>",             // too old
        "<VAST version=\"9\"></VAST>",               // unknown
        "<VAST></VAST>",                             // no version
        "<VAST version=\"nan\"></VAST>",
        "<VAST version=\"2.0garbage\"></VAST>",
        "<VAST version=\"4e0\"></VAST>",
        "<VAST version=\"3.\"></VAST>",
        "<VAST version=\"+3.0\"></VAST>",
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
    // If the entity were expanded, its text would add an Ad element and the list would not be
    // empty.
    ASSERT_TRUE(vast::parse(
        "<!DOCTYPE x [<!ENTITY a \"<Ad><InLine/></Ad>\">]><VAST version=\"3.0\">&a;</VAST>", r, error));
    EXPECT_TRUE(r.ads.empty());
}

TEST(Vast, OnlyWebAddressesAreKeptAndMacrosExpand) {
    // An address with another scheme is dropped on its own: the ad stays, and its one http
    // impression is kept. Losing the sole media file likewise leaves an ad with an empty list, not
    // a failed parse.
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
}
