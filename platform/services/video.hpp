#pragma once
// Video creatives (MP4 with H.264, WebM with VP8/VP9) decoded with FFmpeg
// from the bytes in memory. A clip is probed on a worker (its first picture
// must decode, its sound is decoded whole); a player then decodes pictures
// on the main thread as the advertisement's time passes.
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
    explicit VideoPlayer(std::shared_ptr<const VideoClip> clip);
    ~VideoPlayer();
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    // Decodes up to `seconds` into the picture; false with `why` on a decoding error.
    bool advance(double seconds, std::string& why);
    // The current picture; its pixels change in place as the video plays.
    const Picture& picture() const { return picture_; }

    struct Decoder;

private:
    std::unique_ptr<Decoder> decoder_;
    double lastAt_ = -1; // time of the picture shown
    std::shared_ptr<PictureData> frame_;
    Picture picture_;
};

} // namespace eb::services
