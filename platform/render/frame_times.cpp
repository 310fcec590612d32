/*
 * Keeps the latest frame times in a fixed ring, writes each to a log if one is open, and draws
 * them as bars. Once the ring is full, adding overwrites the oldest time; reading walks forward
 * from the oldest, and drawing uses that ordered copy. The percentile summary stands apart and
 * works on any list it is given.
 */
#include "platform/render/frame_times.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace eb {

PacingSummary summarizePacing(std::vector<double> ms, double intervalMs, double toleranceMs) {
    PacingSummary s;
    // The ranks and the share below would index into and divide by a size of zero.
    if (ms.empty()) return s;
    std::sort(ms.begin(), ms.end());
    auto rank = [&](double p) {
        // With 10 times, 0.99 gives ceil(9.9) = 10, so index 9, the largest.
        auto i = static_cast<std::size_t>(std::ceil(p * static_cast<double>(ms.size())));
        return ms[std::clamp<std::size_t>(i, 1, ms.size()) - 1];
    };
    s.p50 = rank(0.50);
    s.p99 = rank(0.99);
    auto within = std::count_if(ms.begin(), ms.end(), [&](double t) {
        return std::abs(t - intervalMs) <= toleranceMs + 1e-9;
    }); // the edge is in
    s.withinShare = static_cast<double>(within) / static_cast<double>(ms.size());
    return s;
}

FrameTimes::~FrameTimes() {
    if (log_) std::fclose(log_);
}

bool FrameTimes::logTo(const std::string& file, std::string& error) {
    std::FILE* f = std::fopen(file.c_str(), "w");
    if (!f) {
        error = file + ": " + std::strerror(errno);
        return false;
    }
    // Closed only once the new file is open, so a failed call leaves the current log running.
    if (log_) std::fclose(log_);
    log_ = f;
    return true;
}

void FrameTimes::add(float ms) {
    ring_[static_cast<std::size_t>(next_)] = ms;
    next_ = (next_ + 1) % kShown;
    count_ = std::min(count_ + 1, kShown);
    // Line-buffered by hand: a run that is killed keeps what it measured.
    if (log_ && std::fprintf(log_, "%.3f\n", static_cast<double>(ms)) > 0 && count_ % 60 == 0)
        std::fflush(log_);
}

std::vector<float> FrameTimes::recent() const {
    std::vector<float> out;
    out.reserve(static_cast<std::size_t>(count_));
    // Adding kShown keeps the index from going negative: with next_ 10 and a full ring, i = 0
    // gives (10 - 240 + 240) % 240 = 10, the oldest slot.
    for (int i = 0; i < count_; ++i)
        out.push_back(ring_[static_cast<std::size_t>((next_ - count_ + i + kShown) % kShown)]);
    return out;
}

void FrameTimes::draw(DrawList& list, Rect area) const {
    list.image({area, {0, 0, 0, 0.6f}});
    // The floor of 1 ms keeps a zero interval from dividing by zero.
    const float top = std::max(intervalMs_ * 2, 1.0f), barW = area.w / static_cast<float>(kShown);
    const std::vector<float> times = recent();
    // Bars end at the right edge: 60 times in an area 480 wide take 2 each and start 360 from its
    // left.
    const float x0 = area.x + area.w - barW * static_cast<float>(times.size());
    for (std::size_t i = 0; i < times.size(); ++i) {
        float h = std::min(times[i] / top, 1.0f) * area.h;
        // Green inside the ±1 ms band, orange when late, blue when early.
        float off = times[i] - intervalMs_;
        Color c = std::abs(off) <= 1 ? Color{0.4f, 1, 0.5f, 1}
                  : off > 0          ? Color{1, 0.55f, 0.2f, 1}
                                     : Color{0.4f, 0.7f, 1, 1};
        list.image({{x0 + barW * static_cast<float>(i), area.y + area.h - h, std::max(barW, 1.0f), h}, c});
    }
    list.image({{area.x, area.y + area.h * 0.5f, area.w, 1}, {1, 1, 1, 0.9f}}); // the interval
}

} // namespace eb
