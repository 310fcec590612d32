#pragma once
// Video creatives (MP4 with H.264, WebM with VP8/VP9) decoded with FFmpeg
// from the bytes in memory. A clip is probed on a worker (its first picture
// must decode, its sound is decoded whole); a player then decodes pictures on
// a worker of its own, a few ahead of the media clock, and the frame shows the
// newest one due: the frame loop never waits for the decoder.
#include "platform/services/online/online_api.hpp"
#include "platform/ui/picture.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace eb::services {

struct VideoClip {
    std::string bytes;
    double duration = 0; // seconds
    int width = 0, height = 0;
    std::vector<std::int16_t> sound; // interleaved stereo at soundRate; empty: silent
    static constexpr int soundRate = 48000;

    // Null with `why` set when it is not a video this game can play.
    static std::shared_ptr<const VideoClip> probe(std::string bytes, std::string& why);
};

class VideoPlayer {
public:
    // Pictures handed to the screen per second at most; more are dropped unconverted.
    static constexpr double kMaxRate = 60;

    // `api` is the online module's table (null: the module itself).
    explicit VideoPlayer(std::shared_ptr<const VideoClip> clip, const EbOnlineApi* api = nullptr);
    ~VideoPlayer();
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    // Shows the newest decoded picture due by `seconds` of media time, without
    // waiting for one; false with `why` once the decoder has failed.
    bool advance(double seconds, std::string& why);
    // The decoder has reached the end and every picture has been shown.
    bool ended() const;
    // The current picture; its pixels change in place as the video plays.
    const Picture& picture() const { return picture_; }
    // Pictures shown, and pictures decoded but never shown because they were late.
    std::uint64_t shown() const { return shown_; }

    struct Decoder;

private:
    std::unique_ptr<Decoder> decoder_;
    std::shared_ptr<PictureData> frame_;
    Picture picture_;
    std::uint64_t shown_ = 0;
};

} // namespace eb::services
