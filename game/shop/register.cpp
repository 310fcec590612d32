#include "game/register.hpp"

#include "game/shop/BuyItem.hpp"
#include "game/shop/SaveLoad.hpp"
#include "game/shop/ShopSync.hpp"
#include "game/shop/WeaponShop.hpp"
#include "game/shop/holders.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/statics.hpp"

// Component types of this subsystem and the resets of its class-wide fields.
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

    eb::Statics::add("SaveLoad", [] { SaveLoad::saveLoad = nullptr; });
    eb::Statics::add("WeaponShop", [] { WeaponShop::weaponShop = nullptr; });
    eb::Statics::add("StorePanel", [] { StorePanel::isUsing = false; });
}
