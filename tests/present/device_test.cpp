// Links and haptics: the calls that leave the game are checked and recorded.
#include "platform/core/log.hpp"
#include "platform/present/haptics.hpp"
#include "platform/present/links.hpp"

#include <gtest/gtest.h>

namespace eb {
namespace {

TEST(Links, OnlyWebAddressesAreOpenedAndEveryRequestIsRecorded) {
    const std::pair<const char*, bool> cases[] = {
        {"https://example.com/makers", true},
        {"HTTP://example.com", true},
        {"https://example.com:8443/a?b=c#d", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"mailto:someone@example.com", false},
        {"intent://scan/#Intent;scheme=zxing;end", false},
        {"https://", false},
        {"https:///path", false},
        {"http//example.com", false},
        {"https://example.com/a b", false},
        {"https://example.com/\"; rm -rf ~", false},
        {"", false},
        {"example.com", false},
    };
    log::startCapture();
    LinkOpener links; // launching stays off: no browser in tests
    int refused = 0;
    for (auto [url, ok] : cases) {
        EXPECT_EQ(links.open(url), ok) << url;
        refused += !ok;
    }
    ASSERT_EQ(links.recorded().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(links.recorded()[i].url, cases[i].first);
        EXPECT_EQ(links.recorded()[i].accepted, cases[i].second);
    }
    EXPECT_EQ(log::count("Link \"file:///etc/passwd\" refused: only http and https addresses are opened"), 1);
    int warnings = 0;
    for (const auto& l : log::captured())
        warnings += l.level == LogLevel::Warning;
    EXPECT_EQ(warnings, refused);
    log::stopCapture();
}

TEST(Haptics, ImpactsAreRecordedWithOrWithoutADevice) {
    Haptics h;
    h.impact(HapticImpact::Light);
    h.impact(HapticImpact::Heavy);
    h.setDeviceEnabled(true); // no controller attached here: still recorded
    h.impact(HapticImpact::Medium);
    EXPECT_EQ(h.recorded(),
              (std::vector<HapticImpact>{HapticImpact::Light, HapticImpact::Heavy, HapticImpact::Medium}));
    h.clearRecorded();
    EXPECT_TRUE(h.recorded().empty());
}

} // namespace
} // namespace eb
