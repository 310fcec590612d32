// Writing and reading the shop save file through the registered SaveLoad.
#include "tests/support/shop_fixture.hpp"

#include "platform/core/files.hpp"
#include "tests/support/small_disk.hpp"

using namespace ebtest;

namespace {

// Ball numbers start at 1 and list positions at 0, so the ball selected as 4 is weaponList[3] and
// row 3. Ball 1 alone is marked bought.
Json fiveBalls() {
    return Json::array(
        {ball(1, 0, {{"bought", true}}), ball(2, 100), ball(3, 200), ball(4, 300), ball(5, 400)});
}

// The list is taken by value, so a test can pass the shop's own weaponList without the shop losing
// it.
sf::SaveData stored(int selected, std::vector<eb::Weapon> list) {
    return {std::move(list), selected};
}

class SaveLoadTest : public ShopTest {};

} // namespace

TEST_F(SaveLoadTest, SavingThenLoadingRestoresOwnedBallsAndSelection) {
    open(fiveBalls());
    shop().weaponList[3].bought = true;
    keeper().currentWeaponID = 4;
    service().Saving();
    EXPECT_EQ(h.logCount("Saved!"), 1);
    EXPECT_EQ(readSave(), stored(4, shop().weaponList));
    for (auto& e : std::filesystem::directory_iterator(h.dataDir()))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();

    // A fresh visit: content values, then the file.
    open(fiveBalls());
    // Without this check the later one could pass on a value left from the first visit instead of
    // one read by Loading.
    EXPECT_FALSE(shop().weaponList[3].bought);
    service().Loading();
    EXPECT_TRUE(shop().weaponList[3].bought);
    EXPECT_EQ(keeper().currentWeaponID, 4);
    // The rows exist, so each applied entry refreshed them.
    EXPECT_EQ(caption(3), "USING");
    EXPECT_EQ(caption(0), "USE");
    EXPECT_EQ(caption(1), "BUY");
    EXPECT_EQ(price(3), "Sold!");
    EXPECT_EQ(picture(3), "Sprites/ball4.png");
}

TEST_F(SaveLoadTest, LoadingReplacesOnlyEntriesBothListsHave) {
    // The expected count is the smaller of the stored entries and the shop's five: 6 stored
    // replace 5, 2 replace 2, and an empty list replaces none.
    struct Case {
        int storedCount;
        int replaced;
    } cases[] = {{6, 5}, {2, 2}, {0, 0}};
    for (auto c : cases) {
        SCOPED_TRACE(c.storedCount);
        std::vector<eb::Weapon> list;
        // Numbers from 11 up do not occur in the content list, so a replaced entry cannot be
        // mistaken for a kept one. A stored list of two holds 11, not bought, and 12, bought.
        for (int i = 1; i <= c.storedCount; ++i)
            list.push_back(weapon(i + 10, 7, i % 2 == 0));
        writeSave(stored(3, list));
        open(fiveBalls());
        const auto content = shop().weaponList;
        service().Loading();
        EXPECT_EQ(keeper().currentWeaponID, 3);
        // A sixth stored entry must not be appended, and the size has to hold before the loop
        // below indexes five entries.
        ASSERT_EQ(shop().weaponList.size(), 5u);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(shop().weaponList[i], i < c.replaced ? list[i] : content[i]) << "entry " << i;
    }
}

TEST_F(SaveLoadTest, LoadingWithoutFileChangesNothing) {
    open(fiveBalls());
    service().Saving();
    service().delete_();
    EXPECT_FALSE(std::filesystem::exists(saveFile()));
    service().delete_(); // nothing to delete is fine
    keeper().currentWeaponID = 2;
    const auto before = shop().weaponList;
    service().Loading();
    EXPECT_EQ(h.logCount("NO FILE FOUND"), 1);
    EXPECT_EQ(shop().weaponList, before);
    EXPECT_EQ(keeper().currentWeaponID, 2);
}

TEST_F(SaveLoadTest, LoadingWithoutScoreKeeperAppliesNothing) {
    // Ball 2 is bought in the file but not in the content, so even a partly applied list would
    // show.
    writeSave(stored(5, {weapon(1, 0, true), weapon(2, 0, true)}));
    open(fiveBalls(), 0, {.keeper = false});
    const auto before = shop().weaponList;
    EXPECT_THROW(service().Loading(), MissingObjectError);
    EXPECT_EQ(shop().weaponList, before);
}

TEST_F(SaveLoadTest, LoadingWithoutShopStillSelectsTheStoredBall) {
    writeSave(stored(5, {weapon(1, 0, true)}));
    open(fiveBalls(), 0, {.shop = false});
    // Loading throws for want of a shop, yet the stored selection is already in place: it is
    // applied before the shop is needed. A missing score keeper, in the test above, stops both.
    EXPECT_THROW(service().Loading(), MissingObjectError);
    EXPECT_EQ(keeper().currentWeaponID, 5);
}

TEST_F(SaveLoadTest, UnreadableFileIsReportedAndLeftAsItIs) {
    auto good = sf::encodeSave(stored(4, {weapon(1, 0, true)}), sf::kDefaultLibraryName);
    // Half of a valid encoding begins like a real save and ends too early. Its selection, 4,
    // differs from the 2 set below, so applying it would be noticed.
    const std::string cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    ASSERT_TRUE(eb::writeFileAtomic(saveFile(), cut));
    open(fiveBalls());
    keeper().currentWeaponID = 2;
    const auto before = shop().weaponList;
    EXPECT_THROW(service().Loading(), UnreadableFileError);
    EXPECT_EQ(shop().weaponList, before);
    EXPECT_EQ(keeper().currentWeaponID, 2);
    EXPECT_EQ(eb::readFile(saveFile()), cut);
}

TEST_F(SaveLoadTest, SavingNeedsAShopButNoScoreKeeper) {
    open(fiveBalls(), 0, Parts{.shop = false});
    EXPECT_THROW(service().Saving(), MissingObjectError);
    EXPECT_FALSE(std::filesystem::exists(saveFile()));
    EXPECT_EQ(h.logCount("Saved!"), 0);

    // An intro's START comes before any play is counted: the selection is the
    // file's, or the first ball when there is none.
    open(fiveBalls(), 0, Parts{.keeper = false});
    service().Saving();
    EXPECT_EQ(readSave(), stored(1, shop().weaponList));
    // Selection 4 differs from the fallback of 1, so finding it after the next save shows that it
    // was carried over from the file.
    writeSave(stored(4, shop().weaponList));
    service().Saving();
    EXPECT_EQ(readSave().currentWeaponID, 4);
}

TEST_F(SaveLoadTest, FailedSavingKeepsThePreviousFile) {
    SmallDisk disk(h.dataDir());
    if (!disk.ok()) GTEST_SKIP() << disk.why();
    open(fiveBalls());
    service().Saving();
    const auto before = eb::readFile(saveFile());
    disk.fill();
    // The change makes the second save differ from the first, so an overwritten file could not
    // pass for the old one.
    shop().weaponList[4].bought = true;
    EXPECT_THROW(service().Saving(), SaveWriteError);
    EXPECT_EQ(eb::readFile(saveFile()), before);
    EXPECT_EQ(h.logCount("Saved!"), 1);
}

TEST_F(SaveLoadTest, RegisteredServiceAndCatalogueOutliveTheirScene) {
    open(fiveBalls());
    shop().weaponList[1].bought = true;
    // A level: a score keeper, no shop and no save service of its own yet.
    ASSERT_TRUE(h.load({{"objects", {scoreKeeper()}}}, "Level"));
    ASSERT_TRUE(SaveLoad::saveLoad && WeaponShop::weaponShop);
    EXPECT_FALSE(SaveLoad::saveLoad.live());
    EXPECT_FALSE(WeaponShop::weaponShop.live());
    // The level's own score keeper supplies the selection, while the bought flags come from the
    // catalogue kept from the closed scene.
    keeper().currentWeaponID = 2;
    service().Saving();
    EXPECT_EQ(readSave(), stored(2, shop().weaponList));

    // Loading into the kept catalogue, whose rows are gone.
    writeSave(stored(5, {weapon(1, 0, true), weapon(2, 0, true), weapon(3, 0, true)}));
    service().Loading();
    EXPECT_TRUE(shop().weaponList[2].bought);
    EXPECT_EQ(keeper().currentWeaponID, 5);
}
