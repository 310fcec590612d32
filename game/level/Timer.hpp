#pragma once
// The distance counter: the time played, shown in hundredths as metres.
#include "platform/core/engine.hpp"
#include "platform/present/scene/components.hpp"

#include <string>

class Timer : public eb::Behaviour {
public:
    // Never reset: the distance carries on across restarts and scenes.
    static inline float timePassed = 0;
    eb::Ref<eb::Text> CountUpText;

    void update() override;
    static void reflect(eb::TypeBuilder<Timer>& t);

private:
    std::string newText;
    std::string str1 = ".";
    std::string result;
};
