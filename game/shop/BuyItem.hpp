#pragma once
// A stand-alone purchase button for one ball, not tied to the catalogue.
#include "platform/core/engine.hpp"

class BuyItem : public eb::Behaviour {
public:
    int currentMoney = 0; // stored gems at first frame
    int ballPrice = 0;
    bool isLink = false;
    bool isInstagram = false;
    bool isTwitter = false; // opens the Facebook page
    bool isYoutube = false;
    bool isBought = false;
    int redBallIndex = 0;

    void start() override;
    void BuyCheck();
    void checkButtonInfo() {}
    static void reflect(eb::TypeBuilder<BuyItem>& t);
};
