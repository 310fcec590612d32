/*
 * Decodes video held in memory through a table of functions handed out by online::api.
 * VideoClip::probe opens a short-lived Decoder to prove that a first picture comes out, fills in
 * the clip's size, duration and sound, and returns it. VideoPlayer then opens a Decoder of its own
 * on that clip and writes picture after picture into one shared buffer. A Decoder needs its clip
 * set, then a successful open, before next is called.
 */
#include "platform/services/video.hpp"

#include "platform/services/online_module.hpp"

namespace eb::services {

namespace {

// The size is in bytes, so 8 bytes append four samples, which is two stereo pairs. Calls add to
// the end, so the sound may come in pieces.
void appendSound(void* user, const void* data, std::size_t size) {
    auto* out = static_cast<std::vector<std::int16_t>*>(user);
    const auto* samples = static_cast<const std::int16_t*>(data);
    out->insert(out->end(), samples, samples + size / sizeof(std::int16_t));
}

} // namespace

struct VideoPlayer::Decoder {
    std::shared_ptr<const VideoClip> clip; // holds the bytes the module reads
    const EbOnlineApi* api = nullptr;
    EbVideo* video = nullptr;
    EbVideoInfo info{};
    bool ended = false;

    ~Decoder() {
        if (video) api->videoClose(video);
    }

    bool open(std::string& why) {
        api = online::api(why);
        if (!api) return false;
        char text[EB_ONLINE_TEXT] = {};
        video = api->videoOpen(clip->bytes.data(), clip->bytes.size(), &info, text);
        if (!video) why = text;
        return video != nullptr;
    }
    // 1: a picture; 0: the end; -1: an error (`why` set).
    int next(std::uint8_t* rgba, double& at, std::string& why) {
        char text[EB_ONLINE_TEXT] = {};
        int r = api->videoNext(video, rgba, &at, text);
        if (r < 0) why = text;
        if (r == 0) ended = true;
        return r;
    }
    std::size_t pictureBytes() const {
        return static_cast<std::size_t>(info.shownWidth) * static_cast<std::size_t>(info.shownHeight) * 4;
    }
};

std::shared_ptr<const VideoClip> VideoClip::probe(std::string bytes, std::string& why) {
    auto clip = std::make_shared<VideoClip>();
    clip->bytes = std::move(bytes);
    VideoPlayer::Decoder d;
    d.clip = clip;
    if (!d.open(why)) return nullptr;
    std::vector<std::uint8_t> first(d.pictureBytes());
    double at = 0;
    // A result of 0 means the stream ended before its first picture and brings no text, so a
    // reason is supplied here.
    if (d.next(first.data(), at, why) != 1) {
        if (why.empty()) why = "the video has no picture";
        return nullptr;
    }
    clip->width = d.info.width;
    clip->height = d.info.height;
    clip->duration = d.info.duration;
    d.api->videoSound(clip->bytes.data(), clip->bytes.size(), soundRate, appendSound, &clip->sound);
    return clip;
}

VideoPlayer::VideoPlayer(std::shared_ptr<const VideoClip> clip)
    : decoder_(std::make_unique<Decoder>()), frame_(std::make_shared<PictureData>()) {
    decoder_->clip = std::move(clip);
    frame_->name = "video";
    picture_ = frame_;
    std::string why;
    // Without a decoder, each later advance returns false, so a failed open shows up there.
    if (!decoder_->open(why)) decoder_.reset();
}

VideoPlayer::~VideoPlayer() = default;

bool VideoPlayer::advance(double seconds, std::string& why) {
    if (!decoder_) {
        why = "the video does not open";
        return false;
    }
    // Pictures whose time has come; the last one decoded is shown.
    while (!decoder_->ended && lastAt_ <= seconds) {
        double at = lastAt_;
        frame_->rgba.resize(decoder_->pictureBytes());
        int r = decoder_->next(frame_->rgba.data(), at, why);
        // The end counts as success and leaves the last picture up; only a negative result is a
        // failure.
        if (r <= 0) return r == 0;
        frame_->width = decoder_->info.shownWidth;
        frame_->height = decoder_->info.shownHeight;
        ++frame_->version;
        // With lastAt_ at 0.5, a picture stamped 0.5 or earlier is taken as about 0.533, so the
        // loop always gets nearer to its end.
        lastAt_ = at > lastAt_ ? at : lastAt_ + 1.0 / 30.0; // pictures without times still move on
    }
    return true;
}

} // namespace eb::services
