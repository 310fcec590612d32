#pragma once
// Frame pacing: the last few hundred present-to-present times, drawn as a
// graph against the display's interval, and optionally written to a file
// (one time per line, in milliseconds) for scripts to read.
#include "platform/render/draw_list.hpp"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace eb {

struct PacingSummary {
    double p50 = 0, p99 = 0;
    double withinShare = 0; // of frames within `tolerance` ms of the interval
};
// Percentiles by nearest rank; an empty list gives zeros.
PacingSummary summarizePacing(std::vector<double> ms, double intervalMs, double toleranceMs = 1.0);

class FrameTimes {
public:
    static constexpr int kShown = 240;

    FrameTimes() = default;
    ~FrameTimes();
    FrameTimes(const FrameTimes&) = delete;
    FrameTimes& operator=(const FrameTimes&) = delete;

    // Starts writing every added time to `file`; false with `error` set if it cannot be created.
    bool logTo(const std::string& file, std::string& error);
    void add(float ms);
    void setInterval(float ms) { intervalMs_ = ms; }
    float interval() const { return intervalMs_; }
    // Oldest first, at most kShown.
    std::vector<float> recent() const;
    // Bars of the recent times in `area`, twice the interval tall, with the interval as a line.
    void draw(DrawList& list, Rect area) const;

private:
    std::array<float, kShown> ring_{};
    int next_ = 0, count_ = 0;
    float intervalMs_ = 1000.0f / 60.0f;
    std::FILE* log_ = nullptr;
};

} // namespace eb
