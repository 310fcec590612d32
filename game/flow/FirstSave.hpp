#pragma once
// The shop save file after the first play: written on the first counted
// start of a level, read back on every later one. IntroSave lets an intro's
// start button write it before any play has been counted.
#include "platform/core/engine.hpp"

class FirstSave : public eb::Behaviour {
public:
    int FirstRun = 0;
    int curID = 0;
    void start() override;
    void Save();
    void Load();
    static void reflect(eb::TypeBuilder<FirstSave>& t);
};

class IntroSave : public eb::Behaviour {
public:
    int FirstRun = 0;
    void awake() override;
    void start() override;
    void Save();
    void Load();
    static void reflect(eb::TypeBuilder<IntroSave>& t);
};
