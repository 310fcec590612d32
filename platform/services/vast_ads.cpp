/*
 * Fills each ad placement from a VAST server or from the game's own house ads, shows the result as
 * a pod of ads, and reports its events to tracker addresses. load hands a placement's worker a
 * fetch, which follows wrappers and probes videos off the main thread, then queues its result in
 * done_. tick runs those results on the main thread, filling slots_. show moves a slot's ad into
 * showing_, presentFrame drives it, and endAd either begins the next ad or closes the show. Finish
 * callbacks wait in pending_ for the next tick, so they do not run from inside show or
 * presentFrame.
 */
#include "platform/services/vast_ads.hpp"

#include "platform/core/content.hpp"
#include "platform/core/files.hpp"
#include "platform/core/log.hpp"
#include "platform/scene/present_system.hpp"
#include "platform/services/http.hpp"
#include "platform/services/video.hpp"
#include "platform/ui/ad_overlay.hpp"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <random>

namespace eb::services {

namespace fs = std::filesystem;

// One ad ready to play, either a house picture or a probed video. It is shared because the fetch
// builds it on a worker and the main thread takes it over.
struct VastAds::Creative {
    // Given when the load is delivered. show compares it with the id in the content it is handed,
    // so content obtained for an earlier ad fails instead of showing a newer one.
    std::uint64_t id = 0;
    std::string placement;
    bool house = false;
    // A house ad's picture is decoded when it is shown and goes when it closes:
    // a placement may wait a whole session without ever being shown.
    std::string housePicture; // below the content folder
    Picture picture;
    std::shared_ptr<const VideoClip> video;
    double duration = 5; // the media's own length
    // Seconds into this ad from which it may be skipped; none means it cannot be skipped before
    // the show's time cap.
    std::optional<double> skipOffset;
    vast::Trackers trackers;
    std::string clickThrough, assetUri;
    std::vector<std::shared_ptr<Creative>> rest; // the pod's ads after this one
};

// Exists from show to close; a non-null showing_ is what makes a second show fail.
struct VastAds::Showing {
    std::shared_ptr<Creative> ad; // the one on screen
    std::vector<std::shared_ptr<Creative>> rest;
    ShowFinish finish;
    ShowResult result = ShowResult::Finished; // the show's, so far
    // Restarts at zero with each ad while total runs on: 3 s into the second of two 15 s ads, t is
    // 3 and total is 18.
    double t = 0;                             // into this ad
    double total = 0;                         // into the show
    int quartiles = 0;                        // first, mid, third fired so far
    // Parallel to the ad's trackers.events, so begin must size it again for each ad.
    std::vector<bool> progressFired;
    std::unique_ptr<VideoPlayer> player;
    bool sound = false;  // the advertisement's sound plays and the game's is ducked
    bool paused = false; // by a click through, until the next tap
    // Holds the combined state of the service's hold and a click-through pause, so that only a
    // change between the two is reported.
    bool held = false;   // as the trackers heard it last
    bool muted = false;
    // A house ad's picture, decoded on a worker from the show on: its time starts when it is there.
    PendingPicture decoding;
};

// One placement's fetch, on its worker.
struct VastAds::Fetch {
    std::string placement;
    http::Options request;
    // Points into the placement's Worker, whose stop joins the thread before the flag can go away.
    const std::atomic<bool>* cancelled = nullptr;
    vast::MacroValues macros;
    std::string problem;             // the first thing that went wrong
    std::vector<std::string> errors; // error trackers, filled in
    // Counts across the whole tree of responses, wrappers included, so nested responses share a
    // single limit.
    int tried = 0;

    // Runs on the worker, so it only collects: load's main-thread callback sends the error
    // addresses and logs the problem. The first problem is kept, but the error addresses of later
    // failures are still added.
    void fail(const std::string& what, int code, const std::vector<std::string>& errorUrls) {
        if (problem.empty()) problem = placement + ": " + what;
        vast::MacroValues m = macros;
        m.errorCode = code;
        for (auto& e : errorUrls)
            errors.push_back(vast::expandMacros(e, m));
    }
};

namespace {
// How far the game's own sound goes down under an advertisement's.
constexpr float kDuckDb = -24.0f;
// A group at or below this is switched off (the settings screen's off is lower still).
constexpr float kOffDb = -80.0f;
// Null while there is no present system; callers must test it and carry on without sound.
AudioSystem* audioSystem() {
    PresentSystem* p = PresentSystem::current();
    return p ? &p->audio() : nullptr;
}
// The game is silent: every group of its sound is switched off.
bool gameMuted(const AudioSystem& audio) {
    for (AudioGroup g : {AudioGroup::Music, AudioGroup::Fx, AudioGroup::Voice})
        if (audio.groupLevelDb(g) > kOffDb) return false;
    return true;
}

std::string timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    // UTC is required here because the format ends in a literal Z.
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// VAST error codes the service reports.
constexpr int kXmlError = 100, kWrongDuration = 202, kWrapperLimit = 302, kNoWrapperResponse = 303,
              kNoAds = 303, kMediaNotFound = 401, kNoSupportedMedia = 403, kMediaNotDecoded = 405;

} // namespace

AdConsent adConsentFromPrefs(const Prefs& prefs) {
    AdConsent c;
    // Only a stored 1 allows personalised ads; a missing key reads as 0 and counts as refusal.
    c.personalised = prefs.getInt(kAdsPersonalisedKey, 0) == 1;
    return c;
}

// Returns false with the reason in error when a check fails. The entries are gathered in a local
// list, so config.houseAds is replaced only once each of them has passed.
bool loadHouseAds(const fs::path& contentDir, VastAdsConfig& config, std::string& error) {
    fs::path file = contentDir / "ads" / "house.json";
    try {
        Json j = ContentLoader::parseFile(file);
        if (!j.is_object() || !j.contains("ads") || !j["ads"].is_array())
            throw ContentError(file.string() + ": expected { \"ads\": [ { \"picture\", \"duration\" } ] }");
        if (auto d = j.find("loadDelay"); d != j.end()) {
            if (!d->is_number() || d->get<double>() < 0 || d->get<double>() > 60)
                throw ContentError(file.string() + ": \"loadDelay\" must be seconds from 0 to 60");
            config.houseLoadDelay = d->get<float>();
        }
        std::vector<HouseAd> ads;
        for (std::size_t i = 0; i < j["ads"].size(); ++i) {
            const Json& a = j["ads"][i];
            std::string where = file.string() + ": ads[" + std::to_string(i) + "]";
            if (!a.is_object() || !a.contains("picture") || !a["picture"].is_string())
                throw ContentError(where + " needs a \"picture\"");
            HouseAd h;
            h.picture = a["picture"].get<std::string>();
            // An absolute path would replace the content folder when the two are joined, and
            // \"..\" could climb out of it. The search is for the two characters anywhere, so a
            // name like a..b.png is refused as well.
            if (h.picture.find("..") != std::string::npos || h.picture.empty() || h.picture[0] == '/')
                throw ContentError(where + ": the picture must lie below the content folder");
            if (auto d = a.find("duration"); d != a.end()) {
                // Zero is refused and 120 is accepted.
                if (!d->is_number() || d->get<double>() <= 0 || d->get<double>() > 120)
                    throw ContentError(where + ": \"duration\" must be seconds from 0 to 120");
                h.duration = d->get<float>();
            }
            // A negative value passes on purpose of the format: houseAd reads it as not skippable,
            // while 0 makes the ad skippable at once.
            if (auto s = a.find("skipAfter"); s != a.end()) {
                if (!s->is_number()) throw ContentError(where + ": \"skipAfter\" must be seconds");
                h.skipAfter = s->get<float>();
            }
            ads.push_back(std::move(h));
        }
        config.houseAds = std::move(ads);
        return true;
    } catch (const ContentError& e) {
        error = e.what();
        return false;
    }
}

// ---- Workers ----

VastAds::Worker::Worker() {
    // Jobs run one at a time in the order posted. The lock is released before a job runs, so post
    // does not wait for a download.
    thread_ = std::make_unique<WorkerThread>([this] {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                // The predicate covers spurious wake-ups and a job posted before the thread began
                // to wait.
                wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
                if (stopping_) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    });
}

VastAds::Worker::~Worker() {
    stop();
}

// A job posted after stop is dropped.
void VastAds::Worker::post(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    if (!stopping_) jobs_.push_back(std::move(job));
    wake_.notify_one();
}

// Drops waiting jobs and raises the cancel flag for the running one, then waits for the thread.
// The flags change under the mutex so the worker cannot miss them between testing its predicate
// and going to sleep.
void VastAds::Worker::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        cancel_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    if (thread_) thread_->join();
}

// ---- The service ----

VastAds::VastAds(VastAdsConfig config) : config_(std::move(config)) {}

VastAds::~VastAds() {
    shutdown();
}

// The workers are stopped before done_ is cleared: a fetch still finishing could otherwise queue a
// callback that holds this object.
void VastAds::shutdown() {
    for (auto& [placement, worker] : fetchers_)
        worker->stop();
    trackers_.stop();
    std::lock_guard lock(doneMutex_);
    done_.clear();
}

// Called from workers; what is queued here runs in tick, which lets the slots and the show be used
// without locks.
void VastAds::post(std::function<void()> onMain) {
    std::lock_guard lock(doneMutex_);
    done_.push_back(std::move(onMain));
}

void VastAds::logOnce(const std::string& problem) {
    if (!problem.empty() && logged_.insert(problem).second) log::warning("Ads: " + problem);
}

// The ids are stored before the loads start because requestUrl writes them into the address.
void VastAds::initialize(const std::string& gameId, bool testMode) {
    gameId_ = gameId;
    testMode_ = testMode;
    initialized_ = true;
    // A repeated initialize only loads what is neither loaded nor loading.
    for (auto& p : config_.placements)
        load(p);
}

vast::MacroValues VastAds::macros(int errorCode) const {
    vast::MacroValues m;
    m.errorCode = errorCode;
    // Drawn anew on each call, so separate tracker calls do not share a cache-busting number.
    m.cacheBuster = static_cast<unsigned>(std::random_device{}());
    m.timestamp = timestamp();
    AdConsent consent = config_.consent ? config_.consent() : AdConsent{};
    m.gdprConsent = consent.gdprConsent;
    m.limitAdTracking = !consent.personalised;
    // Playhead and asset describe the ad on screen at the moment of the call, so an event must be
    // fired before showing_ or its ad is replaced.
    if (showing_) {
        m.playhead = showing_->t;
        m.assetUri = showing_->ad->assetUri;
    }
    return m;
}

std::string VastAds::requestUrl(const std::string& placement) const {
    std::string url = config_.serverTemplate;
    vast::MacroValues m = macros();
    auto replace = [&](const std::string& macro, const std::string& value) {
        std::string encoded = vast::urlEncode(value);
        // The search resumes after the inserted text, so a value is not itself scanned for the
        // same macro. Values are percent-encoded first, which also keeps brackets in a player id
        // from being taken for a VAST macro below.
        for (auto at = url.find(macro); at != std::string::npos; at = url.find(macro, at + encoded.size()))
            url.replace(at, macro.size(), encoded);
    };
    replace("{placement}", placement);
    replace("{gameId}", gameId_);
    replace("{playerId}", playerId_);
    replace("{testMode}", testMode_ ? "1" : "0");
    replace("{gdprConsent}", m.gdprConsent);
    replace("{limitAdTracking}", m.limitAdTracking ? "1" : "0");
    // A request for a coming ad must not carry the position or media address of one that happens
    // to be on screen.
    m.playhead.reset();
    m.assetUri.clear();
    return vast::expandMacros(url, m);
}

void VastAds::load(const std::string& placement) {
    Slot& slot = slots_[placement];
    // One fetch at a time for a placement, and none while an ad is waiting in its slot.
    if (slot.loading || slot.ad) return;
    slot.loading = true;
    auto& worker = fetchers_[placement];
    if (!worker) worker = std::make_unique<Worker>();
    auto f = std::make_shared<Fetch>();
    f->placement = placement;
    f->cancelled = &worker->cancelled();
    f->request.connectTimeout = config_.connectTimeout;
    f->request.timeout = config_.requestTimeout;
    f->request.maxBody = config_.maxResponseBytes;
    f->request.cancel = f->cancelled;
    f->macros = macros();
    f->macros.playhead.reset();
    f->macros.assetUri.clear();
    // Built on the main thread, since it reads the player id and consent. An empty template gives
    // an empty address, which fetch takes as a request for a house ad.
    std::string url = config_.serverTemplate.empty() ? std::string() : requestUrl(placement);
    // The shared Fetch is written by the worker first and read on the main thread only after post
    // has handed it over under the lock.
    worker->post([this, f, url] {
        auto ad = fetch(*f, url);
        post([this, f, ad] {
            for (auto& e : f->errors)
                fire({e});
            logOnce(f->problem);
            Slot& s = slots_[f->placement];
            // Cleared on failure too, or the placement could not be loaded again.
            s.loading = false;
            if (!ad) return; // tried again at the next initialize or show
            // Numbered here on the main thread, so the counter needs no lock.
            ad->id = nextAd_++;
            ad->placement = f->placement;
            s.ad = ad;
            s.readyAt = clock_ + (ad->house ? config_.houseLoadDelay : 0.0);
        });
    });
}

// Checks only the picture's file size; decoding waits until the ad is shown. With no house ads an
// earlier problem is kept, as it says why a fill was needed, but an unreadable picture replaces
// it.
std::shared_ptr<VastAds::Creative> VastAds::houseAd(std::string& problem) const {
    if (config_.houseAds.empty()) {
        if (problem.empty()) problem = "no house ads to fill with";
        return nullptr;
    }
    // Turn by turn through the game's own creatives.
    const HouseAd& h = config_.houseAds[houseTurn_++ % config_.houseAds.size()];
    std::string why;
    if (!checkFileSize(config_.contentDir / h.picture, fileLimit::kPicture, why)) {
        problem = "house ad \"" + h.picture + "\" could not be read: " + why;
        return nullptr;
    }
    auto ad = std::make_shared<Creative>();
    ad->house = true;
    ad->housePicture = h.picture;
    ad->duration = h.duration;
    if (h.skipAfter >= 0) ad->skipOffset = h.skipAfter;
    return ad;
}

// Tries the server first and falls back on a house ad. A pod comes back as its first ad carrying
// the others: from A, B and C the result is A with B and C in rest.
std::shared_ptr<VastAds::Creative> VastAds::fetch(Fetch& f, const std::string& url) const {
    if (url.empty()) return houseAd(f.problem);
    auto ads = resolve(f, url, 0, {}, static_cast<std::size_t>(std::max(config_.maxPodAds, 1)));
    // Tested before the fallback, so a cancelled fetch yields nothing rather than a house ad.
    if (*f.cancelled) return nullptr;
    if (ads.empty()) return houseAd(f.problem);
    std::shared_ptr<Creative> first = ads.front();
    first->rest.assign(ads.begin() + 1, ads.end());
    return first;
}

// Fetches one response and returns up to wanted playable ads, calling itself for wrappers. above
// holds the trackers gathered from the wrappers on the way down; their error addresses hear of
// failures at this level too. An empty result means nothing here could be played.
std::vector<std::shared_ptr<VastAds::Creative>> VastAds::resolve(Fetch& f, const std::string& url, int depth,
                                                                 const vast::Trackers& above,
                                                                 std::size_t wanted) const {
    if (!vast::webAddress(url)) {
        f.fail("the ad address \"" + url + "\" is not http or https", kNoWrapperResponse, above.errors);
        return {};
    }
    http::Response r = http::get(url, f.request);
    if (*f.cancelled) return {};
    if (!r.ok()) {
        f.fail("the ad server did not answer well (" + r.describe() + ")", kNoWrapperResponse, above.errors);
        return {};
    }
    vast::Response doc;
    std::string error;
    if (!vast::parse(r.body, doc, error)) {
        f.fail("the ad response is not VAST: " + error, kXmlError, above.errors);
        return {};
    }
    if (doc.ads.empty()) {
        // No fill: the server's own error trackers hear it too.
        std::vector<std::string> errors = above.errors;
        errors.insert(errors.end(), doc.errors.begin(), doc.errors.end());
        f.fail("no advertisement to show", kNoAds, errors);
        return {};
    }
    // One ad, its wrappers followed down: null when it cannot be played.
    auto one = [&](const vast::Ad& ad) -> std::shared_ptr<Creative> {
        if (*f.cancelled) return nullptr;
        // Counted before the ad's kind is looked at, so a wrapper and the ad inside it use two
        // tries.
        if (++f.tried > config_.maxAdsTried) {
            f.fail("none of the first " + std::to_string(config_.maxAdsTried) + " ads could be played",
                   kNoAds, {});
            return nullptr;
        }
        // A copy for each ad, so one ad's trackers do not leak into its neighbours in the same
        // response.
        vast::Trackers trackers = above;
        trackers.append(ad.trackers);
        if (ad.kind == vast::Ad::Kind::InLine) return inlineAd(f, ad, std::move(trackers));
        // With a limit of 3, responses at depths 0, 1 and 2 are fetched and a wrapper found at
        // depth 2 is refused. This also ends a chain of wrappers that points back to itself.
        if (depth + 1 >= config_.maxWrapperDepth) {
            f.fail("more than " + std::to_string(config_.maxWrapperDepth) + " wrappers", kWrapperLimit,
                   trackers.errors);
            return nullptr;
        }
        // Asks for a single ad, so a wrapper fills one place in the pod even if the response below
        // holds a pod of its own.
        auto below = resolve(f, vast::expandMacros(ad.adTagUri, f.macros), depth + 1, trackers, 1);
        return below.empty() ? nullptr : below.front();
    };
    // A pod plays in sequence; a standalone ad stands in for one that cannot play.
    vast::PlayOrder order = vast::playOrder(doc);
    // Shared by the calls to standIn, so a standalone ad is tried at most once in a response.
    std::size_t nextStandIn = 0;
    auto standIn = [&]() -> std::shared_ptr<Creative> {
        while (nextStandIn < order.buffet.size())
            if (auto c = one(*order.buffet[nextStandIn++])) return c;
        return nullptr;
    };
    std::vector<std::shared_ptr<Creative>> out;
    for (const vast::Ad* ad : order.pod) {
        if (out.size() >= wanted || *f.cancelled) break;
        auto c = one(*ad);
        // When A of the pod A, B fails and two ads are wanted, a standalone ad takes A's place
        // before B is tried. When only one is wanted, B is tried first.
        if (!c && wanted > 1) c = standIn(); // a single ad is taken from the pod's next one instead
        if (c) out.push_back(std::move(c));
    }
    // Reached with no pod, or with one in which nothing played; at most one standalone ad is then
    // taken.
    if (out.empty())
        if (auto c = standIn()) out.push_back(std::move(c));
    return out;
}

// Downloads and probes the media of an InLine ad, and returns null after recording the failure
// with its VAST code. The trackers already include those of the wrappers around it.
std::shared_ptr<VastAds::Creative> VastAds::inlineAd(Fetch& f, const vast::Ad& ad,
                                                     vast::Trackers trackers) const {
    const vast::MediaFile* media =
        ad.linear ? vast::chooseMedia(ad, config_.screenWidth, config_.screenHeight) : nullptr;
    if (!media) {
        f.fail("no linear video that can be played", kNoSupportedMedia, trackers.errors);
        return nullptr;
    }
    // Copied from the ad request to keep its connect timeout and cancel flag; only the time and
    // size limits differ for media.
    http::Options mediaRequest = f.request;
    mediaRequest.timeout = config_.mediaTimeout;
    mediaRequest.maxBody = config_.maxMediaBytes;
    http::Response m = http::get(media->url, mediaRequest);
    if (*f.cancelled) return nullptr;
    if (!m.ok()) {
        f.fail("the creative could not be fetched (" + m.describe() + ")", kMediaNotFound, trackers.errors);
        return nullptr;
    }
    std::string why;
    auto out = std::make_shared<Creative>();
    out->video = VideoClip::probe(std::move(m.body), why);
    if (!out->video) {
        f.fail("the video does not decode: " + why, kMediaNotDecoded, trackers.errors);
        return nullptr;
    }
    // The media's own length, not the Duration text, says how long the ad is.
    out->duration = out->video->duration;
    // Written as a negated comparison so that a length that is not a number is refused as well.
    if (!(out->duration >= config_.minAdSeconds)) {
        f.fail("a video of " + std::to_string(out->duration) + " s is too short to be an ad", kWrongDuration,
               trackers.errors);
        return nullptr;
    }
    // A share takes precedence over a time, and needs the probed length: 0.25 of a 20 s video
    // gives 5 s.
    if (ad.skipShare)
        out->skipOffset = out->duration * *ad.skipShare;
    else
        out->skipOffset = ad.skipOffset;
    out->trackers = std::move(trackers);
    out->clickThrough = ad.clickThrough;
    out->assetUri = media->url;
    return out;
}

// Asking about an unknown placement starts its load and answers false, so callers are expected to
// ask again.
bool VastAds::isReady(const std::string& placement) {
    if (!initialized_) return false;
    auto it = slots_.find(placement);
    if (it == slots_.end()) {
        load(placement); // a placement the set-up did not name
        return false;
    }
    // The small tolerance absorbs rounding in a clock summed from frame times.
    return it->second.ad && clock_ + 1e-9 >= it->second.readyAt;
}

bool VastAds::houseFilled(const std::string& placement) const {
    auto it = slots_.find(placement);
    return it != slots_.end() && it->second.ad && it->second.ad->house;
}

std::optional<PlacementContent> VastAds::placementContent(const std::string& placement) {
    if (!isReady(placement)) return std::nullopt;
    return PlacementContent{placement, slots_[placement].ad->id, ""};
}

void VastAds::setCallbackPlayerId(PlacementContent& content, const std::string& playerId) {
    content.callbackPlayerId = playerId;
    // Sent with the next requests, where the server can see it.
    playerId_ = playerId;
}

// Takes ownership of the slot's ad. Any refusal, such as a show already running or outdated
// content, is reported as Failed through pending_ at a later tick.
void VastAds::show(const PlacementContent& content, ShowFinish finish) {
    auto it = slots_.find(content.placement);
    bool ok = !showing_ && it != slots_.end() && it->second.ad && it->second.ad->id == content.ad &&
              isReady(content.placement);
    if (!ok) {
        pending_.push_back({std::move(finish), ShowResult::Failed});
        return;
    }
    showing_ = std::make_unique<Showing>();
    std::shared_ptr<Creative> first = std::move(it->second.ad);
    showing_->rest = std::move(first->rest);
    showing_->finish = std::move(finish);
    // Empties the slot so that the load in close is not turned away as already filled.
    it->second = Slot{};
    begin(std::move(first));
}

// Puts one ad of the show on screen.
void VastAds::begin(std::shared_ptr<Creative> ad) {
    Showing& s = *showing_;
    s.ad = std::move(ad);
    s.t = 0;
    s.quartiles = 0;
    s.progressFired.assign(s.ad->trackers.events.size(), false);
    s.player.reset();
    s.paused = false;
    if (const Creative& a = *s.ad; a.house && !a.picture)
        s.decoding = decodePictureLater(config_.contentDir / a.housePicture, a.housePicture);
    AudioSystem* audio = audioSystem();
    s.muted = audio && gameMuted(*audio);
    if (const auto& clip = s.ad->video) {
        s.player = std::make_unique<VideoPlayer>(clip);
        // A silent clip leaves the game's sound at its current level. The duck set here stays on
        // between the ads of a pod and is lifted in close.
        if (audio && !clip->sound.empty()) {
            audio->setDuck(kDuckDb);
            audio->playOverlay(audio->clipFromSamples("advertisement", clip->sound, VideoClip::soundRate));
            audio->setOverlayVolume(s.muted ? 0.0f : 1.0f);
            s.sound = true;
        }
    }
    const vast::Trackers& t = s.ad->trackers;
    fire(t.impressions);
    fire(t.of("creativeView"));
    fire(t.of("start"));
}

// Expands the macros now, on the main thread, so they describe the moment of the event and not the
// later time of sending. The calls go out one after another on the tracker worker.
void VastAds::fire(const std::vector<std::string>& urls, int errorCode) {
    if (urls.empty()) return;
    std::vector<std::string> expanded;
    for (auto& u : urls)
        expanded.push_back(vast::expandMacros(u, macros(errorCode)));
    int tries = config_.trackerTries;
    auto delay = config_.trackerRetryDelay;
    trackers_.post([this, expanded, tries, delay] {
        http::Options o;
        o.connectTimeout = config_.connectTimeout;
        o.timeout = config_.requestTimeout;
        o.maxBody = 64 << 10;
        o.cancel = &trackers_.cancelled();
        for (auto& url : expanded) {
            for (int i = 0; i < tries && !trackers_.cancelled(); ++i) {
                auto r = http::get(url, o);
                if (r.ok()) break;
                // The wait doubles after each failure: with three tries it is one delay, then two,
                // and none after the last.
                if (i + 1 < tries) std::this_thread::sleep_for(delay * (1 << i));
            }
        }
    });
}

void VastAds::tick(float realSeconds) {
    clock_ += std::max(realSeconds, 0.0f);
    std::vector<std::function<void()>> done;
    {
        std::lock_guard lock(doneMutex_);
        // Swapped out so the callbacks run without the lock; a worker can go on posting meanwhile.
        done.swap(done_);
    }
    for (auto& f : done)
        f();
    // Taken out before the loop because a finish callback may call show, which adds to pending_;
    // such an entry waits for the next tick. A moved-from vector has unspecified contents, hence
    // the clear.
    auto due = std::move(pending_);
    pending_.clear();
    for (auto& p : due)
        if (p.finish) p.finish(p.result);
}

void VastAds::setHeld(bool held) {
    held_ = held;
    holdChanged();
}

// The trackers hear a pause when the ad stops (focus lost, or a click through) and a resume when it goes on.
void VastAds::holdChanged() {
    if (!showing_) return;
    Showing& s = *showing_;
    // Either cause holds the ad: losing focus while already paused by a click sends no second
    // pause, and regaining it sends no resume until the tap.
    bool held = held_ || s.paused;
    if (held == s.held) return;
    s.held = held;
    if (s.sound)
        if (AudioSystem* audio = audioSystem()) audio->pauseOverlay(held);
    fire(s.ad->trackers.of(held ? "pause" : "resume"));
}

// Advances the show by one frame: picture decoding, then closing and skipping, clicks, sound, time
// and the events that time has reached. endAd and close can replace or destroy the ad that s and
// ad refer to, so each call to them must leave the function at once.
void VastAds::presentFrame(float realSeconds, const OverlayInput& input) {
    if (!showing_ || held_) return;
    Showing& s = *showing_;
    if (s.decoding.valid()) {
        if (!s.decoding.ready()) return; // black meanwhile, its time not yet running
        std::string why;
        s.ad->picture = s.decoding.get(why);
        // Emptied so the next frame does not enter this block again.
        s.decoding = {};
        if (!s.ad->picture) {
            logOnce("house ad \"" + s.ad->housePicture + "\" could not be read: " + why);
            return endAd(ShowResult::Failed);
        }
    }
    const Creative& ad = *s.ad;
    const Rect button = adSkipButton(input.width, input.height);
    const bool onButton = input.pressed && contains(button, input.x, input.y);
    // After the cap any ad may be closed, whatever it says of skipping.
    if (s.total >= config_.maxAdSeconds && (onButton || input.back)) {
        s.rest.clear();
        fire(ad.trackers.of("closeLinear"));
        return close(s.result);
    }
    bool skippable = ad.skipOffset && s.t >= *ad.skipOffset;
    if (skippable && (onButton || input.back)) {
        fire(ad.trackers.of("skip"));
        return endAd(ShowResult::Skipped);
    }
    // A press on the button before skipping is allowed is ignored, not taken as a click on the ad.
    if (input.pressed && !onButton) {
        if (s.paused) {
            s.paused = false; // the tap that comes back from the browser goes on with the ad
            holdChanged();
        } else if (!ad.clickThrough.empty()) {
            if (Engine::exists()) engine().device().openLink(ad.clickThrough);
            fire(ad.trackers.clicks);
            s.paused = true;
            holdChanged();
        }
    }
    // Leaves before the clocks move, so time spent paused counts neither towards the ad's end nor
    // towards the cap.
    if (s.paused) return;
    if (AudioSystem* audio = audioSystem()) {
        bool muted = gameMuted(*audio);
        if (muted != s.muted) {
            s.muted = muted;
            if (s.sound) audio->setOverlayVolume(muted ? 0.0f : 1.0f);
            fire(ad.trackers.of(muted ? "mute" : "unmute"));
        }
    }
    const double dt = std::max(realSeconds, 0.0f);
    s.t += dt;
    s.total += dt;
    clock_ += dt; // loads go on meanwhile
    bool mediaEnded = false;
    if (s.player) {
        std::string why;
        // The video is driven to the ad's own time, so it stands still whenever s.t does.
        if (!s.player->advance(s.t, why)) {
            logOnce(ad.placement + ": the video stopped decoding: " + why);
            fire(ad.trackers.errors, kMediaNotDecoded);
            return endAd(ShowResult::Failed);
        }
        mediaEnded = s.player->ended();
    }
    static const char* quartiles[] = {"firstQuartile", "midpoint", "thirdQuartile"};
    // For a 20 s ad the marks are 5, 10 and 15 s. The loop lets one long frame pass several of
    // them and still fire each in order.
    while (s.quartiles < 3 && s.t >= ad.duration * 0.25 * (s.quartiles + 1))
        fire(ad.trackers.of(quartiles[s.quartiles++]));
    for (std::size_t i = 0; i < ad.trackers.events.size(); ++i) {
        const vast::Tracking& e = ad.trackers.events[i];
        if (s.progressFired[i] || e.event != "progress") continue;
        // A share of 0.5 in a 30 s ad fires at 15 s; an event with neither form of offset is not
        // fired.
        std::optional<double> at =
            e.offsetShare ? std::optional(*e.offsetShare * ad.duration) : e.offsetSeconds;
        if (at && s.t >= *at) {
            s.progressFired[i] = true;
            fire({e.url});
        }
    }
    // The decoder may reach its end slightly before the stated length, so either condition ends
    // the ad.
    if (s.t >= ad.duration || mediaEnded) {
        // Only an ad that really played earns what it was watched for.
        if (s.t < config_.minAdSeconds) {
            logOnce(ad.placement + ": the video ended after " + std::to_string(s.t) + " s");
            fire(ad.trackers.errors, kWrongDuration);
            return endAd(ShowResult::Failed);
        }
        fire(ad.trackers.of("complete"));
        return endAd(ShowResult::Finished);
    }
}

// One ad of the show is over: the pod's next one follows, or the show closes.
void VastAds::endAd(ShowResult result) {
    Showing& s = *showing_;
    // The show's result is its worst ad's: finished, then skipped, then failed.
    auto rank = [](ShowResult r) { return r == ShowResult::Finished ? 0 : r == ShowResult::Skipped ? 1 : 2; };
    // Results only get worse: finished, skipped, finished gives Skipped for the whole show.
    if (rank(result) > rank(s.result)) s.result = result;
    if (s.sound)
        if (AudioSystem* audio = audioSystem()) audio->stopOverlay();
    s.sound = false;
    fire(s.ad->trackers.of("closeLinear"));
    fire(s.ad->trackers.of("close"));
    if (result != ShowResult::Failed && !s.rest.empty()) {
        // Moved out before the erase, which would otherwise destroy the element being handed on.
        auto next = std::move(s.rest.front());
        s.rest.erase(s.rest.begin());
        return begin(std::move(next));
    }
    close(s.result);
}

void VastAds::close(ShowResult result) {
    // Taken out first, so the show counts as over for all that follows and its state is freed on
    // return.
    auto s = std::move(showing_);
    if (AudioSystem* audio = audioSystem()) {
        if (s->sound) audio->stopOverlay();
        // Lifts the duck even when the last ad was silent, since an earlier ad of the pod may have
        // set it.
        audio->setDuck(0);
    }
    pending_.push_back({std::move(s->finish), result});
    load(s->ad->placement); // the next one, while the game carries on
}

void VastAds::drawOverlay(DrawList& list, int width, int height) const {
    if (!showing_) return;
    const Showing& s = *showing_;
    AdOverlay o;
    // A house ad has no player and uses its decoded picture, which stays empty until the worker
    // delivers it.
    o.creative = s.player ? s.player->picture() : s.ad->picture;
    o.remaining = static_cast<float>(s.ad->duration - s.t);
    // Counts down to 0, when the ad may be skipped; -1 marks an ad without a skip offset.
    o.skipIn = s.ad->skipOffset ? static_cast<float>(std::max(*s.ad->skipOffset - s.t, 0.0)) : -1.0f;
    // The same condition under which presentFrame accepts a close, so the two must change
    // together.
    o.closable = s.total >= config_.maxAdSeconds;
    o.paused = s.paused;
    o.label = s.ad->house ? "Emberball" : "Ad";
    drawAdOverlay(list, o, width, height);
}

} // namespace eb::services
