// The first start's question about usage data and personalised ads, and the
// settings screen's two switches for them.
#include "game/core/names.hpp"
#include "platform/scene/components.hpp"
#include "platform/scene/present_system.hpp"
#include "platform/services/analytics.hpp"
#include "tests/support/harness.hpp"

#include <gtest/gtest.h>

using eb::services::AnalyticsConsent;
using ebtest::Harness;

namespace {

const std::string kCard = "/UI/Privacy/Panel/Card/";

bool asked(Harness& h) {
    auto* panel = h.findPath("/UI/Privacy/Panel");
    return panel && panel->activeInHierarchy();
}

// A press where the player would put a finger, at a share of the screen's size.
void pressAt(Harness& h, float x, float y) {
    auto* ui = h.engine().system<eb::PresentSystem>();
    h.engine().input().pointer = {x * static_cast<float>(ui->screenWidth()),
                                  y * static_cast<float>(ui->screenHeight())};
    h.pressFrame();
}

void click(Harness& h, const std::string& path) {
    auto* o = h.findPath(path);
    ASSERT_TRUE(o) << path;
    if (auto* b = o->get<eb::Button>())
        EXPECT_TRUE(b->click()) << path;
    else
        EXPECT_TRUE(o->get<eb::Toggle>()->click()) << path;
}

// Takes what the choices tell the analytics service.
struct ConsentSink final : eb::services::AnalyticsSink {
    explicit ConsentSink(bool out = false) : out_(out) {}
    eb::services::AnalyticsResult send(const std::string&, const nlohmann::json&) override {
        return eb::services::AnalyticsResult::Ok;
    }
    void setConsent(AnalyticsConsent c) override { given = c; }
    bool optedOut() const override { return out_; }
    AnalyticsConsent given = AnalyticsConsent::Unasked;
    bool out_;
};

// Lends the harness's engine a sink that keeps the consent it is given; `lent`
// takes it back before the engine goes.
ConsentSink& useSink(Harness& h, eb::Lent<eb::services::AnalyticsSink>& lent, bool optedOut = false) {
    auto s = std::make_unique<ConsentSink>(optedOut);
    ConsentSink& out = *s;
    lent.reset(h.engine(), std::move(s));
    return out;
}

class PrivacyQuestion : public ::testing::Test {};

TEST_F(PrivacyQuestion, AFreshStartAsksAndOnlyItsButtonsAnswer) {
    struct Case {
        const char* name;
        std::vector<std::string> presses;
        int analytics, ads;
    };
    const Case cases[] = {
        {"accept all", {kCard + "AcceptAll"}, 1, 1},
        {"confirm as shown", {kCard + "ConfirmChoices"}, 0, 0},
        {"ads only", {kCard + "AdsToggle", kCard + "ConfirmChoices"}, 0, 1},
        {"usage data only", {kCard + "AnalyticsToggle", kCard + "ConfirmChoices"}, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h(ebtest::ContentFolder::game());
        eb::Lent<eb::services::AnalyticsSink> lent;
        ConsentSink& sink = useSink(h, lent);
        ASSERT_TRUE(h.loadNamed("Start")) << h.logText();
        h.frames(2);
        ASSERT_TRUE(asked(h));
        // Both start off: nothing is chosen for the player.
        EXPECT_FALSE(h.findPath(kCard + "AnalyticsToggle")->get<eb::Toggle>()->isOn);
        EXPECT_FALSE(h.findPath(kCard + "AdsToggle")->get<eb::Toggle>()->isOn);
        // A press beside the card, on its text, or where PLAY is behind it changes nothing.
        for (auto [x, y] : {std::pair{0.03f, 0.5f}, {0.5f, 0.35f}, {0.5f, 0.9f}}) {
            pressAt(h, x, y);
            h.frames(2);
        }
        h.seconds(2.0f); // long enough for any scene change a press behind the card set off
        EXPECT_TRUE(asked(h));
        EXPECT_EQ(h.engine().sceneName(), "Start");
        EXPECT_FALSE(h.engine().prefs().hasKey(keys::AnalyticsConsent));
        // A switch alone is no answer yet.
        for (const auto& p : c.presses) {
            EXPECT_TRUE(asked(h));
            click(h, p);
            h.frames(1);
        }
        EXPECT_FALSE(asked(h));
        EXPECT_EQ(h.engine().prefs().getInt(keys::AnalyticsConsent, -1), c.analytics);
        EXPECT_EQ(h.engine().prefs().getInt(keys::AdsPersonalised, -1), c.ads);
        EXPECT_EQ(sink.given, c.analytics ? AnalyticsConsent::Granted : AnalyticsConsent::Refused);
        // Asked once: the next visit shows the title screen as it was.
        ASSERT_TRUE(h.loadNamed("Start"));
        h.frames(2);
        EXPECT_FALSE(asked(h));
        // The settings screen shows the answer, and changes it at once.
        click(h, "/UI/SettingsButton");
        h.frames(1);
        const std::string settings = "/UI/Settings/Panel/Card/";
        auto* usage = h.findPath(settings + "AnalyticsToggle")->get<eb::Toggle>();
        auto* ads = h.findPath(settings + "AdsToggle")->get<eb::Toggle>();
        EXPECT_EQ(usage->isOn, c.analytics == 1);
        EXPECT_EQ(ads->isOn, c.ads == 1);
        click(h, settings + "AnalyticsToggle");
        click(h, settings + "AdsToggle");
        h.frames(1);
        EXPECT_EQ(h.engine().prefs().getInt(keys::AnalyticsConsent, -1), 1 - c.analytics);
        EXPECT_EQ(h.engine().prefs().getInt(keys::AdsPersonalised, -1), 1 - c.ads);
        EXPECT_EQ(sink.given, c.analytics ? AnalyticsConsent::Refused : AnalyticsConsent::Granted);
        EXPECT_EQ(h.errors(), "");
    }
}

// An installation that turned analytics off: the player cannot switch them on.
TEST_F(PrivacyQuestion, AnInstallationsOptOutHoldsWhateverThePlayerPresses) {
    {
        Harness h(ebtest::ContentFolder::game());
        eb::Lent<eb::services::AnalyticsSink> lent;
        ConsentSink& out = useSink(h, lent, true);
        ASSERT_TRUE(h.loadNamed("Start"));
        h.frames(2);
        click(h, kCard + "AcceptAll");
        h.frames(1);
        EXPECT_EQ(h.engine().prefs().getInt(keys::AnalyticsConsent, -1), 0);
        EXPECT_EQ(h.engine().prefs().getInt(keys::AdsPersonalised, -1), 1);
        EXPECT_EQ(out.given, AnalyticsConsent::Refused);
        // The answer goes on to the menus; back on the title, the settings show the opt-out.
        ASSERT_TRUE(h.loadNamed("Start"));
        h.frames(2);
        auto* usage = h.findPath("/UI/Settings/Panel/Card/AnalyticsToggle")->get<eb::Toggle>();
        EXPECT_FALSE(usage->isOn);
        EXPECT_FALSE(usage->interactable);
    }
}

} // namespace
