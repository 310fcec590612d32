#pragma once
// One frame of a busy level — course, bouncing ball, gems, five particle effects, a
// camera shake and the full HUD — drawn the same by eb-present-demo (to look
// at) and by BM_RenderFrame (to time).
#include "platform/motion/shake.hpp"
#include "platform/render/draw_list.hpp"
#include "platform/render/particles.hpp"
#include "platform/ui/picture.hpp"

#include <cstdint>
#include <vector>

namespace eb {

class SampleFrame {
public:
    static constexpr float kDt = 1.0f / 60.0f;

    // The two pictures the HUD uses, as RGBA pixels of a square of `size`.
    static std::vector<std::uint8_t> gemPixels(int size);
    static std::vector<std::uint8_t> discPixels(int size);

    // Pictures made straight from those pixels (the demo loads them from
    // PNG files instead, to go through the picture store).
    SampleFrame();
    SampleFrame(Picture gem, Picture disc);

    // Advances one frame of kDt (effects, shake) and fills `d` with frame
    // `frame`, counted from 0, for a screen of that size.
    void build(int frame, int width, int height, DrawList& d);

private:
    void buildCourse(DrawList& d, float t) const;
    void buildHud(DrawList& d, int frame, int w, int h, float t) const;

    Picture gem_, disc_;
    ParticleSim fire_, fireworks_, confetti_, wind_, burst_;
    CameraShaker shaker_{4};
};

} // namespace eb
