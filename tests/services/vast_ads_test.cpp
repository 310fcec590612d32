// The real ad service against an ad server inside the test binary: a lost
// level continued through a finished rewarded ad, the trackers in order, a
// skip, house ads when there is no fill, and answers that must not hurt.
#include "game/core/GameManager.hpp"
#include "game/hazards/DestroyByContact.hpp"
#include "platform/core/files.hpp"
#include "platform/scene/present_system.hpp"
#include "platform/services/ad_frame.hpp"
#include "platform/services/analytics.hpp"
#include "platform/services/vast_ads.hpp"
#include "platform/ui/ad_overlay.hpp"
#include "tests/game/core/fixtures.hpp"
#include "tests/services/local_server.hpp"
#include "tests/services/vast_samples.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

using eb::Json;
using namespace eb::services;
using namespace std::chrono_literals;

namespace {

// A file that cannot be read gives an empty string, which SetUp checks for in the case of the
// picture.
std::string fileBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Joins a game whose frames the test turns by hand with a local server that plays ad server, media
// host and tracker host at once. The handlers run on other threads than the test, so they take the
// mutex before they touch the hits, the routes, the answer or the media.
class VastAdsTest : public ebtest::LocalServerTest {
protected:
    void SetUp() override {
        png = fileBytes(std::filesystem::path(EB_SOURCE_DIR) / "content/Sprites/UI/gem.png");
        ASSERT_FALSE(png.empty());
        h.writeFile("ads/house.png", png);
        auto& s = local.server();
        s.Get(R"(/vast/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            // Keeps the placement and the player id, as in "/vast/rewardedVideo?player 7". record
            // takes the mutex itself, so it has to come before the lock below: a std::mutex cannot
            // be locked twice by one thread.
            record(req.path + "?" + req.get_param_value("u"));
            std::lock_guard lock(mutex);
            res.set_content(answer, "application/xml");
        });
        s.Get(R"(/next/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            record(req.path);
            std::lock_guard lock(mutex);
            // A name without a route gives an empty answer, because operator[] adds an empty entry
            // for it.
            res.set_content(routes[req.matches[1]], "application/xml");
        });
        s.Get(R"(/media/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            record(req.path);
            std::lock_guard lock(mutex);
            res.set_content(media, "video/mp4");
        });
        s.Get(R"(/track/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            std::string hit = req.path;
            // An error code goes behind "=" and the play head behind "?at=", so
            // /track/nofill?code=303 is kept as "/track/nofill=303".
            if (req.has_param("code")) hit.append(1, '=').append(req.get_param_value("code"));
            if (req.has_param("at")) hit.append("?at=").append(req.get_param_value("at"));
            record(hit);
            res.status = 204;
        });
        s.Get("/error500", [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
        s.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(1500ms);
            res.set_content("<VAST version=\"4.0\"/>", "application/xml");
        });
        s.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("file:///etc/passwd");
        });
        local.start();
        base = local.url(""); // no trailing slash
        // The sample holds addresses on this server, so it can be built only once `base` is known.
        // This one may be skipped after one second and says that it lasts two.
        answer = ebtest::inlineVast(base, "00:00:01", "00:00:02");
        mp4 = fileBytes(std::filesystem::path(EB_SOURCE_DIR) / "tests/services/data/ad.mp4");
        media = mp4;
        // The recorded events are not part of the fixture. Those of an earlier case would spoil a
        // comparison of the whole list.
        eb::services::clearRecordedAnalytics();
    }
    void TearDown() override {
        // The ad service goes first, while the server that it talks to is still there.
        installAds(nullptr);
        LocalServerTest::TearDown();
    }

    // The timeout is the game's own: a loaded test machine must not turn a
    // slow answer into no fill. Only the case that never answers sets a short one.
    VastAds* install(const std::string& server, std::chrono::milliseconds timeout = 5000ms,
                     const std::function<void(VastAdsConfig&)>& tweak = {}) {
        VastAdsConfig c;
        c.serverTemplate = server;
        c.contentDir = h.contentDir();
        // One second long; -1 means that it never allows a skip.
        c.houseAds = {{"ads/house.png", 1.0f, -1}};
        c.houseLoadDelay = 0.1f;
        c.requestTimeout = timeout;
        c.trackerRetryDelay = 5ms;
        // Runs after the defaults are set, so a case can replace any of them.
        if (tweak) tweak(c);
        auto ads = std::make_unique<VastAds>(std::move(c));
        // The pointer is only borrowed, as installAds takes ownership. One from an earlier install
        // must not be used after the next.
        VastAds* raw = ads.get();
        installAds(std::move(ads));
        return raw;
    }
    // The service fills in the names in braces. The server's route looks at the placement in the
    // path and at `u`.
    std::string vastUrl() { return base + "/vast/{placement}?g={gameId}&u={playerId}&t={testMode}"; }

    void record(const std::string& what) {
        std::lock_guard lock(mutex);
        hits.push_back(what);
    }
    std::vector<std::string> trackerHits() {
        std::lock_guard lock(mutex);
        std::vector<std::string> out;
        for (auto& hit : hits)
            if (hit.rfind("/track/", 0) == 0) out.push_back(hit.substr(7));
        return out;
    }
    bool heard(const std::string& tracker) {
        // Works on a copy, so the lock is not held here. The whole entry has to match, code
        // included, as in "nofill=303".
        auto t = trackerHits();
        return std::find(t.begin(), t.end(), tracker) != t.end();
    }

    // One turn of the game's frame loop.
    void turn(eb::Vec2 press = {-1, -1}, bool back = false) {
        // 27 is the Escape key.
        if (back) h.engine().input().keysPressed.push_back(27);
        // A negative x means no press, which is the default.
        if (press.x >= 0) {
            h.engine().input().pointerPressed = true;
            h.engine().input().pointer = press;
        }
        // While an ad shows, presentAdFrame takes the turn and the engine's own frame is left out,
        // so the game stands still. A turn counts as 1/60 s for the game or the ad, however long
        // it really takes.
        if (!presentAdFrame(h.engine(), 1.0f / 60.0f)) h.engine().frame(1.0f / 60.0f);
    }
    // Turns until `done` holds; workers and the server run meanwhile.
    template <class F> bool until(F done, std::chrono::seconds limit = 10s) {
        // The limit is real time, unlike the fixed steps of turn(). The condition is tested before
        // the first turn, so one that already holds costs no frame.
        auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            turn();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    // The creative the overlay draws now, if any.
    static eb::Picture drawnPicture(const VastAds& ads) {
        // Draws into a list of its own, so looking does not move the ad forward. Null means that
        // no image with a picture is in the overlay, as while the creative is still being
        // prepared.
        eb::DrawList list;
        ads.drawOverlay(list, 1280, 720);
        for (auto& e : list.ui)
            if (auto* img = std::get_if<eb::UiImage>(&e); img && img->picture) return img->picture;
        return nullptr;
    }

    ebtest::Harness h;
    std::mutex mutex;
    std::vector<std::string> hits;
    // What /next/ answers, by the name behind it.
    std::map<std::string, std::string> routes;
    // `answer` and `media` are what the server hands out now, and cases change them; `png` and
    // `mp4` keep the bytes of the sample files.
    std::string answer, media, png, mp4, base;
};

Json lostLevel() {
    // The paths name objects made below, so a rename has to be done in both places. The panel
    // starts inactive, as the level is not lost yet.
    Json gm = {{"type", "GameManager"}, {"gameOver", "/GameOverPanel"}, {"CoinCounter", "/CoinCounter"}};
    return fx::scene(
        {fx::object("Services",
                    {{{"type", "ServiceManager"}}, {{"type", "AnalyticService"}}, {{"type", "AdService"}}}),
         fx::object("GM", {gm}), fx::object("CoinCounter", {{{"type", "StarPickup"}, {"BlueBall", "Ball1"}}}),
         fx::object("GameOverPanel", Json::array(), {{"active", false}})});
}

} // namespace

TEST_F(VastAdsTest, ALostLevelContinuesThroughAFinishedRewardedAdWithItsTrackersInOrder) {
    // With both grace settings at 0, the very first game over may bring its advertisement, which
    // the waits below rely on.
    h.engine().settings() = {{"androidGameID", "1234567"},
                             {"adCallbackPlayerId", "player 7"},
                             {"interstitialGraceSeconds", 0},
                             {"interstitialGraceGameOvers", 0}};
    h.writeTemplate("Ball1", {{"name", "Ball1"}, {"tag", "Player"}});
    VastAds* ads = install(vastUrl());
    ASSERT_TRUE(h.load(lostLevel(), "Level 4")) << h.logText();
    auto* gm = h.get<GameManager>("GM");
    ASSERT_TRUE(until([&] { return ads->isReady("rewardedVideo") && ads->isReady("video"); }));
    // Being ready does not tell a server's ad from a house ad, and only the first has the trackers
    // that are checked below.
    ASSERT_FALSE(ads->houseFilled("rewardedVideo")) << h.logText();
    gm->GameOver(); // the game-over advertisement plays first, once its panel is up
    ASSERT_TRUE(until([&] { return ads->presenting(); }));
    // Trackers arrive after the ad has gone. Waiting for "close", the last one, before the hits
    // are cleared keeps late ones out of the second ad's list.
    ASSERT_TRUE(until([&] { return !ads->presenting() && heard("close"); }));
    {
        std::lock_guard lock(mutex);
        hits.clear();
    }

    gm->ShowReviveAd();
    ASSERT_TRUE(until([&] { return ads->presenting(); }));
    // Taken once the ad is up. Both values must be the same when it ends, although many turns lie
    // between.
    std::uint64_t frames = h.engine().time().frameCount;
    double gameTime = h.engine().time().time;
    ASSERT_TRUE(until([&] { return !ads->presenting(); }));
    EXPECT_EQ(h.engine().time().frameCount, frames) << "the game is suspended while the ad shows";
    EXPECT_EQ(h.engine().time().time, gameTime);
    // The result is not delivered in the turn that closes the ad but in the next frame of the
    // game, so the count goes from 0 to 1 with one more turn.
    EXPECT_EQ(h.logCount("The Game is Continiung"), 0);
    turn();
    EXPECT_EQ(h.logCount("The Game is Continiung"), 1);
    EXPECT_FLOAT_EQ(DestroyByContact2::FeverCount, 6.0f);
    std::vector<std::string> names;
    for (auto& e : recordedAnalytics())
        names.push_back(e.name);
    // The list spans the whole run, so it also shows that the game-over advertisement adds no
    // ad_start or ad_complete of its own.
    EXPECT_EQ(names, (std::vector<std::string>{"game_start", "ad_start", "ad_complete"}));

    ASSERT_TRUE(until([&] { return heard("close"); }));
    // In a two-second ad the midpoint and the one-second progress mark fall on the same moment,
    // and the third quartile follows at 1.5 s.
    EXPECT_EQ(trackerHits(),
              (std::vector<std::string>{"impression", "creativeView", "start", "firstQuartile", "midpoint",
                                        "progress-1s", "thirdQuartile", "complete", "close"}));
    // The next one is asked for at once, with the player id set for the show.
    ASSERT_TRUE(until([&] { return ads->isReady("rewardedVideo"); }));
    // Locked only after the last wait, because the handlers need the same mutex to answer.
    std::lock_guard lock(mutex);
    EXPECT_NE(std::find(hits.begin(), hits.end(), "/vast/rewardedVideo?player 7"), hits.end());
}

TEST_F(VastAdsTest, ASkippedAdFiresSkipAndContinuesNothing) {
    VastAds* ads = install(vastUrl());
    ads->initialize("1", false);
    ASSERT_TRUE(until([&] { return ads->isReady("rewardedVideo"); }));
    std::optional<ShowResult> result;
    ads->show(*ads->placementContent("rewardedVideo"), [&](ShowResult r) { result = r; });
    // The button is worked out from the real screen size, so the tap lands on it at any
    // resolution.
    eb::Rect skip = eb::adSkipButton(h.engine().system<eb::PresentSystem>()->screenWidth(),
                                     h.engine().system<eb::PresentSystem>()->screenHeight());
    eb::Vec2 centre{skip.x + skip.w / 2, skip.y + skip.h / 2};
    turn(centre); // too early: the skip offset has not passed
    EXPECT_TRUE(ads->presenting());
    // 60 turns are one second, and the turn of the early tap comes on top, so the skip offset of
    // one second has passed.
    for (int i = 0; i < 60; ++i)
        turn();
    turn(centre);
    EXPECT_FALSE(ads->presenting());
    EXPECT_FALSE(result) << "delivered inside the next frame";
    turn();
    EXPECT_EQ(result, ShowResult::Skipped);
    // "close" comes last, so once it is heard, a missing "complete" is really missing and not just
    // late.
    ASSERT_TRUE(until([&] { return heard("close"); }));
    EXPECT_TRUE(heard("skip"));
    EXPECT_FALSE(heard("complete"));
}

TEST_F(VastAdsTest, NoServerOrNoFillShowsAHouseAdThatFinishesOnlyAtItsEnd) {
    // The first round has no ad server at all, the second has one that answers without an ad. Both
    // must end with the same house ad.
    for (std::string server : {std::string(), vastUrl()}) {
        answer = "<VAST version=\"4.2\"><Error><![CDATA[" + base +
                 "/track/nofill?code=[ERRORCODE]]]></Error></VAST>";
        VastAds* ads = install(server);
        ads->initialize("1", false);
        ASSERT_TRUE(until([&] { return ads->isReady("video"); })) << server;
        EXPECT_TRUE(ads->houseFilled("video"));
        std::optional<ShowResult> result;
        ads->show(*ads->placementContent("video"), [&](ShowResult r) { result = r; });
        ASSERT_TRUE(until([&] { return drawnPicture(*ads) != nullptr; }))
            << "the house ad's picture is drawn";
        // Half a second of the one-second house ad, with a tap and Escape in each turn.
        for (int i = 0; i < 30; ++i)
            turn({1, 1}, true);
        EXPECT_TRUE(ads->presenting()) << "a house ad cannot be tapped away";
        // Held weakly, so that the test does not itself keep the picture alive. That it has
        // expired after the ad then shows that the service let go of it.
        std::weak_ptr<const eb::PictureData> shown = drawnPicture(*ads);
        EXPECT_EQ(shown.lock()->width, 128); // gem.png
        ASSERT_TRUE(until([&] { return result.has_value(); }));
        EXPECT_EQ(*result, ShowResult::Finished);
        turn();
        EXPECT_TRUE(shown.expired()) << "the picture goes with the ad";
    }
    // The service puts its code in place of [ERRORCODE], and the server records it as
    // "nofill=303".
    ASSERT_TRUE(until([&] { return heard("nofill=303"); }));
}

TEST_F(VastAdsTest, AnswersThatAreNotAdsFallBackToHouseAdsAndAreLoggedOnce) {
    std::string png = this->png;
    auto inlineWith = [&](const std::string& mediaType) {
        std::string xml = ebtest::inlineVast(base);
        for (const char* t : {"video/mp4", "video/webm"})
            for (auto at = xml.find(t); at != std::string::npos; at = xml.find(t))
                xml.replace(at, std::strlen(t), mediaType);
        return xml;
    };
    struct Case {
        const char* name;
        std::string body;         // what /vast/ answers
        std::string server;       // or another address
        std::string mediaBytes;   // what /media/ answers
        const char* errorTracker; // heard with its code, when the response names one
        double minAdSeconds = 1;
    };
    // Cases with a server of their own leave the body empty, as /vast/ is not asked then. Two
    // cases name an error address: a creative that cannot be decoded reports 405, and a response
    // without a playable type reports 403.
    std::vector<Case> cases = {
        {"500", "", base + "/error500", mp4, nullptr},
        {"not XML", "<<<\x01\x02", "", mp4, nullptr},
        {"cut short", ebtest::inlineVast(base).substr(0, 900), "", mp4, nullptr},
        {"2 MiB of XML", "<VAST version=\"4.0\">" + std::string(2 << 20, ' ') + "</VAST>", "", mp4, nullptr},
        {"wrapper loop", ebtest::wrapperVast(base + "/next/loop", base), "", mp4, nullptr},
        {"redirect to a file", "", base + "/to-file", mp4, nullptr},
        {"never answers in time", "", base + "/slow", mp4, nullptr},
        {"creative does not decode", ebtest::inlineVast(base), "", "GIF89a not really", "error=405"},
        {"no playable media", inlineWith("application/x-shockwave-flash"), "", png, "error=403"},
        {"unknown version", "<VAST version=\"7.0\"><Ad/></VAST>", "", png, nullptr},
    };
    // The wrapper leads back to itself, so the service has to give up the chase on its own.
    routes["loop"] = ebtest::wrapperVast(base + "/next/loop", base);
    for (auto& c : cases) {
        {
            // The service of the round before is still installed and may have requests under way,
            // so the values are changed under the lock.
            std::lock_guard lock(mutex);
            answer = c.body;
            media = c.mediaBytes;
            hits.clear();
        }
        // Started again for each case, so that the count below belongs to this case alone.
        eb::log::startCapture();
        const bool slow = c.server == base + "/slow";
        VastAds* ads = install(c.server.empty() ? vastUrl() : c.server, slow ? 300ms : 5000ms,
                               [&](VastAdsConfig& config) { config.minAdSeconds = c.minAdSeconds; });
        ads->initialize("1", false);
        ads->initialize("1", false); // a repeated initialize changes nothing
        ASSERT_TRUE(until([&] { return ads->isReady("video"); })) << c.name;
        EXPECT_TRUE(ads->houseFilled("video")) << c.name;
        int warnings = 0;
        for (auto& line : eb::log::captured())
            if (line.text.rfind("Ads: video:", 0) == 0) ++warnings;
        EXPECT_EQ(warnings, 1) << c.name << "\n" << h.logText();
        if (c.errorTracker) {
            EXPECT_TRUE(until([&] { return heard(c.errorTracker); }, 5s)) << c.name;
        }
        std::optional<ShowResult> result;
        ads->show(*ads->placementContent("video"), [&](ShowResult r) { result = r; });
        ASSERT_TRUE(until([&] { return result.has_value(); })) << c.name;
        // However bad the answer was, the player gets a house ad that runs to its end.
        EXPECT_EQ(*result, ShowResult::Finished);
    }
}

TEST_F(VastAdsTest, AHouseAdWhosePictureDoesNotDecodeFailsItsShowAndIsLoggedOnce) {
    // Replaces the good picture that SetUp wrote, before the service is created.
    h.writeFile("ads/house.png", "not a picture");
    VastAds* ads = install("");
    ads->initialize("1", false);
    eb::log::startCapture();
    // The placement becomes ready in both rounds, so the bad picture comes to light only at the
    // show. Two rounds are needed to see that the second failure adds no log line.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(until([&] { return ads->isReady("video"); }));
        std::optional<ShowResult> result;
        ads->show(*ads->placementContent("video"), [&](ShowResult r) { result = r; });
        ASSERT_TRUE(until([&] { return result.has_value(); }));
        EXPECT_EQ(*result, ShowResult::Failed);
    }
    // The first and the last match are at the same place when there is just one. That also holds
    // when there is none, so the next line checks that the text is there.
    EXPECT_EQ(h.logText().find("could not be read"), h.logText().rfind("could not be read")) << h.logText();
    EXPECT_NE(h.logText().find("house ad \"ads/house.png\" could not be read"), std::string::npos);
}

TEST_F(VastAdsTest, AShowOfContentNoLongerLoadedFails) {
    VastAds* ads = install("");
    ads->initialize("1", false);
    ASSERT_TRUE(until([&] { return ads->isReady("video"); }));
    // A copy, because the content is used up by the first show and the copy then stands for
    // something no longer loaded.
    PlacementContent stale = *ads->placementContent("video");
    std::optional<ShowResult> first, second;
    ads->show(stale, [&](ShowResult r) { first = r; });
    ads->show(stale, [&](ShowResult r) { second = r; }); // while the first is on screen
    // Both callbacks must come: the refused show gets Failed instead of silence, and the one on
    // screen still runs to its end.
    ASSERT_TRUE(until([&] { return first.has_value() && second.has_value(); }));
    EXPECT_EQ(*first, ShowResult::Finished);
    EXPECT_EQ(*second, ShowResult::Failed);
}

TEST_F(VastAdsTest, AVideoCreativePlaysWithItsSoundOverTheDuckedGame) {
    VastAds* ads = install(vastUrl());
    ads->initialize("1", false);
    ASSERT_TRUE(until([&] { return ads->isReady("video"); }));
    EXPECT_FALSE(ads->houseFilled("video"));
    auto& audio = h.engine().system<eb::PresentSystem>()->audio();
    std::optional<ShowResult> result;
    ads->show(*ads->placementContent("video"), [&](ShowResult r) { result = r; });
    turn();
    // The game's sound is 24 dB down one turn after the show begins, and back at 0 when the ad has
    // ended.
    EXPECT_FLOAT_EQ(audio.duckDb(), -24.0f);
    ASSERT_TRUE(until([&] {
        eb::Picture picture = drawnPicture(*ads);
        // 160 is the width of the video; the house picture is 128 wide, so the number tells the
        // two apart.
        return picture && picture->width == 160;
    })) << "the video's picture is drawn";
    ASSERT_TRUE(until([&] { return result.has_value(); }));
    EXPECT_EQ(*result, ShowResult::Finished);
    EXPECT_FLOAT_EQ(audio.duckDb(), 0.0f);
}

TEST_F(VastAdsTest, TheMediaDecidesWhenAnAdEndsAndAnyAdMayBeClosedAfterTheCap) {
    // A 2 s video that says it lasts 100 hours, and cannot be skipped.
    answer = ebtest::inlineVast(base, "", "99:59:59");
    VastAds* ads = install(vastUrl());
    ads->initialize("1", false);
    ASSERT_TRUE(until([&] { return ads->isReady("video"); }));
    ASSERT_FALSE(ads->houseFilled("video"));
    std::optional<ShowResult> result;
    ads->show(*ads->placementContent("video"), [&](ShowResult r) { result = r; });
    // The wait gives up after 10 s of real time, so a result shows that the end of the video
    // counted and not the stated 100 hours.
    ASSERT_TRUE(until([&] { return result.has_value(); })) << "ends with its video";
    EXPECT_EQ(*result, ShowResult::Finished);
    EXPECT_TRUE(until([&] { return heard("complete"); }));

    // A house ad of two minutes that never allows a skip, under a cap of half a second.
    ads = install("", 5000ms, [](VastAdsConfig& c) {
        c.houseAds = {{"ads/house.png", 120.0f, -1}};
        c.maxAdSeconds = 0.5;
    });
    ads->initialize("1", false);
    ASSERT_TRUE(until([&] { return ads->isReady("video"); }));
    result.reset();
    ads->show(*ads->placementContent("video"), [&](ShowResult r) { result = r; });
    ASSERT_TRUE(until([&] { return drawnPicture(*ads) != nullptr; }));
    // Collects the texts that the overlay draws now. The "|" behind each keeps two neighbours from
    // running together into a false match.
    auto texts = [&] {
        eb::DrawList list;
        ads->drawOverlay(list, 1280, 720);
        std::string all;
        for (auto& e : list.ui)
            if (auto* t = std::get_if<eb::UiText>(&e)) all += t->text + "|";
        return all;
    };
    EXPECT_EQ(texts().find("Close"), std::string::npos);
    turn({-1, -1}, true);
    EXPECT_TRUE(ads->presenting()) << "Escape does nothing before the cap";
    // 31 turns are about 0.517 s, just over the cap of half a second.
    for (int i = 0; i < 31; ++i)
        turn();
    EXPECT_NE(texts().find("Close"), std::string::npos) << texts();
    turn({-1, -1}, true);
    EXPECT_FALSE(ads->presenting()) << "after the cap, Escape closes it";
    turn();
    // A close after the cap counts as Finished, not as Skipped.
    EXPECT_EQ(result, ShowResult::Finished);
}

TEST_F(VastAdsTest, APodPlaysInSequenceWithAStandaloneAdForTheOneThatCannotPlay) {
    // Sequence numbers make the pod, and an empty one marks a standalone ad. p2 is listed before
    // p1, so playing in the order of the document would fail. p1 offers only a script, so s1 takes
    // its place, p2 follows, and s2 is not needed.
    answer = "<VAST version=\"4.1\">" + ebtest::compactAd(base, "p2", "2") +
             ebtest::compactAd(base, "s1", "") +
             ebtest::compactAd(base, "p1", "1", "application/javascript") +
             ebtest::compactAd(base, "s2", "") + "</VAST>";
    VastAds* ads = install(vastUrl());
    ads->initialize("1", false);
    ASSERT_TRUE(until([&] { return ads->isReady("video"); }));
    ASSERT_FALSE(ads->houseFilled("video")) << h.logText();
    std::optional<ShowResult> result;
    ads->show(*ads->placementContent("video"), [&](ShowResult r) { result = r; });
    // Two ads run one after the other, so the wait gets twice the usual limit.
    ASSERT_TRUE(until([&] { return result.has_value(); }, 20s));
    EXPECT_EQ(*result, ShowResult::Finished);
    // The last impression expected; without this wait the list could be read before it has
    // arrived.
    ASSERT_TRUE(until([&] { return heard("imp-p2"); }));
    std::vector<std::string> impressions;
    for (auto& t : trackerHits())
        if (t.rfind("imp-", 0) == 0) impressions.push_back(t);
    EXPECT_EQ(impressions, (std::vector<std::string>{"imp-s1", "imp-p2"}))
        << "the VPAID-only first ad is stood in for by the first standalone one";

    // With no pod, the first standalone ad that plays.
    answer = "<VAST version=\"4.1\">" + ebtest::compactAd(base, "s3", "", "application/javascript") +
             ebtest::compactAd(base, "s4", "") + "</VAST>";
    ads = install(vastUrl());
    ads->initialize("1", false);
    ASSERT_TRUE(until([&] { return ads->isReady("video"); }));
    EXPECT_FALSE(ads->houseFilled("video"));
    // A show may go without a callback.
    ads->show(*ads->placementContent("video"));
    // The hits of the first show are still in the list, which is why the two ads here have ids of
    // their own.
    ASSERT_TRUE(until([&] { return heard("imp-s4"); }));
    EXPECT_FALSE(heard("imp-s3"));
}

TEST_F(VastAdsTest, ClicksFocusAndSoundReachTheTrackersWithTheirMacros) {
    answer = ebtest::inlineVast(base, "", "00:00:02");
    VastAds* ads = install(vastUrl());
    ads->initialize("1", false);
    ASSERT_TRUE(until([&] { return ads->isReady("video"); }));
    std::optional<ShowResult> result;
    ads->show(*ads->placementContent("video"), [&](ShowResult r) { result = r; });
    for (int i = 0; i < 20; ++i)
        turn();
    // Forgets earlier links, so that the list holds just what the tap opens.
    h.engine().device().linksOpened.clear();
    // The tap opens the advertiser's link and puts the ad on hold, which fires "pause".
    turn({640, 360}); // a tap on the ad
    EXPECT_EQ(h.engine().device().linksOpened, std::vector<std::string>{"https://emberball.example/store"});
    ASSERT_TRUE(until([&] { return heard("pause"); }));
    auto click = [&] {
        // The play head in the entry is not known exactly, so the search goes by the beginning. An
        // empty string means that no click was recorded.
        for (auto& t : trackerHits())
            if (t.rfind("click?at=", 0) == 0) return t;
        return std::string();
    };
    // 20 turns of 1/60 s put the play head near 0.333 s. The first 19 characters end at the first
    // decimal, so later digits may differ.
    EXPECT_EQ(click().substr(0, 19), "click?at=00:00:00.3") << "the play head, filled in";
    // 200 turns are about 3.3 s, longer than the two-second ad, so one that was not on hold would
    // be over by now.
    for (int i = 0; i < 200; ++i)
        turn();
    EXPECT_TRUE(ads->presenting()) << "held while the player is away";
    EXPECT_FALSE(heard("complete"));
    turn({640, 360}); // back in the game: the next tap goes on with the ad
    EXPECT_TRUE(ads->presenting());

    // Focus lost and found.
    ads->setHeld(true);
    // No turn lies between the two calls, and still each must be reported: one "pause" and one
    // "resume".
    ads->setHeld(false);
    // Every sound of the game switched off, then on again.
    auto& audio = h.engine().system<eb::PresentSystem>()->audio();
    // The three volumes are set together, because a mute is expected when all of the game's sound
    // is off; -81 dB counts as off.
    auto all = [&](float db) {
        for (const char* p : {"MusicVolume", "FxVolume", "VoiceVolume"})
            audio.setParameter(p, db);
    };
    all(-81);
    // A turn follows each change, so that the ad runs once with the sound off and once with it on
    // again.
    turn();
    all(0);
    turn();
    EXPECT_TRUE(ads->presenting()) << "all of it happened while the ad played";
    ASSERT_TRUE(until([&] { return result.has_value(); }));
    EXPECT_EQ(*result, ShowResult::Finished);
    ASSERT_TRUE(until([&] { return heard("close"); }));
    std::vector<std::string> events;
    for (auto& t : trackerHits())
        if (t == "pause" || t == "resume" || t == "mute" || t == "unmute") events.push_back(t);
    // The first pair comes from the tap on the ad and the return, the second from setHeld, and the
    // last from the volumes.
    EXPECT_EQ(events, (std::vector<std::string>{"pause", "resume", "pause", "resume", "mute", "unmute"}));
}

TEST_F(VastAdsTest, RequestsCarryTheConsentAndPlacementsLoadSideBySide) {
    std::mutex gateMutex;
    std::condition_variable gate;
    bool released = false;
    std::vector<std::string> queries;
    // The server is stopped while a route is added, so that its list of handlers does not change
    // under running requests.
    local.stop();
    local.server().Get(R"(/consent/(.*))", [&](const httplib::Request& req, httplib::Response& res) {
        {
            std::lock_guard lock(mutex);
            // The target as it was sent, query included, so a macro that was not filled in would
            // show up.
            queries.push_back(req.target);
        }
        if (req.matches[1] == "video") { // a slow server for one placement
            std::unique_lock lock(gateMutex);
            // The condition covers a release that came before the wait. The limit of 20 s lets the
            // server go on even if the test fails before it opens the gate.
            gate.wait_for(lock, 20s, [&] { return released; });
        }
        res.set_content(ebtest::inlineVast(base, "", "00:00:02"), "application/xml");
    });
    local.start();
    // Read again after the restart, since the new route builds its ads with this address.
    base = local.url("");
    bool personalised = false;
    VastAds* ads =
        install(base + "/consent/{placement}?l={limitAdTracking}&g={gdprConsent}&m=[LIMITADTRACKING]"
                       "&c=[CACHEBUSTING]&x=[UNKNOWN]",
                5000ms, [&](VastAdsConfig& c) {
                    // The service calls this when it builds a request and does not keep a value
                    // from its start, so the change made below reaches the next request without a
                    // new install.
                    c.consent = [&] { return AdConsent{personalised, personalised ? "CPc" : ""}; };
                });
    ads->initialize("1", false);
    EXPECT_TRUE(until([&] { return ads->isReady("rewardedVideo"); }))
        << "the rewarded placement does not wait behind the slow one";
    EXPECT_FALSE(ads->isReady("video"));
    {
        // Set under the mutex, so the waiting handler cannot miss the change between testing the
        // flag and going to sleep.
        std::lock_guard lock(gateMutex);
        released = true;
    }
    gate.notify_all();
    ASSERT_TRUE(until([&] { return ads->isReady("video"); }));
    // Changed only when both placements are ready; the show that follows makes the service ask
    // again, now with the new consent.
    personalised = true;
    ads->show(*ads->placementContent("rewardedVideo"));
    ASSERT_TRUE(until([&] { return !ads->presenting(); }));
    ASSERT_TRUE(until([&] {
        std::lock_guard lock(mutex);
        // The fourth request is the first one after the change, so there must be at least four to
        // compare.
        return queries.size() >= 4;
    }));
    std::lock_guard lock(mutex);
    for (std::size_t i = 0; i < queries.size(); ++i) {
        const std::string& q = queries[i];
        bool asked = i < 3; // the first three before the player allowed personalised ads
        // The query with index 2 must still say "l=1&g=&m=1", and the one with index 3
        // "l=0&g=CPc&m=0". The name in braces and the macro in brackets have to agree.
        EXPECT_NE(q.find(asked ? "l=1&g=&m=1" : "l=0&g=CPc&m=0"), std::string::npos) << q;
        EXPECT_NE(q.find("&x="), std::string::npos) << q;
        // A macro that the service does not know becomes empty, so no bracket is left in the
        // address.
        EXPECT_EQ(q.find('['), std::string::npos) << q;
    }
}
