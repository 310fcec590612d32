#pragma once
// Reports the game's start to the analytics service.
#include "game/services/IService.hpp"
#include "platform/core/engine.hpp"

namespace GameServices {
class AnalyticService : public eb::Behaviour, public IService {
public:
    void Initialize() override;
    static void reflect(eb::TypeBuilder<AnalyticService>&) {}
};
} // namespace GameServices
