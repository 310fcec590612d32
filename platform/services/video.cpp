/*
 * Turns a video held in memory into pictures and sound through the decoder functions of the online
 * module. Probing opens a clip, insists on a first picture and collects the sound; playing gives a
 * player its own thread, which decodes into a short queue. The main thread hands the media time to
 * advance, which takes the pictures due, gives their old buffers back and wakes the decoder.
 * Queue, clock, spare buffers and the end and error states are shared under one mutex, while the
 * stream belongs to the decoding thread once that has started.
 */
#include "platform/services/video.hpp"

#include "platform/services/online_module.hpp"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>

namespace eb::services {

namespace {

// The sound callback given to videoSound, with the clip's sample vector as `user`. The size counts
// bytes, so 4096 bytes append 2048 samples.
void appendSound(void* user, const void* data, std::size_t size) {
    auto* out = static_cast<std::vector<std::int16_t>*>(user);
    const auto* samples = static_cast<const std::int16_t*>(data);
    out->insert(out->end(), samples, samples + size / sizeof(std::int16_t));
}

// One decoder of the module, used by one thread at a time.
struct Stream {
    const EbOnlineApi* api = nullptr;
    EbVideo* video = nullptr;
    EbVideoInfo info{};

    ~Stream() {
        if (video) api->videoClose(video);
    }
    // An api set beforehand is used as it is; otherwise the online module is asked for one. The
    // module's own text is preferred as the reason, with a general sentence when it left none.
    bool open(const VideoClip& clip, std::string& why) {
        if (!api) api = online::api(why);
        if (!api) return false;
        char text[EB_ONLINE_TEXT] = {};
        video = api->videoOpen(clip.bytes.data(), clip.bytes.size(), &info, text);
        if (!video) why = text[0] ? text : "the video does not open";
        return video != nullptr;
    }
    // 1: a picture; 0: the end; -1: an error (`why` set).
    int next(double notBefore, std::uint8_t* rgba, double& at, std::string& why) {
        char text[EB_ONLINE_TEXT] = {};
        int r = api->videoNext(video, notBefore, rgba, &at, text);
        if (r < 0) why = text[0] ? text : "the video does not decode";
        return r;
    }
    // Four bytes a pixel: 640 by 360 gives 921600. Negative sizes become 0 first, as converting
    // them to size_t would ask for an enormous buffer.
    std::size_t pictureBytes() const {
        return static_cast<std::size_t>(std::max(info.shownWidth, 0)) *
               static_cast<std::size_t>(std::max(info.shownHeight, 0)) * 4;
    }
};

} // namespace

// Decodes on its own thread into a short queue the main thread takes pictures from.
struct VideoPlayer::Decoder {
    // Bounds the memory too: three pictures of 1280 by 720 take about 11 MB.
    static constexpr std::size_t kAhead = 3; // pictures decoded ahead of the clock

    struct Frame {
        double at = 0;
        std::vector<std::uint8_t> rgba;
    };

    std::shared_ptr<const VideoClip> clip; // holds the bytes the module reads
    Stream stream;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Frame> queue;
    std::vector<std::vector<std::uint8_t>> spare; // buffers handed back by the main thread
    int width = 0, height = 0;
    double clock = -std::numeric_limits<double>::infinity(); // the media time shown
    bool stopping = false, ended = false;
    std::string error;
    std::thread thread;

    // The mutex is released while a picture is decoded, so advance does not wait for a decode on
    // the main thread.
    void run() {
        std::string why;
        if (!stream.open(*clip, why)) {
            std::lock_guard lock(mutex);
            error = why;
            return;
        }
        {
            std::lock_guard lock(mutex);
            // Written under the lock because advance copies both into the frame.
            width = stream.info.shownWidth;
            height = stream.info.shownHeight;
        }
        // Minus infinity puts no spacing limit on the first picture.
        double last = -std::numeric_limits<double>::infinity();
        for (;;) {
            std::vector<std::uint8_t> rgba;
            double notBefore = 0;
            {
                std::unique_lock lock(mutex);
                // Stopping ends the wait as well, or a full queue would keep the destructor's join
                // waiting forever.
                wake.wait(lock, [&] { return stopping || queue.size() < kAhead; });
                if (stopping) return;
                if (!spare.empty()) {
                    rgba = std::move(spare.back());
                    spare.pop_back();
                }
                // No faster than the screen takes them, and nothing the clock has passed.
                notBefore = std::max(last + 1.0 / kMaxRate * 0.75, clock);
            }
            rgba.resize(stream.pictureBytes());
            // Starts as the last time, so a time the module leaves unset falls into the untimed
            // case below.
            double at = last;
            int r = stream.next(notBefore, rgba.data(), at, why);
            std::lock_guard lock(mutex);
            if (r < 0) error = why;
            // Pictures already queued are still to be shown, so ended() also waits for the queue
            // to empty.
            if (r == 0) ended = true;
            if (r <= 0) return;
            // Queue times must rise, since advance stops at the first one not yet due. Two
            // pictures both stamped 0 get 0 and 0.033.
            last = at > last
                       ? at
                       : (std::isfinite(last) ? last : 0.0) + 1.0 / 30.0; // untimed pictures still move on
            queue.push_back({last, std::move(rgba)});
        }
    }

    ~Decoder() {
        {
            // Set under the lock, so the thread cannot miss it between testing its condition and
            // going to sleep. The join has to come before the members go, as run() uses them to
            // its last line.
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        if (thread.joinable()) thread.join();
    }
};

// The stream is declared after the clip and so closes before the bytes it reads can be freed. A
// clip that yields no sound samples is still accepted and counts as silent.
std::shared_ptr<const VideoClip> VideoClip::probe(std::string bytes, std::string& why) {
    auto clip = std::make_shared<VideoClip>();
    clip->bytes = std::move(bytes);
    Stream s;
    if (!s.open(*clip, why)) return nullptr;
    std::vector<std::uint8_t> first(s.pictureBytes());
    double at = 0;
    if (s.next(0, first.data(), at, why) != 1) {
        if (why.empty()) why = "the video has no picture";
        return nullptr;
    }
    clip->width = s.info.width;
    clip->height = s.info.height;
    clip->duration = s.info.duration;
    s.api->videoSound(clip->bytes.data(), clip->bytes.size(), soundRate, appendSound, &clip->sound);
    return clip;
}

// Clip and api must be in place before the thread starts, because run() reads them without the
// lock.
VideoPlayer::VideoPlayer(std::shared_ptr<const VideoClip> clip, const EbOnlineApi* api)
    : decoder_(std::make_unique<Decoder>()), frame_(std::make_shared<PictureData>()) {
    decoder_->clip = std::move(clip);
    decoder_->stream.api = api;
    frame_->name = "video";
    picture_ = frame_;
    // Opening reads the container too: that is the worker's, not the frame's.
    decoder_->thread = std::thread([d = decoder_.get()] { d->run(); });
}

// Defined here, where Decoder is complete, as unique_ptr needs for deleting it; that deletion
// stops and joins the thread.
VideoPlayer::~VideoPlayer() = default;

// With pictures at 0.00, 0.04 and 0.08 queued and 0.05 asked for, the first two are taken, the
// second stays shown and the third waits. When none is due the result is still true and the
// picture stays as it was.
bool VideoPlayer::advance(double seconds, std::string& why) {
    Decoder& d = *decoder_;
    bool took = false;
    {
        std::lock_guard lock(d.mutex);
        d.clock = seconds;
        // The newest picture due; those it overtook are dropped.
        while (!d.queue.empty() && d.queue.front().at <= seconds) {
            Decoder::Frame f = std::move(d.queue.front());
            d.queue.pop_front();
            // The swap leaves the previously shown pixels in `f`, whose buffer then goes back to
            // the decoder. The very first swap yields an empty one, which is not worth keeping.
            frame_->rgba.swap(f.rgba);
            if (!f.rgba.empty()) d.spare.push_back(std::move(f.rgba));
            frame_->width = d.width;
            frame_->height = d.height;
            took = true;
        }
        if (!d.error.empty()) {
            why = d.error;
            return false;
        }
    }
    d.wake.notify_one();
    if (took) {
        // The pixels change in place, so the version is what tells a new picture from the old; it
        // rises once however many were taken.
        ++frame_->version;
        ++shown_;
    }
    return true;
}

bool VideoPlayer::ended() const {
    std::lock_guard lock(decoder_->mutex);
    return decoder_->ended && decoder_->queue.empty();
}

} // namespace eb::services
