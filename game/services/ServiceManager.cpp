#include "game/services/ServiceManager.hpp"

#include <stdexcept>

namespace GameServices {

void ServiceManager::start() {
    if (!instance)
        instance = this;
    else if (instance.get() != this)
        eb::engine().destroy(object()); // at the end of the frame; the set-up below still runs
    eb::engine().keepAcrossLoads(object());
    SetUpServices();
}

void ServiceManager::SetUpServices() {
    Ads = get<AdService>();
    Analytics = get<AnalyticService>();
    _serviceManagers.push_back(Analytics.get());
    _serviceManagers.push_back(Ads.get());
    for (IService* service : _serviceManagers) {
        // A missing service ends the set-up here, as any failing Initialize does.
        if (!service) throw std::runtime_error("a service is missing from the service object");
        service->Initialize();
    }
}

} // namespace GameServices
