#pragma once
// Where the time before the first presented frame goes. Each step is the time
// since the step before it; the first is counted from when the program's
// statics were made (what the loader does before that is not seen here).
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

class StartupProfile {
public:
    using Clock = std::chrono::steady_clock;

    // The one of this run, started when the program's statics were made.
    static StartupProfile& run();

    explicit StartupProfile(Clock::time_point start) : start_(start), last_(start) {}

    // Ends the step running now. Steps after finish() are not kept: the
    // profile is of the start-up only.
    void step(std::string_view name);
    // Ends the start-up (the first frame is on the screen).
    void finish();
    // Ends the start-up at the first presented frame and logs its time. False
    // (and nothing logged) when the start-up had already ended.
    bool firstFramePresented();
    bool finished() const { return finished_; }
    double totalMs() const { return totalMs_; }

    // One line a step, "name  12.3 ms", and the total; steps of one name add up.
    std::string table() const;

private:
    struct Step {
        std::string name;
        double ms;
    };
    Clock::time_point start_, last_;
    std::vector<Step> steps_;
    bool finished_ = false;
    double totalMs_ = 0;
};
