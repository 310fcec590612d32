// Impacts through the Vibration API, as long as the desktop's pad rumbles.
#include "platform/web/media.hpp"

extern "C" void eb_web_vibrate(int ms);

namespace eb::web {

void vibrate(HapticImpact impact) {
    static constexpr int kMs[] = {35, 60, 110};
    eb_web_vibrate(kMs[static_cast<int>(impact)]);
}

} // namespace eb::web
