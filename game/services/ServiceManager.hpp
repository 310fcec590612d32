#pragma once
// Starts the services once its first frame comes; its object is kept across
// scene loads.
#include "game/services/AdService.hpp"
#include "game/services/AnalyticService.hpp"
#include "game/services/IService.hpp"
#include "platform/core/engine.hpp"

#include <vector>

namespace GameServices {
class ServiceManager : public eb::Behaviour {
public:
    static inline eb::Ref<ServiceManager> instance;
    static inline eb::Ref<AdService> Ads;
    static inline eb::Ref<AnalyticService> Analytics;

    void start() override;
    static void reflect(eb::TypeBuilder<ServiceManager>& t) {
        t.classField("instance", &ServiceManager::instance)
            .classField("Ads", &ServiceManager::Ads)
            .classField("Analytics", &ServiceManager::Analytics);
    }

private:
    void SetUpServices();
    std::vector<IService*> _serviceManagers;
};
} // namespace GameServices
