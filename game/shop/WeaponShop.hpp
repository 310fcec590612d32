#pragma once
// The shop: its catalogue of balls, one row per ball on the "Store" screen and
// each row's buy / use button.
#include "game/shop/weapon.hpp"
#include "platform/core/engine.hpp"
#include "platform/scene/components.hpp"

#include <vector>

namespace eb {
// A catalogue entry in content: an object with the record's fields, each
// optional; a null string stays null, as it may in a stored file.
template <> struct FieldCodec<Weapon> { static void load(Weapon& v, const Json& j, LoadContext& ctx); };
} // namespace eb

// One row of the shop.
class ItemHolder : public eb::Behaviour {
public:
    int itemID = 0; // ball number, set when the row is built
    eb::Ref<eb::Text> itemName;
    eb::Ref<eb::Text> itemPrice;
    eb::Ref<eb::Image> itemImage;
    eb::Ref<eb::SceneObject> buyButton; // carries the row's BuyButton
    // The gem beside the price; hidden for a ball that a page opens for free.
    eb::Ref<eb::SceneObject> priceIcon;

    static void reflect(eb::TypeBuilder<ItemHolder>& t);
};

// A row's button: buys, unlocks or selects its ball.
class BuyButton : public eb::Behaviour {
public:
    int weaponID = 0; // set when the row is built; 0 means none
    eb::Ref<eb::Text> buttonText;

    void BuyWeapon();
    void UpdateBuyButton();
    static void reflect(eb::TypeBuilder<BuyButton>& t);

private:
    void selectAndRefresh();
};

class WeaponShop : public eb::Behaviour {
public:
    // The last shop shown. Kept after its scene has gone: its catalogue is
    // what the save file is written from and read into.
    static inline eb::Keep<WeaponShop> weaponShop;

    std::vector<eb::Weapon> weaponList;
    std::vector<eb::Ref<eb::SceneObject>> buyButtonList; // per row, catalogue order
    eb::TemplateRef itemHolderPrefab;
    eb::Ref<eb::SceneObject> grid; // the rows go under it; its layout arranges them
    // A catalogue without rows for scenes other than the Store (menus,
    // intros, levels): it registers at creation when no shop is registered, so
    // the save file can be written and read before the Store was ever shown.
    bool standIn = false;
    // Says why a ball cannot be had yet (how many gems are missing, and where gems come from).
    eb::Ref<eb::Text> message;
    eb::Ref<eb::SceneObject> messagePanel; // shown with it for a few seconds

    void awake() override;
    void start() override;
    void FillList();
    // Picture and price text of the rows of one ball.
    void UpdateSprite(int weaponID);
    // Captions of the owned balls' buttons.
    void UpdateBuyButtons();
    void showShortfall(const eb::Weapon& w, int gems);
    void HideMessage();
    // Whether the rows exist: the shop's scene is still loaded.
    bool hasRows() const { return !removed(); }
    // The first row of a ball; null when it has none (or the rows are gone).
    ItemHolder* rowOf(int weaponID) const;

    static void reflect(eb::TypeBuilder<WeaponShop>& t);

private:
    static void showPage(ItemHolder& holder, BuyButton& button, const eb::Weapon& w);
    static void wordForPrice(ItemHolder& holder, const std::string& word);
    std::vector<eb::Ref<eb::SceneObject>> itemHolderList; // catalogue order
};
