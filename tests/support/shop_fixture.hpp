/*
 * Writes the content of a small shop scene as JSON, runs it in a harness and reads the outcome
 * back from the live components. The constructor writes the templates, so they exist before any
 * scene is loaded. A test may then store a save with writeSave(), calls open(), and looks at rows
 * by index or at the file with readSave(). The component accessors follow the game's static
 * pointers and the loaded scene, so they are for use after open().
 */
#pragma once
// Shared set-up of the shop tests: every game type, and a scene with a save
// service, a score keeper and a shop whose rows come from a small template.
#include "game/core/StarPickup.hpp"
#include "game/core/names.hpp"
#include "game/register.hpp"
#include "game/shop/SaveLoad.hpp"
#include "game/shop/WeaponShop.hpp"
#include "tests/support/harness.hpp"

#include <gtest/gtest.h>

namespace ebtest {

using eb::Json;
namespace sf = eb::savefile;

// A ball as content writes it; pictures tell bought from not bought.
inline Json ball(int id, int price, Json extra = Json::object()) {
    auto n = std::to_string(id);
    Json j = {{"weaponName", "Ball " + n},
              {"weaponID", id},
              {"weaponPrice", price},
              {"unboughtSpriteName", "locked" + n + ".png"},
              {"boughtSpriteName", "ball" + n + ".png"}};
    // Applied last, so `extra` can replace a default field as well as add one.
    j.update(extra);
    return j;
}

// The same ball as a save file holds it. The pictures match those of ball(), but the name differs,
// \"Stored 3\" against \"Ball 3\", so a test can tell which source a shown name came from.
inline eb::Weapon weapon(int id, int price, bool bought) {
    auto n = std::to_string(id);
    eb::Weapon w;
    w.weaponName = "Stored " + n;
    w.weaponID = id;
    w.weaponPrice = price;
    w.bought = bought;
    w.unboughtSpriteName = "locked" + n + ".png";
    w.boughtSpriteName = "ball" + n + ".png";
    return w;
}

inline Json component(const std::string& type, Json fields = Json::object()) {
    // Set after the fields, so it wins over a \"type\" among them. `fields` is a copy, and the
    // caller's object stays as it was.
    fields["type"] = type;
    return fields;
}

// Which of the two the test scene leaves out.
struct Parts {
    // True keeps the part in the scene: Parts{false, true} has a shop but no score keeper.
    bool keeper = true, shop = true;
};

class ShopTest : public ::testing::Test {
protected:
    ShopTest() {
        // An empty object, enough wherever a template must be named but its content does not
        // matter.
        h.writeTemplate("Nothing", {{"name", "Nothing"}});
        // The holder's fields name the row's children, so renaming a child means changing its
        // field too. The \".\" of the buy button means its own object, whose Text is then the
        // caption.
        h.writeTemplate(
            "Row",
            {{"name", "Row"},
             {"components",
              {component("ItemHolder", {{"itemName", "Name"},
                                        {"itemPrice", "Price"},
                                        {"itemImage", "Picture"},
                                        {"buyButton", "Buy"}})}},
             {"children",
              {{{"name", "Name"}, {"components", {component("Text")}}},
               {{"name", "Price"}, {"components", {component("Text")}}},
               {{"name", "Picture"}, {"components", {component("Image")}}},
               {{"name", "Buy"},
                {"components",
                 {component("Text", {{"text", "BUY"}}), component("BuyButton", {{"buttonText", "."}})}}}}}});
    }

    // Its references all point back at this one object, which carries the Text they need, and the
    // ball templates are the empty one.
    static Json scoreKeeper() {
        Json c = component("StarPickup", {{"SpawnPosition", "."},
                                          {"currentWeaponID", 1},
                                          {"highScore", "."},
                                          {"finalScore", "."},
                                          {"text", "."},
                                          {"gemText", "."}});
        for (auto t : {"BlueBall", "BlackBall", "RainbowBall", "PurpleBall", "RedBall"})
            c[t] = "Nothing";
        return {{"name", "CoinCounter"}, {"components", {component("Text"), c}}};
    }
    // The grid starts without children; row() later finds the shop's rows under it. The shop comes
    // last in the list, after the objects it works with.
    static Json scene(const Json& balls, Parts parts = {}) {
        Json objects = {{{"name", "SaveLoad"}, {"components", {component("SaveLoad")}}}, {{"name", "Grid"}}};
        if (parts.keeper) objects.push_back(scoreKeeper());
        if (parts.shop)
            objects.push_back(
                {{"name", "Shop"},
                 {"components",
                  {component("WeaponShop",
                             {{"weaponList", balls}, {"itemHolderPrefab", "Row"}, {"grid", "/Grid"}})}}});
        return {{"objects", objects}};
    }
    // Loads the scene with `gems` stored and runs its first frame.
    void open(const Json& balls, int gems = 0, Parts parts = {}) {
        // Stored before the load, so the count is already there when the scene's components start.
        h.engine().prefs().setInt(keys::GemScore, gems);
        // A refused scene fails the test and leaves this function before the frame runs, but the
        // calling test body goes on. Check for a fatal failure there before using the accessors.
        ASSERT_TRUE(h.load(scene(balls, parts))) << h.logText();
        h.frames(1);
    }

    // Not checked for null: shop() needs a scene opened with parts.shop, and keeper() one with
    // parts.keeper.
    WeaponShop& shop() { return *WeaponShop::weaponShop.get(); }
    StarPickup& keeper() { return *StarPickup::instance.get(); }
    SaveLoad& service() { return *SaveLoad::saveLoad.get(); }
    // Counts the grid's children from 0. The lookup is made anew on each call, so it follows rows
    // that were rebuilt.
    ItemHolder& row(std::size_t i) {
        auto* grid = h.find("Grid");
        return *grid->children().at(i)->get<ItemHolder>();
    }
    BuyButton& button(std::size_t i) { return *row(i).buyButton->get<BuyButton>(); }
    std::string caption(std::size_t i) { return button(i).buttonText->text; }
    std::string price(std::size_t i) { return row(i).itemPrice->text; }
    std::string picture(std::size_t i) { return row(i).itemImage->picture; }

    // The data folder is fresh for each harness, so no save is there until the test or the game
    // writes one.
    std::filesystem::path saveFile() const { return h.dataDir() / "shop.kelm"; }
    void writeSave(const sf::SaveData& data) {
        ASSERT_TRUE(sf::writeSaveFile(saveFile(), data, sf::kDefaultLibraryName));
    }
    sf::SaveData readSave() {
        auto r = sf::readSaveFile(saveFile());
        // EXPECT, because an ASSERT cannot return from a function with a result; after a failed
        // read the test continues with whatever data the result holds.
        EXPECT_EQ(r.status, sf::LoadResult::Status::Loaded);
        return r.data;
    }

    ebtest::Harness h;
};

} // namespace ebtest
