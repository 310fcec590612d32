#pragma once
// Impact vibrations. Every request is recorded (tests assert on the list);
// with the device enabled, an attached game controller rumbles too.
#include <cstdint>
#include <vector>

typedef struct _SDL_GameController SDL_GameController;

namespace eb {

enum class HapticImpact : std::uint8_t { Light, Medium, Heavy };

class Haptics {
  public:
    Haptics() = default;
    ~Haptics();
    Haptics(const Haptics&) = delete;
    Haptics& operator=(const Haptics&) = delete;

    // Off by default: headless runs and tests never touch a device.
    void setDeviceEnabled(bool on);
    bool deviceEnabled() const { return deviceEnabled_; }

    void impact(HapticImpact strength);

    const std::vector<HapticImpact>& recorded() const { return recorded_; }
    void clearRecorded() { recorded_.clear(); }

  private:
    SDL_GameController* controller();

    bool deviceEnabled_ = false;
    bool sdlInit_ = false;
    SDL_GameController* controller_ = nullptr;
    std::vector<HapticImpact> recorded_;
};

} // namespace eb
