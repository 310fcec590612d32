// The game's own "Store" scene, loaded strictly with the game's types.
#include "tests/shop/shop_fixture.hpp"

#include "platform/core/files.hpp"
#include "tests/support/harness.hpp"
#include "tests/support/small_disk.hpp"

using namespace ebtest;

namespace {

namespace fs = std::filesystem;

class StoreSceneTest : public ::testing::Test {
protected:
    // The shop and an empty stand-in for the menu its back button opens.
    void SetUp() override {
        engine_->setSceneList({{"Store", ebtest::gameContentDir() / "scenes" / "Store.json"},
                               {"MainMenuW1", menu_ / "MainMenuW1.json"}});
        ASSERT_TRUE(eb::writeFileAtomic(menu_ / "MainMenuW1.json", std::string(R"({"objects": []})")));
    }

    // Opens the shop and runs its first frame.
    void open(int gems) {
        engine_->prefs().setInt(keys::GemScore, gems);
        ASSERT_TRUE(engine_->loadSceneNow("Store")) << log();
        engine_->frame(1.0f / 60);
    }
    std::string log() const { return h.logText(); }
    eb::SceneObject* find(const std::string& path) const { return h.findPath(path); }
    ItemHolder& row(std::size_t i) { return *find("Canvas/Grid")->children().at(i)->get<ItemHolder>(); }
    std::string caption(std::size_t i) { return row(i).buyButton->get<BuyButton>()->buttonText->text; }
    void click(std::size_t i) { ASSERT_TRUE(row(i).buyButton->get<eb::Button>()->click()); }
    fs::path saveFile() const { return data_ / "shop.kelm"; }

    ebtest::Harness h{ebtest::ContentFolder::game()};
    ebtest::TempDir menu_{"store_menu"};
    eb::Engine* engine_ = &h.engine();
    const fs::path& data_ = h.dataDir();
};

} // namespace

TEST_F(StoreSceneTest, ListsTheFiveBallsInAGrid) {
    open(0);
    auto* grid = find("Canvas/Grid");
    ASSERT_NE(grid, nullptr);
    EXPECT_NE(grid->get<eb::GridLayout>(), nullptr);
    ASSERT_EQ(grid->children().size(), 5u);
    const char* names[] = {"Blue Ball", "Black Ball", "Rainbow Ball", "Purple Ball", "Red Ball"};
    int links = 0;
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(row(i).itemName->text, names[i]);
        EXPECT_EQ(row(i).itemID, static_cast<int>(i) + 1);
        EXPECT_NE(row(i).itemImage->sprite.get(), nullptr) << row(i).itemImage->picture;
        links += WeaponShop::weaponShop->weaponList[i].isLink;
    }
    EXPECT_EQ(links, 2);
    // No save file yet: the first ball is owned by content and selected.
    EXPECT_EQ(eb::log::count("NO FILE FOUND"), 1);
    EXPECT_EQ(caption(0), "USING");
    EXPECT_EQ(row(0).itemPrice->text, "Sold!");
    EXPECT_EQ(caption(2), "GET");
    EXPECT_EQ(row(2).itemPrice->text, "300");
    // A ball that a page unlocks names the page, with no gem price beside it.
    EXPECT_EQ(caption(1), "OPEN");
    EXPECT_EQ(row(1).itemPrice->text, "Instagram");
    EXPECT_FALSE(row(1).priceIcon->activeSelf());
    EXPECT_EQ(row(3).itemPrice->text, "YouTube");
    EXPECT_TRUE(row(2).priceIcon->activeSelf());
    // The balance is shown, and nothing went wrong.
    engine_->frame(1.0f / 60);
    EXPECT_EQ(find("Canvas/Header/Gems/Count")->get<eb::Text>()->text, "0");
    for (auto& l : eb::log::captured())
        EXPECT_NE(l.level, eb::LogLevel::Error) << l.text;
}

TEST_F(StoreSceneTest, PurchasesAndSelectionsReachTheSaveFileAtOnce) {
    open(500);
    click(2); // Rainbow Ball, 300 gems
    auto saved = sf::readSaveFile(saveFile());
    ASSERT_EQ(saved.status, sf::LoadResult::Status::Loaded);
    EXPECT_TRUE(saved.data.shopList.at(2).bought);
    EXPECT_EQ(saved.data.currentWeaponID, 3);
    EXPECT_EQ(caption(2), "USING");
    EXPECT_EQ(caption(0), "USE");
    // The lowered balance is on disk with it.
    auto prefs = eb::readFile(data_ / "prefs.json");
    ASSERT_TRUE(prefs);
    EXPECT_NE(prefs->find("\"GemScore\": {\n   \"int\": 200"), std::string::npos) << *prefs;

    click(0); // back to the first ball
    EXPECT_EQ(sf::readSaveFile(saveFile()).data.currentWeaponID, 1);

    click(1); // Instagram ball: the page opens and the ball is owned
    EXPECT_EQ(engine_->device().linksOpened, std::vector<std::string>{engine_->setting("instagramAddress")});
    EXPECT_TRUE(sf::readSaveFile(saveFile()).data.shopList.at(1).bought);
    EXPECT_EQ(caption(1), "USING");
}

// On a full disk neither file takes the purchase: it is taken back whole, in
// memory and on screen, with a word to the player. An unlock that cannot be
// stored waits in memory and reaches the file once there is room again.
TEST_F(StoreSceneTest, PurchaseThatCannotBeStoredIsTakenBackWholeAndOtherChangesAreRetried) {
    SmallDisk disk(data_);
    if (!disk.ok()) GTEST_SKIP() << disk.why();
    open(500);
    click(0); // the first ball, owned by content: the file and the balance are on disk
    ASSERT_TRUE(engine_->prefs().flush());
    const auto savedBefore = eb::readFile(saveFile()), prefsBefore = eb::readFile(data_ / "prefs.json");
    ASSERT_TRUE(savedBefore && prefsBefore);
    const std::string pictureBefore = row(2).itemImage->picture;
    disk.fill();

    click(2); // Rainbow Ball, 300 gems
    EXPECT_FALSE(WeaponShop::weaponShop->weaponList[2].bought);
    EXPECT_EQ(StarPickup::gem, 500);
    EXPECT_EQ(engine_->prefs().getInt(keys::GemScore), 500);
    EXPECT_EQ(StarPickup::instance->currentWeaponID, 1);
    EXPECT_EQ(caption(2), "GET");
    EXPECT_EQ(caption(0), "USING");
    EXPECT_EQ(row(2).itemPrice->text, "300");
    EXPECT_EQ(row(2).itemImage->picture, pictureBefore);
    auto* notice = find("Canvas/Notice");
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->activeSelf());
    EXPECT_EQ(notice->get<eb::Text>()->text,
              "Purchase cancelled: it could not be saved. No gems were taken.");
    EXPECT_TRUE(h.logText().find("Store: the purchase of ball 3 was taken back: ") != std::string::npos);
    EXPECT_EQ(eb::readFile(saveFile()), savedBefore);

    click(1); // the Instagram ball: no gems, so it stays unlocked and waits to be stored
    EXPECT_EQ(caption(1), "USING");
    EXPECT_TRUE(engine_->prefs().retrying());
    disk.free();
    EXPECT_TRUE(engine_->prefs().flush()); // as the retry, or quitting, does
    EXPECT_FALSE(engine_->prefs().retrying());
    auto saved = sf::readSaveFile(saveFile());
    EXPECT_TRUE(saved.data.shopList.at(1).bought);
    EXPECT_FALSE(saved.data.shopList.at(2).bought);
    EXPECT_EQ(saved.data.currentWeaponID, 2);
    // What a restart finds: the gems the player still has.
    eb::Prefs back;
    back.open(data_ / "prefs.json");
    EXPECT_EQ(back.getInt(keys::GemScore), 500);

    // The word goes after a few seconds; the ball can then be bought.
    for (int i = 0; i < 300; ++i)
        engine_->frame(1.0f / 60);
    EXPECT_FALSE(notice->activeSelf());
    click(2);
    EXPECT_TRUE(sf::readSaveFile(saveFile()).data.shopList.at(2).bought);
    EXPECT_EQ(caption(2), "USING");
}

// The save file takes the ball but the preferences cannot take the balance:
// the file is put back, and the purchase taken back as on a full disk.
TEST_F(StoreSceneTest, PurchaseWhoseBalanceCannotBeStoredPutsTheSaveFileBack) {
    open(500);
    click(0);
    ASSERT_TRUE(engine_->prefs().flush());
    // Something that is not a file where the preferences go: their write is refused.
    fs::remove(data_ / "prefs.json");
    fs::create_directory(data_ / "prefs.json");
    click(2);
    EXPECT_FALSE(sf::readSaveFile(saveFile()).data.shopList.at(2).bought);
    EXPECT_FALSE(WeaponShop::weaponShop->weaponList[2].bought);
    EXPECT_EQ(StarPickup::gem, 500);
    EXPECT_EQ(caption(2), "GET");
    EXPECT_EQ(caption(0), "USING");
    EXPECT_TRUE(find("Canvas/Notice")->activeSelf());
    EXPECT_NE(h.logText().find("was taken back: the gem balance could not be saved"), std::string::npos);
}

TEST_F(StoreSceneTest, OpensShowingTheSavedState) {
    open(1000);
    click(4); // Red Ball
    click(2); // Rainbow Ball, now selected
    open(0);  // a later visit: content values first, then the file
    EXPECT_EQ(caption(2), "USING");
    EXPECT_EQ(caption(4), "USE");
    EXPECT_EQ(caption(0), "USE");
    EXPECT_EQ(caption(3), "OPEN") << "a link ball not yet opened";
    EXPECT_EQ(row(4).itemPrice->text, "Sold!");
    EXPECT_EQ(StarPickup::instance->currentWeaponID, 3);
}

TEST_F(StoreSceneTest, UnreadableSaveIsKeptAsideBeforeTheNextPurchase) {
    ASSERT_TRUE(eb::writeFileAtomic(saveFile(), std::string("not a save")));
    open(500);
    EXPECT_EQ(eb::readFile(saveFile().string() + ".unreadable"), "not a save");
    click(2);
    EXPECT_EQ(sf::readSaveFile(saveFile()).status, sf::LoadResult::Status::Loaded);
}

TEST_F(StoreSceneTest, BackButtonLeavesForTheMenu) {
    open(0);
    ASSERT_TRUE(find("Canvas/Header/Back")->get<eb::Button>()->click());
    // The store lets its click be heard before it leaves.
    for (int i = 0; i < 10; ++i)
        engine_->frame(1.0f / 60);
    EXPECT_EQ(engine_->sceneName(), "MainMenuW1");
}
