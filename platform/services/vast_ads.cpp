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

struct VastAds::Creative {
    std::uint64_t id = 0;
    std::string placement;
    bool house = false;
    // A house ad's picture is decoded when it is shown and goes when it closes:
    // a placement may wait a whole session without ever being shown.
    std::string housePicture; // below the content folder
    Picture picture;
    std::shared_ptr<const VideoClip> video;
    double duration = 5;
    std::optional<double> skipOffset;
    vast::Trackers trackers;
};

struct VastAds::Showing {
    std::shared_ptr<Creative> ad;
    ShowFinish finish;
    double t = 0;
    int quartiles = 0; // first, mid, third fired so far
    std::unique_ptr<VideoPlayer> player;
    bool sound = false; // the advertisement's sound plays and the game's is ducked
    // A house ad's picture, decoded on a worker from the show on: its time starts when it is there.
    PendingPicture decoding;
};

namespace {
// How far the game's own sound goes down under an advertisement's.
constexpr float kDuckDb = -24.0f;
AudioSystem* audioSystem() {
    PresentSystem* p = PresentSystem::current();
    return p ? &p->audio() : nullptr;
}
} // namespace

namespace {

std::string urlEncode(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return urlEncode(buf);
}

// VAST error codes the service reports.
constexpr int kXmlError = 100, kWrapperLimit = 302, kNoWrapperResponse = 303, kNoAds = 303,
              kMediaNotFound = 401, kNoSupportedMedia = 403, kMediaNotDecoded = 405;

} // namespace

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
            if (h.picture.find("..") != std::string::npos || h.picture.empty() || h.picture[0] == '/')
                throw ContentError(where + ": the picture must lie below the content folder");
            if (auto d = a.find("duration"); d != a.end()) {
                if (!d->is_number() || d->get<double>() <= 0 || d->get<double>() > 120)
                    throw ContentError(where + ": \"duration\" must be seconds from 0 to 120");
                h.duration = d->get<float>();
            }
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
    thread_ = std::make_unique<WorkerThread>([this] {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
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

void VastAds::Worker::post(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    if (!stopping_) jobs_.push_back(std::move(job));
    wake_.notify_one();
}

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

void VastAds::shutdown() {
    fetcher_.stop();
    trackers_.stop();
    std::lock_guard lock(doneMutex_);
    done_.clear();
}

void VastAds::post(std::function<void()> onMain) {
    std::lock_guard lock(doneMutex_);
    done_.push_back(std::move(onMain));
}

void VastAds::logOnce(const std::string& problem) {
    if (!problem.empty() && logged_.insert(problem).second) log::warning("Ads: " + problem);
}

void VastAds::initialize(const std::string& gameId, bool testMode) {
    gameId_ = gameId;
    testMode_ = testMode;
    initialized_ = true;
    // A repeated initialize only loads what is neither loaded nor loading.
    for (auto& p : config_.placements)
        load(p);
}

std::string VastAds::requestUrl(const std::string& placement) const {
    std::string url = config_.serverTemplate;
    auto replace = [&](const std::string& macro, const std::string& value) {
        std::string encoded = urlEncode(value);
        for (auto at = url.find(macro); at != std::string::npos; at = url.find(macro, at + encoded.size()))
            url.replace(at, macro.size(), encoded);
    };
    replace("{placement}", placement);
    replace("{gameId}", gameId_);
    replace("{playerId}", playerId_);
    replace("{testMode}", testMode_ ? "1" : "0");
    return url;
}

void VastAds::load(const std::string& placement) {
    Slot& slot = slots_[placement];
    if (slot.loading || slot.ad) return;
    slot.loading = true;
    std::string url = config_.serverTemplate.empty() ? std::string() : requestUrl(placement);
    fetcher_.post([this, placement, url] {
        std::string problem;
        std::vector<std::string> errors;
        auto ad = fetch(placement, url, problem, errors);
        post([this, placement, ad, problem, errors] {
            for (auto& e : errors)
                fire({e});
            logOnce(problem);
            Slot& s = slots_[placement];
            s.loading = false;
            if (!ad) return; // tried again at the next initialize or show
            ad->id = nextAd_++;
            ad->placement = placement;
            s.ad = ad;
            s.readyAt = clock_ + (ad->house ? config_.houseLoadDelay : 0.0);
        });
    });
}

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

std::shared_ptr<VastAds::Creative> VastAds::fetch(const std::string& placement, const std::string& firstUrl,
                                                  std::string& problem,
                                                  std::vector<std::string>& errors) const {
    if (firstUrl.empty()) return houseAd(problem);
    http::Options request;
    request.connectTimeout = config_.connectTimeout;
    request.timeout = config_.requestTimeout;
    request.maxBody = config_.maxResponseBytes;
    request.cancel = &fetcher_.cancelled();

    vast::Trackers wrappers; // collected on the way down the chain
    auto fail = [&](std::string what, int code) {
        problem = placement + ": " + what;
        for (auto& e : wrappers.errors)
            errors.push_back(
                vast::expandMacros(e, code, static_cast<unsigned>(std::random_device{}()), timestamp()));
        return houseAd(problem);
    };
    std::string url = firstUrl;
    for (int depth = 0;; ++depth) {
        if (!vast::webAddress(url))
            return fail("the ad address \"" + url + "\" is not http or https", kNoWrapperResponse);
        http::Response r = http::get(url, request);
        if (fetcher_.cancelled()) return nullptr;
        if (!r.ok())
            return fail("the ad server did not answer well (" + r.describe() + ")", kNoWrapperResponse);
        vast::Response doc;
        std::string error;
        if (!vast::parse(r.body, doc, error)) return fail("the ad response is not VAST: " + error, kXmlError);
        if (doc.ads.empty()) {
            // No fill: the server's own error trackers hear it too.
            for (auto& e : doc.errors)
                wrappers.errors.push_back(e);
            return fail("no advertisement to show", kNoAds);
        }
        const vast::Ad& ad = doc.ads.front();
        wrappers.append(ad.trackers);
        if (ad.kind == vast::Ad::Kind::Wrapper) {
            if (depth + 1 >= config_.maxWrapperDepth)
                return fail("more than " + std::to_string(config_.maxWrapperDepth) + " wrappers",
                            kWrapperLimit);
            url = ad.adTagUri;
            continue;
        }
        const vast::MediaFile* media =
            ad.linear ? vast::chooseMedia(ad, config_.screenWidth, config_.screenHeight) : nullptr;
        if (!media) return fail("no linear creative that can be shown", kNoSupportedMedia);
        bool video = media->kind() == vast::MediaKind::Video;
        if (!video && !(ad.duration > 0))
            return fail("a picture creative without a duration", kNoSupportedMedia);
        http::Options mediaRequest = request;
        mediaRequest.timeout = config_.mediaTimeout;
        mediaRequest.maxBody = config_.maxMediaBytes;
        http::Response m = http::get(media->url, mediaRequest);
        if (fetcher_.cancelled()) return nullptr;
        if (!m.ok()) return fail("the creative could not be fetched (" + m.describe() + ")", kMediaNotFound);
        std::string why;
        auto out = std::make_shared<Creative>();
        if (video) {
            out->video = VideoClip::probe(std::move(m.body), why);
            if (!out->video) return fail("the video does not decode: " + why, kMediaNotDecoded);
        } else {
            out->picture = decodePictureBytes(m.body, media->url, why);
            if (!out->picture) return fail("the creative does not decode: " + why, kMediaNotDecoded);
        }
        out->duration = ad.duration > 0 ? ad.duration : out->video->duration;
        out->skipOffset = ad.skipOffset;
        out->trackers = std::move(wrappers);
        return out;
    }
}

bool VastAds::isReady(const std::string& placement) {
    if (!initialized_) return false;
    auto it = slots_.find(placement);
    if (it == slots_.end()) {
        load(placement); // a placement the set-up did not name
        return false;
    }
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

void VastAds::show(const PlacementContent& content, ShowFinish finish) {
    auto it = slots_.find(content.placement);
    bool ok = !showing_ && it != slots_.end() && it->second.ad && it->second.ad->id == content.ad &&
              isReady(content.placement);
    if (!ok) {
        pending_.push_back({std::move(finish), ShowResult::Failed});
        return;
    }
    showing_ = std::make_unique<Showing>();
    showing_->ad = std::move(it->second.ad);
    showing_->finish = std::move(finish);
    it->second = Slot{};
    if (const Creative& ad = *showing_->ad; ad.house && !ad.picture)
        showing_->decoding = decodePictureLater(config_.contentDir / ad.housePicture, ad.housePicture);
    if (const auto& clip = showing_->ad->video) {
        showing_->player = std::make_unique<VideoPlayer>(clip);
        AudioSystem* audio = audioSystem();
        if (audio && !clip->sound.empty()) {
            audio->setDuck(kDuckDb);
            audio->playOverlay(audio->clipFromSamples("advertisement", clip->sound, VideoClip::soundRate));
            showing_->sound = true;
        }
    }
    const vast::Trackers& t = showing_->ad->trackers;
    fire(t.impressions);
    fire(t.of("creativeView"));
    fire(t.of("start"));
}

void VastAds::fire(const std::vector<std::string>& urls, int errorCode) {
    if (urls.empty()) return;
    std::vector<std::string> expanded;
    for (auto& u : urls)
        expanded.push_back(
            vast::expandMacros(u, errorCode, static_cast<unsigned>(std::random_device{}()), timestamp()));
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
        done.swap(done_);
    }
    for (auto& f : done)
        f();
    auto due = std::move(pending_);
    pending_.clear();
    for (auto& p : due)
        if (p.finish) p.finish(p.result);
}

void VastAds::presentFrame(float realSeconds, const OverlayInput& input) {
    if (!showing_ || held_) return;
    Showing& s = *showing_;
    if (s.decoding.valid()) {
        if (!s.decoding.ready()) return; // black meanwhile, its time not yet running
        std::string why;
        s.ad->picture = s.decoding.get(why);
        s.decoding = {};
        if (!s.ad->picture) {
            logOnce("house ad \"" + s.ad->housePicture + "\" could not be read: " + why);
            return close(ShowResult::Failed);
        }
    }
    const Creative& ad = *s.ad;
    s.t += std::max(realSeconds, 0.0f);
    clock_ += std::max(realSeconds, 0.0f); // loads go on meanwhile
    if (s.player) {
        std::string why;
        if (!s.player->advance(s.t, why)) {
            logOnce(s.ad->placement + ": the video stopped decoding: " + why);
            fire(ad.trackers.errors, kMediaNotDecoded);
            return close(ShowResult::Failed);
        }
    }
    static const char* quartiles[] = {"firstQuartile", "midpoint", "thirdQuartile"};
    while (s.quartiles < 3 && s.t >= ad.duration * 0.25 * (s.quartiles + 1))
        fire(ad.trackers.of(quartiles[s.quartiles++]));
    if (s.t >= ad.duration) {
        fire(ad.trackers.of("complete"));
        return close(ShowResult::Finished);
    }
    bool skippable = ad.skipOffset && s.t >= *ad.skipOffset;
    bool pressedSkip = input.pressed && contains(adSkipButton(input.width, input.height), input.x, input.y);
    if (skippable && (pressedSkip || input.back)) {
        fire(ad.trackers.of("skip"));
        return close(ShowResult::Skipped);
    }
}

void VastAds::close(ShowResult result) {
    auto s = std::move(showing_);
    if (s->sound)
        if (AudioSystem* audio = audioSystem()) {
            audio->stopOverlay();
            audio->setDuck(0);
        }
    fire(s->ad->trackers.of("closeLinear"));
    fire(s->ad->trackers.of("close"));
    pending_.push_back({std::move(s->finish), result});
    load(s->ad->placement); // the next one, while the game carries on
}

void VastAds::drawOverlay(DrawList& list, int width, int height) const {
    if (!showing_) return;
    const Showing& s = *showing_;
    AdOverlay o;
    o.creative = s.player ? s.player->picture() : s.ad->picture;
    o.remaining = static_cast<float>(s.ad->duration - s.t);
    o.skipIn = s.ad->skipOffset ? static_cast<float>(std::max(*s.ad->skipOffset - s.t, 0.0)) : -1.0f;
    o.label = s.ad->house ? "Emberball" : "Ad";
    drawAdOverlay(list, o, width, height);
}

} // namespace eb::services
