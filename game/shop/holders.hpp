/*
 * Plain data holders that contain no game logic: each type registers its fields under string names
 * in reflect, so that scene content can fill them. The names in the strings are the ones content
 * uses, so renaming a member alone leaves content working, while changing a string breaks it.
 */
#pragma once
// Shop panels whose fields only scene content sets and reads.
#include "platform/core/engine.hpp"
#include "platform/scene/components.hpp"

#include <string>
#include <vector>

class StorePanel : public eb::Behaviour {
public:
    eb::Ref<eb::SceneObject> itemImageLock;
    eb::Ref<eb::SceneObject> itemImageUnlock;
    eb::Ref<eb::SceneObject> itemName;
    eb::Ref<eb::SceneObject> GemIcon;
    // Held as a scene object, not as a text component; code that wants to change the words must
    // first get the component from it.
    eb::Ref<eb::SceneObject> CostText;
    std::string ballName;
    eb::TemplateRef ballPrefab;
    // One value shared by all panels of this type, hence registered with classField and not with
    // field.
    static inline bool isUsing = false;

    static void reflect(eb::TypeBuilder<StorePanel>& t) {
        t.field("itemImageLock", &StorePanel::itemImageLock)
            .field("itemImageUnlock", &StorePanel::itemImageUnlock)
            .field("itemName", &StorePanel::itemName)
            .field("GemIcon", &StorePanel::GemIcon)
            .field("CostText", &StorePanel::CostText)
            .field("ballName", &StorePanel::ballName)
            .field("ballPrefab", &StorePanel::ballPrefab)
            .classField("isUsing", &StorePanel::isUsing);
    }
};

class CardPanel : public eb::Behaviour {
public:
    eb::Ref<eb::Text> cannonName;
    eb::Ref<eb::Text> cannonPrice;
    eb::Ref<eb::Image> cannonImage;
    eb::Ref<eb::Button> buyAndUseButton;

    static void reflect(eb::TypeBuilder<CardPanel>& t) {
        t.field("cannonName", &CardPanel::cannonName)
            .field("cannonPrice", &CardPanel::cannonPrice)
            .field("cannonImage", &CardPanel::cannonImage)
            .field("buyAndUseButton", &CardPanel::buyAndUseButton);
    }
};

class Cannon : public eb::Behaviour {
public:
    // Stays 0 when content gives no value.
    int cost = 0;
    static void reflect(eb::TypeBuilder<Cannon>& t) { t.field("cost", &Cannon::cost); }
};

class CannonArray : public eb::Behaviour {
public:
    std::vector<eb::AssetRef<eb::Sprite>> cannonImages;
    // Nothing here ties the length of this list to that of cannonImages, so check both before
    // using one index for the two.
    std::vector<eb::TemplateRef> cannonPrefabs;
    static void reflect(eb::TypeBuilder<CannonArray>& t) {
        t.field("cannonImages", &CannonArray::cannonImages)
            .field("cannonPrefabs", &CannonArray::cannonPrefabs);
    }
};
