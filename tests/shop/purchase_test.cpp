// Buying, unlocking and selecting balls on the shop's rows, and BuyItem.
#include "tests/support/shop_fixture.hpp"

#include "game/shop/BuyItem.hpp"

using namespace ebtest;

namespace {

// Loads small shop scenes from JSON, presses buy buttons and checks what changed: ownership, gems,
// opened pages, captions and log lines. The gem balance lives in two places, the running counter
// StarPickup::gem and the stored GemScore preference, and the score keeper carries the counter to
// the store when a frame runs. Tests therefore set the stored balance before loading and run a
// frame where the keeper has to act. The page addresses below are put into the engine settings
// before each test, and balls or items refer to them by flags.
const Json kLinks = {{"instagramAddress", "https://insta.example/p"},
                     {"facebookAddress", "https://face.example/p"},
                     {"youtubeSubscribeAddress", "https://tube.example/p?sub=1"}};

class PurchaseTest : public ShopTest {
protected:
    void SetUp() override { h.engine().settings() = kLinks; }
    // This is the device's own growing record, not a copy. Tests that load several scenes note its
    // size first and compare just what was added after it.
    const std::vector<std::string>& links() { return h.engine().device().linksOpened; }
};

} // namespace

// Row 0 is an owned, selected ball; row 1 is the ball of the case.
TEST_F(PurchaseTest, BuyWeaponTable) {
    struct Case {
        const char* name;
        Json ball;
        int gems;
        // expected
        bool owned;
        // A link ball is not charged: its price is a threshold, so the youtube ball at 20 leaves
        // 20 gems untouched, while an ordinary ball at 300 takes 500 down to 200. Pressing an
        // owned ball costs nothing, even with no gems.
        int gemsAfter;
        std::vector<std::string> links;
        // Null skips the log check; it does not assert that nothing was logged.
        const char* line;
        // Ball 1 is in use at the start, so 1 means the press did not change the selection.
        int selected;
    } cases[] = {
        {"purchase", ball(7, 300), 500, true, 200, {}, nullptr, 7},
        {"too dear", ball(7, 300), 299, false, 299, {}, "Not Bought", 1},
        {"price equal to the gems", ball(7, 300), 300, true, 0, {}, nullptr, 7},
        {"facebook page",
         ball(7, 0, {{"isLink", true}, {"isFacebook", true}}),
         10,
         true,
         10,
         {"https://face.example/p"},
         nullptr,
         7},
        {"link ball the player cannot afford",
         ball(7, 50, {{"isLink", true}, {"isFacebook", true}}),
         40,
         false,
         40,
         {},
         "Not Bought",
         1},
        {"instagram wins over youtube",
         ball(7, 0, {{"isLink", true}, {"isInstagram", true}, {"isYoutube", true}}),
         0,
         true,
         0,
         {"https://insta.example/p"},
         nullptr,
         7},
        {"youtube page",
         ball(7, 20, {{"isLink", true}, {"isYoutube", true}}),
         20,
         true,
         20,
         {"https://tube.example/p?sub=1"},
         nullptr,
         7},
        {"link ball without a page", ball(7, 0, {{"isLink", true}}), 0, false, 0, {}, nullptr, 1},
        {"owned ball is selected",
         ball(7, 300, {{"bought", true}}),
         0,
         true,
         0,
         {},
         "HAS BEEN BOUGHT ALREADY",
         7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open(Json::array({ball(1, 0, {{"bought", true}}), c.ball}), c.gems);
        const int linksBefore = static_cast<int>(links().size());
        button(1).BuyWeapon();
        h.frames(1); // the score keeper writes its counter back

        EXPECT_EQ(shop().weaponList[1].bought, c.owned);
        // The counter and the stored balance are checked separately, since a purchase that updated
        // one of them would otherwise pass.
        EXPECT_EQ(StarPickup::gem, c.gemsAfter);
        EXPECT_EQ(h.engine().prefs().getInt(keys::GemScore), c.gemsAfter);
        EXPECT_EQ(std::vector<std::string>(links().begin() + linksBefore, links().end()), c.links);
        if (c.line) {
            EXPECT_EQ(h.logCount(c.line), 1);
        }
        EXPECT_EQ(keeper().currentWeaponID, c.selected);
        // Selecting a ball refreshes all rows, so the other owned ball goes back to USE and the
        // price gives way to Sold!. A press that selects nothing leaves the captions as they were
        // first drawn.
        if (c.selected == 7) {
            EXPECT_EQ(caption(1), "USING");
            EXPECT_EQ(caption(0), "USE");
            EXPECT_EQ(price(1), "Sold!");
            EXPECT_EQ(picture(1), "Sprites/ball7.png");
        } else {
            // A link ball says it opens a page from the start.
            EXPECT_EQ(caption(1), c.ball.value("isLink", false) ? "OPEN" : "BUY");
            EXPECT_EQ(caption(0), "BUY"); // no refresh ran
            EXPECT_EQ(picture(1), c.owned ? "Sprites/ball7.png" : "Sprites/locked7.png");
        }
        eb::log::startCapture(); // fresh counts for the next case
    }
}

TEST_F(PurchaseTest, SelectionMovesBetweenOwnedBalls) {
    open(Json::array({ball(1, 0, {{"bought", true}}), ball(2, 0, {{"bought", true}}), ball(3, 10)}));
    // Buying and selecting share one call: on an owned ball it moves the selection and logs that
    // the ball is already bought. That is why two presses give two log lines, while the unowned
    // third row stays at BUY.
    button(1).BuyWeapon();
    EXPECT_EQ(caption(1), "USING");
    EXPECT_EQ(caption(0), "USE");
    EXPECT_EQ(caption(2), "BUY");
    button(0).BuyWeapon();
    EXPECT_EQ(caption(0), "USING");
    EXPECT_EQ(caption(1), "USE");
    EXPECT_EQ(h.logCount("HAS BEEN BOUGHT ALREADY"), 2);
}

TEST_F(PurchaseTest, ButtonWithoutBallChangesNothing) {
    open(Json::array({ball(1, 0)}), 100);
    // An ID of 0 means the button has no ball. The ball in the row is free and there are 100 gems,
    // so the missing ID is the one thing that can stop this purchase.
    button(0).weaponID = 0;
    button(0).BuyWeapon();
    EXPECT_EQ(h.logCount("No Weapon ID Set"), 1);
    EXPECT_FALSE(shop().weaponList[0].bought);
    EXPECT_EQ(h.engine().prefs().getInt(keys::GemScore), 100);
}

TEST_F(PurchaseTest, PurchaseWithoutScoreKeeperIsPaidFromTheStoredBalance) {
    open(Json::array({ball(1, 300)}), 500, {.keeper = false});
    StarPickup::gem = 0; // a new process: no score keeper has loaded the counter
    // The exception comes late: by then the ball is marked as bought and 500 - 300 = 200 is both
    // stored and in the counter. Taken from the counter alone, the purchase would have been
    // refused, as 0 is below 300. The refresh is not reached, so the caption stays at BUY.
    EXPECT_THROW(button(0).BuyWeapon(), MissingObjectError);
    EXPECT_TRUE(shop().weaponList[0].bought);
    EXPECT_EQ(h.engine().prefs().getInt(keys::GemScore), 200);
    EXPECT_EQ(StarPickup::gem, 200);
    EXPECT_EQ(caption(0), "BUY");
}

TEST_F(PurchaseTest, FreshRowsShowContentAsIs) {
    open(Json::array({ball(1, 0, {{"bought", true}}), ball(2, 250)}));
    EXPECT_EQ(row(0).itemName->text, "Ball 1");
    EXPECT_EQ(row(0).itemID, 1);
    EXPECT_EQ(button(1).weaponID, 2);
    // Owned: bought picture, but the price and the template's caption until a refresh.
    EXPECT_EQ(picture(0), "Sprites/ball1.png");
    EXPECT_EQ(price(0), "0");
    EXPECT_EQ(caption(0), "BUY");
    EXPECT_EQ(picture(1), "Sprites/locked2.png");
    EXPECT_EQ(price(1), "250");
    ASSERT_EQ(shop().buyButtonList.size(), 2u);
    // The list must hold the row's own button, not a copy, so that a refresh through the list
    // changes what the row shows.
    EXPECT_EQ(shop().buyButtonList[1].get(), row(1).buyButton.get());
}

TEST_F(PurchaseTest, RowTemplateWithoutBuyButtonStopsTheList) {
    open(Json::array({ball(1, 0), ball(2, 0)}));
    // The template has a Text to serve as itemName but no BuyButton component, so its buyButton
    // reference has nothing to find.
    h.writeTemplate("Bare",
                    {{"name", "Bare"},
                     {"components",
                      {component("Text"), component("ItemHolder", {{"itemName", "."}, {"buyButton", "."}})}},
                     {"children", Json::array()}});
    auto& s = shop();
    s.itemHolderPrefab = h.engine().loader().getTemplate("Bare");
    // open has already filled the list with two buttons. This second call stops at the first ball,
    // so the count stays at 2 and the message names Ball 1.
    s.FillList();
    EXPECT_EQ(s.buyButtonList.size(), 2u); // the first list, nothing added
    EXPECT_TRUE(h.logged(
        "WeaponShop: the buyButton of row template \"Bare\" has no BuyButton; the shop lists only the balls "
        "before \"Ball 1\""));
}

TEST_F(PurchaseTest, ContentBallRecordsAreCheckedStrictly) {
    // The unknown field sits in the second record, which gives the [1] in the reported path. One
    // bad record fails the whole load, although the first ball is valid.
    Json bad = ball(1, 0);
    bad["weaponPrise"] = 3;
    EXPECT_FALSE(h.load(scene(Json::array({ball(2, 0), bad}))));
    EXPECT_TRUE(h.logText().find("weaponList / [1] / weaponPrise: unknown ball field") != std::string::npos)
        << h.logText();
    // Null names stay null, as a stored file may hold them.
    Json nulls = ball(1, 0, {{"weaponName", nullptr}});
    // A null name is different from an unknown field: it loads as an empty optional, and the row
    // shows it as empty text.
    ASSERT_TRUE(h.load(scene(Json::array({nulls}))));
    h.frames(1);
    EXPECT_FALSE(shop().weaponList[0].weaponName.has_value());
    EXPECT_EQ(row(0).itemName->text, "");
}

TEST_F(PurchaseTest, BuyItemPaysOnceThenOpensItsPage) {
    struct Case {
        const char* name;
        Json flags;
        // Pages opened by the second press. With both flags set, isTwitter is preferred to
        // isYoutube, and the address it opens is the facebook one.
        std::vector<std::string> secondClick;
    } cases[] = {
        {"twitter flag opens facebook",
         {{"isTwitter", true}, {"isYoutube", true}},
         {"https://face.example/p"}},
        {"no page", Json::object(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json item = component("BuyItem", {{"ballPrice", 100}});
        item.update(c.flags);
        // Has to be stored before the load, because the item reads its money from it while
        // starting up.
        h.engine().prefs().setInt(keys::GemScore, 150);
        ASSERT_TRUE(h.load({{"objects", {scoreKeeper(), {{"name", "Item"}, {"components", {item}}}}}}));
        h.frames(1);
        auto* b = h.get<BuyItem>("Item");
        EXPECT_EQ(b->currentMoney, 150);
        const auto before = links().size();
        // The first press pays, 150 - 100 = 50, and opens nothing. The second finds the item
        // bought, takes no gems and opens the page if a flag names one.
        b->BuyCheck();
        EXPECT_TRUE(b->isBought);
        EXPECT_EQ(StarPickup::gem, 50);
        EXPECT_EQ(h.engine().prefs().getInt(keys::GemScore), 50);
        EXPECT_EQ(links().size(), before);
        b->BuyCheck();
        EXPECT_EQ(StarPickup::gem, 50);
        EXPECT_EQ(
            std::vector<std::string>(links().begin() + static_cast<std::ptrdiff_t>(before), links().end()),
            c.secondClick);
    }
}

TEST_F(PurchaseTest, BuyItemChecksTheBalanceOfTheClick) {
    h.engine().prefs().setInt(keys::GemScore, 150);
    ASSERT_TRUE(
        h.load({{"objects",
                 {scoreKeeper(),
                  {{"name", "Item"}, {"components", {component("BuyItem", {{"ballPrice", 100}})}}}}}}));
    h.frames(1);
    // The item still remembers 150, which would cover the price of 100, but the counter says 60.
    // The refusal shows that the press goes by the counter.
    StarPickup::gem = 60; // spent elsewhere after the item read its money
    // Gives the item a page to open, so that the unchanged link count below means something.
    h.get<BuyItem>("Item")->isYoutube = true;
    const auto before = links().size();
    h.get<BuyItem>("Item")->BuyCheck();
    EXPECT_FALSE(h.get<BuyItem>("Item")->isBought);
    EXPECT_EQ(StarPickup::gem, 60);
    EXPECT_EQ(links().size(), before) << "a purchase it cannot pay for opens no page";
}
