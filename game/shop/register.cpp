/*
 * Adds the shop's ten component types to the engine's type registry, each under a string that
 * matches its class name. A new shop component needs its own add() line here, and renaming a class
 * leaves its string as it is.
 */
#include "game/register.hpp"

#include "game/shop/BuyItem.hpp"
#include "game/shop/SaveLoad.hpp"
#include "game/shop/ShopSync.hpp"
#include "game/shop/WeaponShop.hpp"
#include "game/shop/holders.hpp"
#include "platform/core/engine.hpp"

// Component types of this subsystem (their class-wide fields are declared in reflect()).
void registerShopTypes(eb::Engine& engine) {
    auto& types = engine.types();
    types.add<SaveLoad>("SaveLoad");
    types.add<WeaponShop>("WeaponShop");
    types.add<ItemHolder>("ItemHolder");
    types.add<BuyButton>("BuyButton");
    types.add<BuyItem>("BuyItem");
    types.add<StorePanel>("StorePanel");
    types.add<CardPanel>("CardPanel");
    types.add<Cannon>("Cannon");
    types.add<CannonArray>("CannonArray");
    types.add<ShopSync>("ShopSync");
}
