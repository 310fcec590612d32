#include "platform/sdl/device_handlers.hpp"

#include <gtest/gtest.h>

namespace eb {
namespace {

// No controller here: the request is still recorded by the device, and the
// handler says nothing rumbled instead of failing.
TEST(DeviceHandlers, ImpactsWithoutAControllerAreRecordedAndHarmless) {
    Device device;
    ControllerRumble rumble;
    installDeviceHandlers(device, rumble);
    EXPECT_TRUE(device.linkHandler);
    device.hapticImpact(HapticImpact::Heavy);
    device.hapticImpact(HapticImpact::Light);
    EXPECT_EQ(device.haptics, (std::vector<HapticImpact>{HapticImpact::Heavy, HapticImpact::Light}));
    EXPECT_FALSE(rumble.impact(HapticImpact::Medium));
    // Refused addresses never reach the browser handler.
    int launched = 0;
    device.linkHandler = [&](const std::string&) { return ++launched > 0; };
    EXPECT_FALSE(device.openLink("file:///etc/passwd"));
    EXPECT_TRUE(device.openLink("https://example.com"));
    EXPECT_EQ(launched, 1);
}

} // namespace
} // namespace eb
