#pragma once
// What the shop's buttons share: the score keeper and shop they need, gem
// payments, the makers' pages and picture paths.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

class StarPickup;
class WeaponShop;

namespace shop {

// The running score keeper / the registered shop; MissingObjectError naming
// `who` when there is none.
StarPickup& scoreKeeper(const char* who);
WeaponShop& registeredShop(const char* who);

// The gem balance purchases are paid from.
int gemBalance();
// Takes `price` gems from the balance and stores the new balance.
void payGems(int price);

// A paid purchase is whole only once the save file holds the ball and the
// preferences hold the lower balance. Until then this keeps what the click
// changed, so that it can be taken back in memory and on screen.
struct Purchase {
    std::uint64_t frame = 0; // the click's frame: only its own save commits it
    std::size_t entry = 0;
    int weaponID = 0;
    int gems = 0;       // StarPickup::gem before
    int storedGems = 0; // "GemScore" before
    bool hadKeeper = false;
    int selected = 0;
    std::string caption, price, picture; // the ball's row before
};
// Called by BuyWeapon before it pays for catalogue entry `entry`.
void beginPurchase(std::size_t entry);
// The purchase of this frame's click, if it paid; it is forgotten either way.
std::optional<Purchase> takePurchase();
// Takes the purchase back: not owned, the gems returned, the old selection and row.
void undoPurchase(const Purchase& p);

// Opens the address held by a link setting ("instagramAddress"...).
void openPage(const char* settingKey);
// The link setting of a ball's page, the first set flag in the order
// Instagram, Facebook, YouTube; nullptr when none is set.
const char* pageSetting(bool instagram, bool facebook, bool youtube);

// Resource path of a ball picture; a null name reads as empty.
std::string spritePath(const std::optional<std::string>& name);

} // namespace shop
