/*
 * Turns the catalogue of balls into the rows of the Store screen and carries out what a row's
 * button does. A shop scene first registers itself in the static weaponShop, taking over the list
 * of the one registered before if its own is empty, and then spawns a row per entry. A click looks
 * the ball up by number in the registered catalogue, changes ownership, gems and selection there,
 * and afterwards redraws the rows from that state. Redrawing needs both a registered shop and a
 * running score keeper, since the selected number lives in the keeper.
 */
#include "game/shop/WeaponShop.hpp"

#include "game/core/StarPickup.hpp"
#include "game/core/names.hpp"
#include "game/shop/shop_support.hpp"
#include "platform/core/log.hpp"

namespace {

// A row template may leave a widget out; an empty reference is skipped, so the rest of the row is
// still filled in.
void setText(const eb::Ref<eb::Text>& widget, const std::string& text) {
    if (widget) widget->text = text;
}
void setPicture(const eb::Ref<eb::Image>& widget, const std::string& path) {
    if (widget) widget->setPicture(path);
}

} // namespace

void eb::FieldCodec<eb::Weapon>::load(Weapon& v, const Json& j, LoadContext& ctx) {
    if (!j.is_object())
        ctx.fail("expected a ball record { \"weaponName\", \"weaponID\", ... }, got " + jsonKind(j));
    // Keeps null apart from an empty string: null clears the optional, any other value is read
    // into a fresh string by the string codec, which also deals with a value of the wrong kind.
    auto text = [&](std::optional<std::string>& out, const Json& value) {
        if (value.is_null()) return out.reset();
        out.emplace();
        FieldCodec<std::string>::load(*out, value, ctx);
    };
    // Starting from a default record means that keys absent from the object take their defaults
    // instead of what v held before.
    v = Weapon{};
    for (auto& [key, value] : j.items()) {
        // The key stays on the path while its value is read, so that a failure can be reported at
        // that field; the pop after the branches keeps sibling keys from piling up.
        ctx.where.push_back(key);
        if (key == "weaponName")
            text(v.weaponName, value);
        else if (key == "weaponID")
            FieldCodec<int>::load(v.weaponID, value, ctx);
        else if (key == "unboughtSpriteName")
            text(v.unboughtSpriteName, value);
        else if (key == "boughtSpriteName")
            text(v.boughtSpriteName, value);
        else if (key == "weaponPrice")
            FieldCodec<int>::load(v.weaponPrice, value, ctx);
        else if (key == "bought")
            FieldCodec<bool>::load(v.bought, value, ctx);
        else if (key == "isLink")
            FieldCodec<bool>::load(v.isLink, value, ctx);
        else if (key == "isInstagram")
            FieldCodec<bool>::load(v.isInstagram, value, ctx);
        else if (key == "isFacebook")
            FieldCodec<bool>::load(v.isFacebook, value, ctx);
        else if (key == "isYoutube")
            FieldCodec<bool>::load(v.isYoutube, value, ctx);
        else
            ctx.fail("unknown ball field");
        ctx.where.pop_back();
    }
}

// ---------------------------------------------------------------- WeaponShop

void WeaponShop::awake() {
    if (standIn && !weaponShop) weaponShop = this;
}

void WeaponShop::start() {
    if (standIn) return;
    // A shop without a list of its own shows the registered catalogue, with
    // what this run already knows about it.
    if (weaponList.empty() && weaponShop && weaponShop.get() != this) weaponList = weaponShop->weaponList;
    // Comes after the copy above, which still needs the previously registered shop. From here on
    // the buttons and the save code work on this list.
    weaponShop = this;
    FillList();
}

// Rows are added to whatever the grid and both lists already hold; nothing is cleared first. When
// a template lacks a needed part the loop stops, so the rows built are those of the first entries,
// without gaps.
void WeaponShop::FillList() {
    for (const eb::Weapon& w : weaponList) {
        eb::SceneObject* row = eb::engine().spawn(itemHolderPrefab);
        if (!row) return; // the engine said why
        // The row keeps the template's placement, now relative to the grid.
        row->setParent(grid.get(), false);
        auto* holder = row->get<ItemHolder>();
        if (!holder) {
            eb::log::error("WeaponShop: row template \"" + itemHolderPrefab.name +
                           "\" has no ItemHolder; the shop lists only the balls before \"" +
                           w.weaponName.value_or("") + "\"");
            return;
        }
        setText(holder->itemName, w.weaponName.value_or(""));
        setText(holder->itemPrice, std::to_string(w.weaponPrice));
        holder->itemID = w.weaponID;
        auto* button = holder->buyButton ? holder->buyButton->get<BuyButton>() : nullptr;
        if (!button) {
            eb::log::error("WeaponShop: the buyButton of row template \"" + itemHolderPrefab.name +
                           "\" has no BuyButton; the shop lists only the balls before \"" +
                           w.weaponName.value_or("") + "\"");
            return;
        }
        // Holder and button get the same number: the button finds its catalogue entry by it, and
        // UpdateSprite and rowOf find the row by it.
        button->weaponID = w.weaponID;
        if (w.isLink && !w.bought) showPage(*holder, *button, w);
        // Reached only once the row has passed its checks, so in a first fill position p here is
        // entry p of weaponList. UpdateSprite relies on that to pick a row's own pictures.
        itemHolderList.push_back(row);
        buyButtonList.push_back(holder->buyButton);
        setPicture(holder->itemImage, shop::spritePath(w.bought ? w.boughtSpriteName : w.unboughtSpriteName));
    }
}

// A price line that is a word ("Sold!", a page's name) stands alone, centred
// where gem and number were.
void WeaponShop::wordForPrice(ItemHolder& holder, const std::string& word) {
    if (!holder.itemPrice) return;
    setText(holder.itemPrice, word);
    holder.itemPrice->alignment = "center";
    // Centring works on the text's own box, so the box is moved to the middle and made as wide as
    // its parent; without a parent rectangle it keeps its width.
    if (auto* place = holder.itemPrice->object()->get<eb::UIRect>()) {
        place->position.x = 0;
        if (auto* line = holder.itemPrice->object()->parent()
                             ? holder.itemPrice->object()->parent()->get<eb::UIRect>()
                             : nullptr)
            place->size.x = line->size.x;
    }
    if (holder.priceIcon) holder.priceIcon->setActive(false);
}

// A ball that opening a page unlocks says which page, not "0 GET"; one that
// also asks for gems held keeps its price.
void WeaponShop::showPage(ItemHolder& holder, BuyButton& button, const eb::Weapon& w) {
    // Same order of flags as shop::pageSetting, so the row names the page that the click opens.
    // With both isInstagram and isYoutube set it reads "Instagram" and opens the Instagram
    // address.
    const char* page = w.isInstagram ? "Instagram" : w.isFacebook ? "Facebook" : w.isYoutube ? "YouTube" : "";
    // A price of 0 gives way to the page's name; a price of 50 stays visible as the gems to hold,
    // and only the button's caption changes.
    if (w.weaponPrice <= 0) wordForPrice(holder, page);
    setText(button.buttonText, "OPEN");
}

void WeaponShop::showShortfall(const eb::Weapon& w, int gems) {
    if (!message) return;
    // A negative balance counts as 0: for a price of 100, a balance of 99 gives "1 more gem" and
    // one of -5 gives "100 more gems".
    const int missing = w.weaponPrice - std::max(gems, 0);
    message->text = std::to_string(missing) + (missing == 1 ? " more gem" : " more gems") + " for the " +
                    w.weaponName.value_or("ball") +
                    ". Gems come from the rings in every level and from WATCH AD in a world's menu.";
    if (messagePanel) messagePanel->setActive(true);
    // A later press shows its own message for the whole time.
    cancelInvoke();
    // The method is found by its name, which must match the op registered in reflect.
    invoke("HideMessage", 4);
}

void WeaponShop::HideMessage() {
    if (messagePanel) messagePanel->setActive(false);
}

void WeaponShop::UpdateSprite(int weaponID) {
    // Bounded by both lists, because there are fewer rows than entries when FillList stopped
    // early.
    for (std::size_t p = 0; p < itemHolderList.size() && p < weaponList.size(); ++p) {
        eb::SceneObject* row = itemHolderList[p].get();
        auto* holder = row ? row->get<ItemHolder>() : nullptr;
        if (!holder || holder->itemID != weaponID) continue;
        // The picture comes from the entry the row was built from.
        const eb::Weapon& own = weaponList[p];
        // Several entries may share a number, so ownership is looked up by number while the
        // picture names come from the row's own entry. The unbought case leaves the price text
        // alone; undoPurchase puts that back from its record.
        for (const eb::Weapon& e : weaponList) {
            if (e.weaponID != weaponID) continue;
            if (e.bought) {
                setPicture(holder->itemImage, shop::spritePath(own.boughtSpriteName));
                wordForPrice(*holder, "Sold!");
            } else {
                setPicture(holder->itemImage, shop::spritePath(own.unboughtSpriteName));
            }
        }
    }
}

ItemHolder* WeaponShop::rowOf(int weaponID) const {
    // This object outlives its scene, so the rows may be gone while the catalogue is still in use.
    if (!hasRows()) return nullptr;
    for (const auto& object : itemHolderList) {
        auto* holder = object ? object->get<ItemHolder>() : nullptr;
        if (holder && holder->itemID == weaponID) return holder;
    }
    return nullptr;
}

void WeaponShop::UpdateBuyButtons() {
    // Throws when no score keeper runs, even if there are no buttons to update; undoPurchase
    // checks for a keeper before it calls this.
    const int selected = shop::scoreKeeper("UpdateBuyButtons").currentWeaponID;
    for (const auto& object : buyButtonList) {
        auto* b = object ? object->get<BuyButton>() : nullptr;
        if (!b) continue;
        // Captions of balls not owned are left as they are. With ball 3 selected and 3 and 5
        // owned, 3 reads "USING" and 5 reads "USE".
        for (const eb::Weapon& e : weaponList)
            if (e.weaponID == b->weaponID && e.bought)
                setText(b->buttonText, e.weaponID == selected ? "USING" : "USE");
    }
}

void WeaponShop::reflect(eb::TypeBuilder<WeaponShop>& t) {
    t.field("weaponList", &WeaponShop::weaponList)
        .field("buyButtonList", &WeaponShop::buyButtonList)
        .field("itemHolderPrefab", &WeaponShop::itemHolderPrefab)
        .field("grid", &WeaponShop::grid)
        .field("standIn", &WeaponShop::standIn)
        .field("message", &WeaponShop::message)
        .field("messagePanel", &WeaponShop::messagePanel)
        .op("HideMessage", &WeaponShop::HideMessage)
        .op("FillList", &WeaponShop::FillList)
        .op("UpdateBuyButtons", &WeaponShop::UpdateBuyButtons)
        .classField("weaponShop", &WeaponShop::weaponShop);
}

// ---------------------------------------------------------------- ItemHolder

void ItemHolder::reflect(eb::TypeBuilder<ItemHolder>& t) {
    t.field("itemID", &ItemHolder::itemID)
        .field("itemName", &ItemHolder::itemName)
        .field("itemPrice", &ItemHolder::itemPrice)
        .field("itemImage", &ItemHolder::itemImage)
        .field("buyButton", &ItemHolder::buyButton)
        .field("priceIcon", &ItemHolder::priceIcon);
}

// ---------------------------------------------------------------- BuyButton

void BuyButton::BuyWeapon() {
    // For an entry with this number the first case that fits decides: owned selects it, too few
    // gems shows the shortfall and changes nothing, an ordinary ball is paid for, a link ball
    // opens its page. The loop does not stop at a match, so entries sharing the number are each
    // handled.
    if (weaponID == 0) {
        eb::log::info("No Weapon ID Set");
        return;
    }
    WeaponShop& store = shop::registeredShop("BuyWeapon");
    for (std::size_t i = 0; i < store.weaponList.size(); ++i) {
        eb::Weapon& e = store.weaponList[i];
        if (e.weaponID != weaponID) continue;
        if (e.bought) {
            eb::log::info("HAS BEEN BOUGHT ALREADY");
            selectAndRefresh();
            continue;
        }
        // The stored balance, read again for every entry.
        if (const int gems = eb::prefs().getInt(keys::GemScore); e.weaponPrice > gems) {
            eb::log::info("Not Bought");
            store.showShortfall(e, gems);
            continue;
        }
        if (!e.isLink) {
            // Must precede the next three steps: it records the gems, selection and row texts that
            // they change, and undoPurchase can only restore what was recorded before.
            shop::beginPurchase(i);
            e.bought = true;
            shop::payGems(e.weaponPrice);
            selectAndRefresh();
            continue;
        }
        // A link ball's price is only what the player must hold; opening the page unlocks it.
        if (const char* page = shop::pageSetting(e.isInstagram, e.isFacebook, e.isYoutube)) {
            // No gems are taken here and beginPurchase is not called, so this unlock leaves no
            // purchase to take back. A link ball with no page flag set stays locked.
            e.bought = true;
            shop::openPage(page);
            selectAndRefresh();
        }
    }
}

void BuyButton::selectAndRefresh() {
    // Set before the refresh, because UpdateBuyButtons compares against this number to choose
    // between "USING" and "USE".
    shop::scoreKeeper("BuyWeapon").currentWeaponID = weaponID;
    UpdateBuyButton();
}

void BuyButton::UpdateBuyButton() {
    WeaponShop& store = shop::registeredShop("UpdateBuyButton");
    // Goes over all buttons, since the ball selected until now must drop back to "USE"; picture
    // and price change only for this ball.
    store.UpdateBuyButtons();
    store.UpdateSprite(weaponID);
}

void BuyButton::reflect(eb::TypeBuilder<BuyButton>& t) {
    t.field("weaponID", &BuyButton::weaponID)
        .field("buttonText", &BuyButton::buttonText)
        .op("BuyWeapon", &BuyButton::BuyWeapon)
        .op("UpdateBuyButton", &BuyButton::UpdateBuyButton);
}
