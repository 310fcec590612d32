/*
 * Draws an advertisement into a draw list from back to front: black ground, creative, countdown,
 * pause band and last the close or skip control. Measures are written for a screen 720 high and
 * scaled by the real height. The control's rectangle comes from one function, so a tap tested
 * against it matches what is drawn.
 */
#include "platform/ui/ad_overlay.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace eb {

// At 1280 by 720 this is x 1030, y 610, 220 by 70: 30 from the right edge and 40 from the bottom.
Rect adSkipButton(int width, int height) {
    float k = static_cast<float>(height) / 720.0f;
    return {static_cast<float>(width) - 250 * k, static_cast<float>(height) - 110 * k, 220 * k, 70 * k};
}

bool contains(const Rect& r, float x, float y) {
    return x >= r.x && y >= r.y && x <= r.x + r.w && y <= r.y + r.h;
}

void drawAdOverlay(DrawList& list, const AdOverlay& ad, int width, int height) {
    const float w = static_cast<float>(width), h = static_cast<float>(height), k = h / 720.0f;
    list.image({{0, 0, w, h}, {0, 0, 0, 1}});
    // The size test also guards the divisions below; without a usable creative the screen stays
    // black behind the controls.
    if (ad.creative && ad.creative->width > 0 && ad.creative->height > 0) {
        // Fitted whole, centred: nothing of the creative is cut off.
        float s =
            std::min(w / static_cast<float>(ad.creative->width), h / static_cast<float>(ad.creative->height));
        // A 600 by 600 creative on 1280 by 720 is scaled by 1.2 to 720 by 720 and starts at x 280.
        float cw = static_cast<float>(ad.creative->width) * s,
              ch = static_cast<float>(ad.creative->height) * s;
        UiImage img{{(w - cw) / 2, (h - ch) / 2, cw, ch}, {1, 1, 1, 1}};
        img.picture = ad.creative;
        list.image(img);
    }
    auto text = [&](std::string s, Rect r, float size, HAlign align) {
        UiText t;
        t.text = std::move(s);
        t.fontSize = size * k;
        t.color = {1, 1, 1, 1};
        t.rect = r;
        t.halign = align;
        t.valign = VAlign::Middle;
        t.shadow = {0, 0, 0, 0.7f};
        list.text(std::move(t));
    };
    // The label and the time left, top left, on a dark pill.
    int left = static_cast<int>(std::ceil(std::max(ad.remaining, 0.0f)));
    Rect pill{20 * k, 20 * k, 250 * k, 50 * k};
    list.image({pill, {0, 0, 0, 0.55f}});
    text(ad.label + "  " + std::to_string(left), pill, 26, HAlign::Center);
    if (ad.paused) {
        Rect band{0, h / 2 - 45 * k, w, 90 * k};
        list.image({band, {0, 0, 0, 0.6f}});
        text("Paused - tap to go on", band, 34, HAlign::Center);
    }
    Rect skip = adSkipButton(width, height);
    auto button = [&](const char* label) {
        list.image({skip, {0.08f, 0.08f, 0.1f, 0.85f}});
        list.image({{skip.x, skip.y + skip.h - 4 * k, skip.w, 4 * k}, {1, 0.55f, 0.15f, 1}});
        text(label, skip, 30, HAlign::Center);
    };
    // Closing outranks the skip state, so even an ad that may not be skipped gets its close
    // control.
    if (ad.closable) return button("Close  X");
    if (ad.skipIn < 0) return;
    if (ad.skipIn > 0) {
        list.image({skip, {0, 0, 0, 0.45f}});
        text("Skip in " + std::to_string(static_cast<int>(std::ceil(ad.skipIn))), skip, 26, HAlign::Center);
    } else {
        list.image({skip, {0.08f, 0.08f, 0.1f, 0.85f}});
        list.image({{skip.x, skip.y + skip.h - 4 * k, skip.w, 4 * k}, {1, 0.55f, 0.15f, 1}});
        text("Skip ad  >", skip, 30, HAlign::Center);
    }
}

} // namespace eb
