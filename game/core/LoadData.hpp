#pragma once
// Reads the shop save file when a level starts, which sets the selected ball.
#include "platform/core/engine.hpp"

class LoadData : public eb::Behaviour {
public:
    void awake() override;
    // Both leave an unreadable-file error to the caller.
    void LoadInfo();
    void SaveInfo();
    static void reflect(eb::TypeBuilder<LoadData>& t);
};
