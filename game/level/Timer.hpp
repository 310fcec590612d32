#pragma once
// The distance counter: the time played, shown in hundredths as metres.
#include "platform/core/engine.hpp"
#include "platform/scene/components.hpp"

#include <string>

class Timer : public eb::Behaviour {
public:
    // The distance of this attempt: each level start (and restart) counts from 0.
    static inline float timePassed = 0;
    eb::Ref<eb::Text> CountUpText;

    void awake() override;
    void update() override;
    static void reflect(eb::TypeBuilder<Timer>& t);

private:
    std::string newText;
    std::string str1 = ".";
    std::string result;
};
