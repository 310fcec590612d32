/*
 * Finds the ad service an engine uses, advances it at the start of each frame, and provides a
 * scripted one that shows nothing on screen. ScriptedAds runs on its own clock, which moves only
 * in tick(). show() settles the result at once but queues it, and the next tick() hands it to the
 * callback. Calls that matter to a test are recorded in calls_ along the way.
 */
#include "platform/services/ads.hpp"

#include "platform/core/engine.hpp"

#include <algorithm>

namespace eb::services {

const char* toString(ShowResult result) {
    switch (result) {
    case ShowResult::Failed:
        return "Failed";
    case ShowResult::Skipped:
        return "Skipped";
    case ShowResult::Finished:
        return "Finished";
    }
    return "Unknown";
}

namespace {
// What an engine without an ad service sees: nothing is ever ready. It holds
// no state, so every such engine may share it.
class NoAds final : public AdService {
public:
    void initialize(const std::string&, bool) override {}
    bool isSupported() const override { return true; }
    bool isReady(const std::string&) override { return false; }
    std::optional<PlacementContent> placementContent(const std::string&) override { return std::nullopt; }
    void setCallbackPlayerId(PlacementContent& content, const std::string& playerId) override {
        content.callbackPlayerId = playerId;
    }
    void show(const PlacementContent&, ShowFinish) override {}
    void tick(float) override {}
};

class AdsSystem final : public System {
public:
    explicit AdsSystem(Engine& engine) : engine_(engine) {}
    // The service is looked up afresh each frame, so no reference to it is kept here.
    void onFrameStart() override { ads(engine_).tick(engine_.time().unscaledDeltaTime); }

private:
    Engine& engine_;
};
} // namespace

AdService& ads(Engine& engine) {
    static NoAds none;
    AdService* lent = engine.service<AdService>();
    return lent ? *lent : none;
}

AdService& ads(const Component& component) {
    return ads(engineOf(component));
}

void addAdsSystem(Engine& engine) {
    // A second system would tick the service twice per frame and run its clock at double speed.
    if (!engine.system<AdsSystem>()) engine.addSystem(std::make_unique<AdsSystem>(engine));
}

// ---- Scripted ----

bool ScriptedAds::parseMode(const std::string& text, Mode& out) {
    // Names must match exactly, in lower case; for other text `out` is left untouched.
    static const std::pair<const char*, Mode> modes[] = {{"finished", Mode::Finished},
                                                         {"skipped", Mode::Skipped},
                                                         {"failed", Mode::Failed},
                                                         {"never", Mode::Never}};
    for (auto& [name, mode] : modes)
        if (text == name) {
            out = mode;
            return true;
        }
    return false;
}

void ScriptedAds::initialize(const std::string& gameId, bool testMode) {
    calls_.push_back({"initialize", "", gameId, testMode});
    if (initialized_) return; // loads already under way carry on
    initialized_ = true;
    initializedAt_ = clock_;
}

// Records nothing, so the other methods can test readiness without adding an isReady entry to
// calls_.
bool ScriptedAds::readyNow(const std::string& placement) const {
    if (!initialized_ || mode_ == Mode::Never) return false;
    // Loading counts from initialize until the placement has been shown, then from that show. With
    // readyAfter_ at 0.5, initialize at 2 s and a show at 10 s, it is ready from 2.5 s and again
    // from 10.5 s.
    double since = initializedAt_;
    for (auto& r : reloads_)
        if (r.placement == placement) since = r.since;
    // The small slack absorbs rounding in the summed frame times.
    return clock_ + 1e-9 >= since + readyAfter_;
}

bool ScriptedAds::isReady(const std::string& placement) {
    bool ready = readyNow(placement);
    calls_.push_back({"isReady", placement, "", ready});
    return ready;
}

std::optional<PlacementContent> ScriptedAds::placementContent(const std::string& placement) {
    calls_.push_back({"placementContent", placement, "", false});
    if (!readyNow(placement)) return std::nullopt;
    // Numbering starts at 1, so the default 0 marks content that was never handed out, which
    // show() answers with Failed.
    return PlacementContent{placement, nextAd_++, ""};
}

void ScriptedAds::setCallbackPlayerId(PlacementContent& content, const std::string& playerId) {
    content.callbackPlayerId = playerId;
    calls_.push_back({"setCallbackPlayerId", content.placement, playerId, false});
}

void ScriptedAds::show(const PlacementContent& content, ShowFinish finish) {
    calls_.push_back({"show", content.placement, content.callbackPlayerId, static_cast<bool>(finish)});
    // Stands for content that is not ready as well as for Mode::Failed, though in that mode a
    // ready placement still starts reloading.
    ShowResult result = ShowResult::Failed;
    if (content.ad != 0 && readyNow(content.placement)) {
        if (mode_ == Mode::Finished) result = ShowResult::Finished;
        if (mode_ == Mode::Skipped) result = ShowResult::Skipped;
        // The next one loads from now.
        std::erase_if(reloads_, [&](const Reload& r) { return r.placement == content.placement; });
        // The old entry was erased first, so each placement has at most one.
        reloads_.push_back({content.placement, clock_});
    }
    // Failures are queued too, so the callback never runs inside show().
    pending_.push_back({std::move(finish), result, content.placement});
}

void ScriptedAds::tick(float realSeconds) {
    clock_ += std::max(realSeconds, 0.0f);
    // Finishes may show again: deliver what was pending before this tick.
    auto due = std::move(pending_);
    // A moved-from vector has no guaranteed contents, so it is emptied before callbacks can add to
    // it.
    pending_.clear();
    for (auto& p : due) {
        calls_.push_back({"finish", p.placement, toString(p.result), false});
        if (p.finish) p.finish(p.result);
    }
}

int ScriptedAds::count(const std::string& op) const {
    return static_cast<int>(
        std::count_if(calls_.begin(), calls_.end(), [&](const AdCall& c) { return c.op == op; }));
}

} // namespace eb::services
