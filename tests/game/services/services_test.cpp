// The service object, the continue through a rewarded advertisement, the
// menu reward buttons and the social links, against the scripted ad service.
#include "app/session.hpp"
#include "game/core/GameManager.hpp"
#include "game/core/StarPickup.hpp"
#include "game/core/names.hpp"
#include "game/hazards/DestroyByContact.hpp"
#include "game/services/RewardedAdsButton.hpp"
#include "game/services/ServiceManager.hpp"
#include "game/services/SocialLinks.hpp"
#include "platform/core/files.hpp"
#include "platform/services/ads.hpp"
#include "platform/services/analytics.hpp"
#include "tests/support/game_fixtures.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

using eb::Json;
using eb::services::ScriptedAds;
using ebtest::Harness;
namespace fs = std::filesystem;

namespace {

// Three service components share one object with no keep flag of its own. Scenes that need the
// services just add it to their object list.
Json serviceObject() {
    return fx::object("Services",
                      {{{"type", "ServiceManager"}}, {{"type", "AnalyticService"}}, {{"type", "AdService"}}});
}

// The smallest level that can be lost and continued. The manager's fields are paths to objects
// listed below, so renaming one means changing both places. GameOverPanel starts inactive, so that
// a game over has something to switch on.
Json levelScene() {
    Json gm = {{"type", "GameManager"},
               {"gameOver", "/GameOverPanel"},
               {"LevelProgress", "/Progress"},
               {"Wind", "/Wind"},
               {"CoinCounter", "/CoinCounter"}};
    // BlueBall names the template that SetUp writes, not an object in this scene.
    Json keeper = {{"type", "StarPickup"}, {"BlueBall", "Ball1"}, {"SpawnPosition", "/Spawn"}};
    return fx::scene({serviceObject(), fx::object("GM", {gm}), fx::object("CoinCounter", {keeper}),
                      fx::object("Spawn"), fx::object("GameOverPanel", Json::array(), {{"active", false}}),
                      fx::object("Progress"), fx::object("Wind")});
}

// Lends the test's engine a scripted ad service and a recording analytics sink.
class ServicesTest : public ::testing::Test {
protected:
    // The order matters: both services are lent and the settings and the ball's template are in
    // place before a test loads a scene, since components read them once the scene runs.
    void SetUp() override {
        // A placement needs half a second to become ready. The waits in the tests are measured
        // against this: ten frames are too short, while 0.6 or 1 second is enough.
        auto s = std::make_unique<ScriptedAds>(ScriptedAds::Mode::Finished, 0.5f);
        // The plain pointer is taken before the move, because the unique_ptr is empty afterwards.
        scripted = s.get();
        ads.reset(h.engine(), std::move(s));
        auto r = std::make_unique<eb::services::RecordingAnalytics>();
        recorded = r.get();
        analytics.reset(h.engine(), std::move(r));
        // This replaces the whole settings object. The addresses and ids all differ, so that
        // reading the wrong key shows up as a wrong value, for example 7654321 where 1234567 is
        // expected.
        h.engine().settings() = {{"androidGameID", "1234567"},
                                 {"iOSGameID", "7654321"},
                                 {"adCallbackPlayerId", "[CALLBACK SERVER ID HERE]"},
                                 {"instagramAddress", "https://insta.example/page"},
                                 {"facebookAddress", "https://fb.example/page"},
                                 {"youtubeSubscribeAddress", "https://yt.example/c?sub_confirmation=1"},
                                 {"instagramWwwAddress", "https://www.insta.example/page"},
                                 {"youtubeChannelAddress", "https://yt.example/c"},
                                 // Uncapped, unless a test says otherwise.
                                 {"interstitialGraceSeconds", 0},
                                 {"interstitialGraceGameOvers", 0},
                                 {"interstitialEveryGameOvers", 1}};
        // Without this template the scene's StarPickup would name a ball that does not exist.
        h.writeTemplate("Ball1", {{"name", "Ball1"}, {"tag", "Player"}});
    }

    // Gives the names in the order they were recorded, so one comparison checks which events came,
    // how often and in what order.
    std::vector<std::string> eventNames() const {
        std::vector<std::string> names;
        for (auto& e : recorded->events())
            names.push_back(e.name);
        return names;
    }
    // The loop does not stop at the first match, so the latest event of that name wins. The result
    // is null if there was none, and it points into the recorder's own list, so read it before
    // running more frames.
    const eb::services::AnalyticsEvent* lastEvent(const std::string& name) const {
        const eb::services::AnalyticsEvent* found = nullptr;
        for (auto& e : recorded->events())
            if (e.name == name) found = &e;
        return found;
    }
    int balls() { return fx::count(h, "Ball1"); }

    // Declared before the two loans on purpose. Members are destroyed in reverse order, so
    // analytics and ads are given back while the engine still exists; moving the harness below
    // them would turn that round.
    Harness h;
    // Taken back before the harness's engine goes.
    eb::Lent<eb::services::AdService> ads;
    eb::Lent<eb::services::AnalyticsSink> analytics;
    // Neither this pointer nor the next owns anything: the loans do. A test that lends another
    // service must point this at the new one, or it would refer to a destroyed object.
    ScriptedAds* scripted = nullptr;
    eb::services::RecordingAnalytics* recorded = nullptr;
};

// Expected for the start and the completion of a rewarded ad alike. The whole object is compared,
// so an added, missing or changed parameter fails.
const Json kAdParams = {{"rewarded", true}, {"placement_id", "rewardedVideo"}, {"Revive_Content", false}};

} // namespace

// Follows one continue from start to end: service start, game over, request, wait for the
// placement, show, finish, and the game going on. It then does it again in the same run.
TEST_F(ServicesTest, AFinishedRewardedAdContinuesTheLostLevelOnce) {
    ASSERT_TRUE(h.load(levelScene(), "Level 3")) << h.logText();
    h.frames(1);
    EXPECT_EQ(eventNames(), std::vector<std::string>{"game_start"});
    EXPECT_TRUE(h.logged("Analytics Service Manager iS ON"));
    ASSERT_EQ(scripted->count("initialize"), 1);
    // Reading the first call relies on the service making no other call before initialize.
    EXPECT_EQ(scripted->calls()[0].text, "1234567");
    EXPECT_FALSE(scripted->calls()[0].flag) << "production mode";

    auto* gm = h.get<GameManager>("GM");
    gm->GameOver();
    gm->ShowReviveAd();
    h.frames(10);
    EXPECT_EQ(scripted->count("show"), 0) << "waits until the placement is ready";
    // Steps one frame at a time and stops on the very frame the ad is shown, so the checks below
    // see the state before its finish is handled. The limit of 60 frames keeps a request that is
    // never served from looping forever.
    for (int i = 0; i < 60 && scripted->count("show") == 0; ++i)
        h.frames(1);
    ASSERT_EQ(scripted->count("show"), 1);
    EXPECT_EQ(h.logCount("The Game is Continiung"), 0) << "only the finish continues, a frame later";
    ASSERT_NE(lastEvent("ad_start"), nullptr);
    EXPECT_EQ(lastEvent("ad_start")->params, kAdParams);
    EXPECT_TRUE(h.logged("Rewarded Event Result Ok"));

    // A few frames let the finish arrive and the manager act on it.
    h.frames(3);
    EXPECT_EQ(h.logCount("The Game is Continiung"), 1);
    EXPECT_FALSE(GameManager::gameHasEnded);
    EXPECT_FLOAT_EQ(DestroyByContact2::FeverCount, 6.0f);
    EXPECT_EQ(eventNames(), (std::vector<std::string>{"game_start", "ad_start", "ad_complete"}));
    EXPECT_EQ(lastEvent("ad_complete")->params, kAdParams);
    EXPECT_TRUE(h.logged("Event Result Ok"));
    EXPECT_TRUE(h.logged("Rewards for everyone"));
    // Checks the text of each such call that was made, but does not demand that there is one.
    for (auto& c : scripted->calls()) {
        if (c.op == "setCallbackPlayerId") {
            EXPECT_EQ(c.text, "[CALLBACK SERVER ID HERE]");
        }
    }

    // A second one in the same run sends the same three parameters again.
    gm->GameOver();
    gm->ShowReviveAd();
    // One second covers the placement's new half-second of loading as well as the finish.
    h.seconds(1.0f);
    EXPECT_EQ(h.logCount("The Game is Continiung"), 2);
    EXPECT_EQ(lastEvent("ad_start")->params, kAdParams);
}

// Runs the same loss twice with an ad that ends badly. The harness and its log carry over from one
// pass to the next, which works because each mode has a log line of its own.
TEST_F(ServicesTest, SkippedOrFailedRewardedAdsContinueNothing) {
    struct Case {
        ScriptedAds::Mode mode;
        const char* line;
    };
    for (auto c : {Case{ScriptedAds::Mode::Skipped, "Ad Skipped, no rewards"},
                   Case{ScriptedAds::Mode::Failed, "Ad failed to display"}}) {
        scripted->setMode(c.mode);
        ASSERT_TRUE(h.load(levelScene(), "Level 3"));
        // Lets the placement become ready, so that the game-over ad can be shown.
        h.seconds(1.0f);
        auto* gm = h.get<GameManager>("GM");
        gm->GameOver();
        // The game-over ad comes between 1.1 and 1.6 seconds after the loss, so after this wait it
        // is over and the rewarded request stands alone.
        h.seconds(1.6f);
        EXPECT_EQ(scripted->count("show"), 1) << "the game-over advertisement";
        gm->ShowReviveAd();
        h.seconds(1.0f);
        // Two ads ran in this mode, the game-over one and the rewarded one, yet the line may
        // appear only once.
        EXPECT_EQ(h.logCount(c.line), 1);
        EXPECT_EQ(h.logCount("The Game is Continiung"), 0);
        EXPECT_TRUE(GameManager::gameHasEnded);
        EXPECT_EQ(lastEvent("ad_complete"), nullptr);
        EXPECT_NE(lastEvent("ad_start"), nullptr);
        // The service outlives the scene, so its calls are dropped here to let the next pass count
        // shows from zero.
        scripted->clearCalls();
        // The flag is static and outlives the scene too, so it is put back by hand before the next
        // pass.
        GameManager::gameHasEnded = false;
    }
}

TEST_F(ServicesTest, RepeatedContinueTapsMakeOneRequestThatSaysItIsLoading) {
    Json scene = levelScene();
    // The button calls the manager through the scene's own operation wiring, so the taps take the
    // same way as a player's.
    scene["objects"].push_back(fx::object(
        "ContinueButton",
        {{{"type", "Button"},
          {"onClick", {{{"target", "/GM"}, {"component", "GameManager"}, {"op", "ShowReviveAd"}}}}}}));
    // The label is a child of the button, and its text is what the loading notice replaces and
    // later restores.
    scene["objects"].back()["children"] = {fx::object("Label", {{{"type", "Text"}, {"text", "CONTINUE"}}})};
    scripted = nullptr;
    // Two seconds of loading instead of half a second, so that all four taps, one frame apart,
    // fall within the wait.
    auto s = std::make_unique<ScriptedAds>(ScriptedAds::Mode::Finished, 2.0f);
    scripted = s.get();
    ads.reset(h.engine(), std::move(s));
    ASSERT_TRUE(h.load(scene, "Level 3")) << h.logText();
    h.frames(1);
    auto* gm = h.get<GameManager>("GM");
    gm->GameOver();
    auto* button = h.get<eb::Button>("ContinueButton");
    auto* label = h.engine().findByName("Label")->get<eb::Text>();
    for (int tap = 0; tap < 4; ++tap) {
        // The result is left unchecked: the first tap is taken, but the later ones meet a button
        // that is no longer interactable.
        button->click();
        h.frames(1);
    }
    EXPECT_EQ(label->text, "LOADING...");
    EXPECT_FALSE(button->interactable) << "further taps only show that it is loading";
    // Goes round the disabled button, so the manager itself must also refuse a second request.
    gm->ShowReviveAd(); // a tap that reached the game another way
    h.seconds(3.0f);
    // The one show is the rewarded ad. The game over's own ad was due within 1.6 seconds, before
    // the 2 seconds of loading were up.
    EXPECT_EQ(scripted->count("show"), 1);
    EXPECT_EQ(h.logCount("The Game is Continiung"), 1);
    EXPECT_EQ(label->text, "CONTINUE");
    EXPECT_TRUE(button->interactable);
    // Nothing more pops up in play, and the next game over is not continued unasked.
    h.seconds(5.0f);
    gm->GameOver();
    h.seconds(5.0f);
    EXPECT_EQ(h.logCount("The Game is Continiung"), 1);
    EXPECT_EQ(scripted->count("show"), 2) << "the second game-over ad and the one rewarded ad";

    // A request given up by a restart is dropped with its game over.
    scripted->setMode(ScriptedAds::Mode::Never);
    // The second game over still stands here, so the request is accepted, and in this mode it
    // stays waiting for as long as the test likes.
    gm->ShowReviveAd();
    h.frames(1);
    EXPECT_EQ(label->text, "LOADING...");
    // Clearing the flag stands in for the restart, and the next frame is where the waiting request
    // is dropped.
    GameManager::gameHasEnded = false;
    h.frames(1);
    // With ads finishing again, a request that was still held would be shown within the next five
    // seconds and raise both counts.
    scripted->setMode(ScriptedAds::Mode::Finished);
    h.seconds(5.0f);
    EXPECT_EQ(h.logCount("The Game is Continiung"), 1);
    EXPECT_EQ(scripted->count("show"), 2);
    EXPECT_EQ(label->text, "CONTINUE");
}

// Samples the time after the loss at 0.9, 1.1 and 1.6 seconds. The panel must open between the
// first two and the ad must come between the last two, so changing either delay means changing
// these waits.
TEST_F(ServicesTest, TheGameOverAdComesOnlyOnceTheDeathAndThePanelWereSeen) {
    ASSERT_TRUE(h.load(levelScene(), "Level 3"));
    // The placement is ready before the loss. Otherwise the zero counts below could come from
    // loading and would say nothing about the delay.
    h.seconds(1.0f);
    h.get<GameManager>("GM")->GameOver();
    h.seconds(0.9f);
    EXPECT_EQ(scripted->count("show"), 0) << "the death plays out first";
    EXPECT_FALSE(h.findAny("GameOverPanel")->activeSelf());
    h.seconds(0.2f);
    EXPECT_TRUE(h.findAny("GameOverPanel")->activeSelf());
    EXPECT_EQ(scripted->count("show"), 0) << "the panel is seen before the advertisement";
    h.seconds(0.5f);
    ASSERT_EQ(scripted->count("show"), 1);
    // The count asserted just above guarantees a match, so the iterator can be used without
    // comparing it to the end.
    auto show = std::find_if(scripted->calls().begin(), scripted->calls().end(),
                             [](auto& c) { return c.op == "show"; });
    EXPECT_EQ(show->placement, "video");
    EXPECT_FALSE(show->flag) << "no finish operation";
    // The ad is in finished mode, so if its finish were treated as a reward, the game would
    // continue here.
    h.frames(2);
    EXPECT_EQ(h.logCount("The Game is Continiung"), 0);
}

// Walks seven game overs through three limits at once: a minimum of play time, a number of first
// game overs without an ad, and a spacing between ads.
TEST_F(ServicesTest, TheGameOverAdIsCappedLikeAnAdNetworksInterstitial) {
    h.engine().settings()["interstitialGraceSeconds"] = 5;
    h.engine().settings()["interstitialGraceGameOvers"] = 2;
    h.engine().settings()["interstitialEveryGameOvers"] = 2;
    struct Step {
        float played; // seconds of play before this game over
        bool filled;
    };
    // Play adds up to 1, 2, 3 and then 6 seconds, so the fourth game over is the first past 5. The
    // 1.6 seconds waited after each loss must not count: with them the third would come at 6.2
    // seconds and be filled. From there on, every second one is filled: the fourth and the sixth.
    const Step steps[] = {
        {1, false},             // within the first game overs
        {1, false}, {1, false}, // past them, but within the first seconds of play
        {3, true},              // past both
        {1, false},             // one game over since the last
        {1, true},  {1, false},
    };
    ASSERT_TRUE(h.load(levelScene(), "Level 3"));
    auto* gm = h.get<GameManager>("GM");
    int shows = 0;
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        h.seconds(steps[i].played);
        gm->GameOver();
        h.seconds(1.6f);
        // The bool adds 0 or 1, so this is the running total expected so far.
        shows += steps[i].filled;
        EXPECT_EQ(scripted->count("show"), shows) << "game over " << i + 1;
        // Ends the game over, so that the next step's seconds count as play again.
        gm->ContinueGame();
    }
    // Seven game overs less the two filled ones.
    EXPECT_EQ(h.logCount("Placement <video> not ready to display."), 5) << "a capped placement is not ready";
    // The counts are stored: a new run goes on where this one stopped.
    EXPECT_EQ(h.engine().prefs().getInt("AdCapGameOvers"), 7);
}

// Goes from the menu to another scene and back. The kept object meets the copy that the menu scene
// brings along, and exactly one may remain.
TEST_F(ServicesTest, EnteringTheServiceSceneAgainStartsTheServicesAgainAndDropsTheDuplicate) {
    h.writeScene("Menu", fx::scene({serviceObject()}));
    h.writeScene("Other", fx::scene({fx::object("Thing")}));
    ASSERT_TRUE(h.loadNamed("Menu"));
    h.frames(1);
    ASSERT_TRUE(h.loadNamed("Other"));
    h.frames(1);
    // The other scene holds only Thing, so this object can only have been carried over.
    EXPECT_EQ(fx::count(h, "Services"), 1) << "kept across the load";
    ASSERT_TRUE(h.loadNamed("Menu"));
    h.frames(1);
    EXPECT_EQ(eventNames(), (std::vector<std::string>{"game_start", "game_start"}));
    EXPECT_EQ(scripted->count("initialize"), 2);
    EXPECT_EQ(fx::count(h, "Services"), 1) << "the duplicate is gone at the end of its first frame";
    // Removing the duplicate must not clear the static instance.
    EXPECT_TRUE(GameServices::ServiceManager::instance);
}

// One button goes through a finished, a skipped and a failed ad in turn. The panel is closed after
// the first, so that either of the others opening it would show.
TEST_F(ServicesTest, RewardButtonsOfferReadyAdsAndOpenTheClaimPanel) {
    // The scene has no service object, so nothing but the button can start the ad service.
    Json button = fx::object("Reward", {{{"type", "Button"}}, {{"type", "RewardedAdsButton"}}});
    Json claim = fx::object("Claim", {{{"type", "ShowClaimPanel"}, {"rewardPanel", "/Panel"}}});
    Json panel = fx::object("Panel", {{{"type", "adCoins"}}}, {{"active", false}});
    ASSERT_TRUE(h.load(fx::scene({button, claim, panel}), "Menu")) << h.logText();
    auto* b = h.get<eb::Button>("Reward");
    // Two frames are well short of the half second of loading, so the button must still refuse a
    // click.
    h.frames(2);
    EXPECT_EQ(scripted->count("initialize"), 1) << "the button initializes the service itself";
    EXPECT_FALSE(b->interactable);
    EXPECT_FALSE(b->click());
    h.seconds(0.5f);
    EXPECT_TRUE(b->interactable);

    ASSERT_TRUE(b->click());
    h.frames(1);
    // Goes through the engine's whole object list, because the panel may be inactive.
    auto* panelObject = [&]() -> eb::SceneObject* {
        for (auto& o : h.engine().objects())
            if (o->name() == "Panel") return o.get();
        return nullptr;
    }();
    ASSERT_TRUE(panelObject->activeSelf());
    EXPECT_FALSE(b->interactable) << "the next one is still loading";

    // A menu has no score keeper: the claim is added to the stored balance and stored.
    StarPickup::gem = 7; // stale, from an earlier level
    // The two balances differ to show which one counts: 30 stored plus 100 gives 130, while the
    // stale 7 would give 107.
    h.engine().prefs().setInt(keys::GemScore, 30);
    panelObject->get<GameServices::adCoins>()->AddCoins();
    EXPECT_EQ(StarPickup::gem, 130);
    EXPECT_EQ(h.engine().prefs().getInt(keys::GemScore), 130);

    panelObject->setActive(false);
    scripted->setMode(ScriptedAds::Mode::Skipped);
    // A shown ad has to load again, so each further click first waits a little more than half a
    // second.
    h.seconds(0.6f);
    ASSERT_TRUE(b->click());
    h.frames(1);
    EXPECT_FALSE(panelObject->activeSelf());
    EXPECT_TRUE(h.logged("The player skipped the video - DO NOT REWARD!"));

    scripted->setMode(ScriptedAds::Mode::Failed);
    h.seconds(0.6f);
    ASSERT_TRUE(b->click());
    h.frames(1);
    EXPECT_TRUE(h.logged("Video failed to show"));
    EXPECT_FALSE(panelObject->activeSelf());
}

// Several flags may be set on one component, but one call opens at most one address. Facebook
// comes before music and Instagram before YouTube, and with no flag nothing opens.
TEST_F(ServicesTest, LinksOpenTheirSettings) {
    struct Case {
        Json fields;
        const char* op;
        std::vector<std::string> opened;
    };
    const Case cases[] = {
        {{{"isFacebook", true}, {"isMusic", true}, {"musicAddress", "https://music.example"}},
         "Socials",
         {"https://fb.example/page"}},
        {{{"isInstagram", true}, {"isYoutube", true}}, "Socials", {"https://insta.example/page"}},
        {{{"isYoutube", true}}, "Socials", {"https://yt.example/c?sub_confirmation=1"}},
        {{{"isMusic", true}, {"musicAddress", "https://music.example"}},
         "Socials",
         {"https://music.example"}},
        {Json::object(), "Socials", {}},
    };
    for (auto& c : cases) {
        Json links = {{"type", "SocialLinks"}};
        // Adds the case's flags to the component's type, so fields not named in the case keep
        // their defaults.
        links.update(c.fields);
        ASSERT_TRUE(h.load(fx::scene({fx::object("Links", {links, {{"type", "WebUrl"}}})})));
        // The device belongs to the harness and keeps its list across loads, so each case starts
        // with an empty one.
        h.engine().device().linksOpened.clear();
        ASSERT_TRUE(eb::Engine::callOperation(*h.get<GameServices::SocialLinks>("Links"), c.op));
        EXPECT_EQ(h.engine().device().linksOpened, c.opened) << c.fields.dump();
    }
    auto* web = h.get<GameServices::WebUrl>("Links");
    h.engine().device().linksOpened.clear();
    web->OpenFacebookUrl();
    web->OpenInstagramUrl();
    EXPECT_EQ(h.engine().device().linksOpened,
              (std::vector<std::string>{"https://yt.example/c", "https://www.insta.example/page"}));
}

TEST(ServicesStartUp, AGameStartedAtALaterSceneStillHasTheFirstScenesKeptObjects) {
    namespace fs = std::filesystem;
    // The process id keeps test programs running at the same time out of each other's folder, and
    // the removal below clears what an earlier run with the same id left.
    fs::path root = fs::temp_directory_path() / ("eb_services_start_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "content/scenes");
    fs::create_directories(root / "content/templates");
    fs::create_directories(root / "data");
    auto write = [&](const std::string& rel, const Json& j) {
        eb::writeFileAtomic(root / "content" / rel, j.dump());
    };
    write("settings.json", {{"androidGameID", "1"}});
    // The order counts: Splash is the first scene, whose kept objects a start at Level 9 must
    // still bring in.
    write("scenes.json", {{"scenes", {"Splash", "Level 9"}}});
    // The keep flag is what sets this object apart from Logo, which stands in the same scene and
    // must not appear.
    write("templates/GameServices.json",
          {{"name", "GameServices"},
           {"keep", true},
           {"components",
            {{{"type", "ServiceManager"}}, {{"type", "AnalyticService"}}, {{"type", "AdService"}}}}});
    write("scenes/Splash.json", fx::scene({{{"template", "GameServices"}}, fx::object("Logo")}));
    write("scenes/Level 9.json", fx::scene({fx::object("Floor")}));
    eb::log::startCapture();
    std::string error;
    int code = 0;
    {
        // The braces end the session before log capture stops and its folders are deleted.
        auto session = Session::start({root / "content", root / "data", 1, "Level 9"}, error, code);
        ASSERT_TRUE(session) << error;
        EXPECT_EQ(session->engine().sceneName(), "Level 9");
        // One frame is enough for the services to start and record their first event.
        session->engine().frame(1.0f / 60);
        EXPECT_NE(session->engine().findByName("GameServices"), nullptr);
        EXPECT_EQ(session->engine().findByName("Logo"), nullptr) << "only what the first scene keeps";
        ASSERT_NE(session->recordedAnalytics(), nullptr);
        EXPECT_EQ(session->recordedAnalytics()->events().size(), 1u) << "game_start";
    }
    eb::log::stopCapture();
    fs::remove_all(root);
}

// Moves one button through its states: two paid rewards, the cap, a network's fill while capped,
// and a new day.
TEST_F(ServicesTest, HouseAdRewardsStopAtTheDailyCapWithAComeBackTomorrow) {
    h.engine().settings()["houseAdRewardsPerDay"] = 2;
    scripted->setHouseFill(true);
    Json label = fx::object("Label", {{{"type", "Text"}, {"text", "WATCH AD +100"}}});
    // The label is named without a leading slash and is the button's own child, while the claim
    // panel is given by its full path.
    Json button =
        fx::object("Button", {{{"type", "Button"}}, {{"type", "RewardedAdsButton"}, {"label", "Label"}}},
                   {{"children", {label}}});
    Json offer = fx::object("Offer", {{{"type", "ShowClaimPanel"}, {"rewardPanel", "/Claim"}}},
                            {{"children", {button}}});
    ASSERT_TRUE(
        h.load(fx::scene({serviceObject(), offer, fx::object("Claim", Json::array(), {{"active", false}})})))
        << h.logText();
    auto* b = h.findPath("/Offer/Button")->get<eb::Button>();
    auto* text = h.findPath("/Offer/Button/Label")->get<eb::Text>();
    auto* claim = h.findAny("Claim");
    for (int i = 0; i < 2; ++i) {
        // Gives the placement time to load again before each reward.
        h.seconds(1.0f);
        ASSERT_TRUE(b->interactable) << "reward " << i + 1;
        ASSERT_TRUE(b->click());
        h.seconds(1.0f);
        EXPECT_TRUE(claim->activeSelf()) << "reward " << i + 1;
        // Closed by hand, so that the second round proves its own reward opened the panel.
        claim->setActive(false);
    }
    h.seconds(1.0f);
    EXPECT_FALSE(b->interactable);
    EXPECT_EQ(text->text, "COME BACK TOMORROW");
    EXPECT_FALSE(b->click());
    // A network's own fill is not the game's to cap.
    scripted->setHouseFill(false);
    // Today's count is still at the cap here; only the kind of fill has changed, and one frame is
    // enough for the button and its text to follow.
    h.frames(1);
    EXPECT_TRUE(b->interactable);
    EXPECT_EQ(text->text, "WATCH AD +100");
    // The next day the house ads pay again.
    scripted->setHouseFill(true);
    // Any stored day other than today makes the count start afresh, so a day long past works
    // whenever the test runs.
    h.engine().prefs().setString("HouseRewardDay", "2000-01-01");
    h.frames(1);
    EXPECT_TRUE(b->interactable);
    EXPECT_EQ(text->text, "WATCH AD +100");
}

// Each run's game reaches the services its own session lent, even with two
// sessions alive at once and calls made between their frames.
TEST(ServicesStartUp, TwoSessionsSideBySideEachReachTheirOwnServices) {
    ebtest::TempDir root("two_sessions");
    fs::create_directories(root / "content/scenes");
    eb::writeFileAtomic(root / "content/settings.json", Json{{"androidGameID", "1"}}.dump());
    eb::writeFileAtomic(root / "content/scenes.json", Json{{"scenes", {"Level 9"}}}.dump());
    eb::writeFileAtomic(
        root / "content/scenes/Level 9.json",
        fx::scene({fx::object("Services", {{{"type", "AnalyticService"}}, {{"type", "AdService"}}})}).dump());
    std::string error;
    int code = 0;
    // Both sessions share the content but get a data folder each, so their stored preferences stay
    // apart. The empty scene name leaves the choice to the scene list, which has only Level 9.
    auto start = [&](const char* data, const char* ads) {
        SessionSetup s{root / "content", root / data, 1, ""};
        s.ads.scripted = ads;
        auto session = Session::start(std::move(s), error, code);
        EXPECT_TRUE(session) << error;
        return session;
    };
    auto first = start("a", "finished");
    auto second = start("b", "never");
    ASSERT_TRUE(first && second);
    // These calls come outside any frame and in the opposite order to the starts. A service that
    // went to whichever session started last would put both events in one recorder and none in the
    // other.
    for (Session* s : {second.get(), first.get()}) {
        s->engine().findObjectOfType<GameServices::AnalyticService>()->Initialize();
        s->engine().findObjectOfType<GameServices::AdService>()->Initialize();
    }
    // Frames alternate, giving each session one second of its own time.
    for (int i = 0; i < 60; ++i) {
        first->engine().frame(1.0f / 60);
        second->engine().frame(1.0f / 60);
    }
    for (Session* s : {first.get(), second.get()}) {
        ASSERT_NE(s->recordedAnalytics(), nullptr);
        EXPECT_EQ(s->recordedAnalytics()->events().size(), 1u) << "one game_start each";
        // The session hands out the general ad interface, so the cast gets at the recorded calls;
        // it gives null if another kind of service was lent.
        auto* scripted = dynamic_cast<ScriptedAds*>(&s->ads());
        ASSERT_NE(scripted, nullptr);
        EXPECT_EQ(scripted->count("initialize"), 1);
    }
    // Only the first session's ads ever become ready, so the two differing answers show that
    // neither reads the other's service.
    EXPECT_TRUE(first->ads().isReady("video")) << "its own clock ran";
    EXPECT_FALSE(second->ads().isReady("video"));
    // Ends the older session while the newer one runs on, which must neither disturb it nor leave
    // the current engine pointing at the one destroyed.
    first.reset();
    second->engine().frame(1.0f / 60);
    EXPECT_EQ(&eb::Engine::current(), &second->engine()) << "the one left is the current engine";
}
