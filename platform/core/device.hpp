#pragma once
// Device facilities the game asks for: web links and haptic impacts. Every
// request is recorded (tests assert on it); the window layer installs the
// real handlers.
#include <functional>
#include <string>
#include <vector>

namespace eb {

enum class HapticImpact { Light, Medium, Heavy };

class Device {
public:
    // Opens an http or https address; anything else is refused with a warning.
    bool openLink(const std::string& url);
    void hapticImpact(HapticImpact impact);

    std::vector<std::string> linksOpened;
    std::vector<std::string> linksRefused;
    std::vector<HapticImpact> haptics;

    std::function<bool(const std::string&)> linkHandler;
    std::function<void(HapticImpact)> hapticHandler;
};

} // namespace eb
