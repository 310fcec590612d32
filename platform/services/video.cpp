#include "platform/services/video.hpp"

#include "platform/services/ffmpeg_library.hpp"

#include <algorithm>
#include <cstring>

namespace eb::services {

namespace {

constexpr int kMaxSide = 1920;    // larger videos are refused
constexpr int kShownWidth = 1280; // pictures are scaled to fit this
constexpr int kShownHeight = 720;
constexpr double kMaxSeconds = 120;

// Only reached once a probe has opened the libraries.
const FFmpeg& av() {
    std::string why;
    return *ffmpeg(why);
}

std::string averror(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av().av_strerror(code, buf, sizeof buf);
    return buf;
}

// Reads the video from memory: nothing is written to disk, nothing else is opened.
struct MemoryInput {
    const std::string* data = nullptr;
    std::int64_t pos = 0;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;

    static int read(void* opaque, std::uint8_t* buf, int size) {
        auto* m = static_cast<MemoryInput*>(opaque);
        std::int64_t left = static_cast<std::int64_t>(m->data->size()) - m->pos;
        if (left <= 0) return AVERROR_EOF;
        int n = static_cast<int>(std::min<std::int64_t>(left, size));
        std::memcpy(buf, m->data->data() + m->pos, static_cast<std::size_t>(n));
        m->pos += n;
        return n;
    }
    static std::int64_t seek(void* opaque, std::int64_t offset, int whence) {
        auto* m = static_cast<MemoryInput*>(opaque);
        auto size = static_cast<std::int64_t>(m->data->size());
        if (whence & AVSEEK_SIZE) return size;
        std::int64_t to = (whence & 3) == SEEK_SET   ? offset
                          : (whence & 3) == SEEK_CUR ? m->pos + offset
                                                     : size + offset;
        if (to < 0 || to > size) return -1;
        m->pos = to;
        return to;
    }

    bool open(const std::string& bytes, std::string& why) {
        data = &bytes;
        auto* buffer = static_cast<std::uint8_t*>(av().av_malloc(32768));
        io = av().avio_alloc_context(buffer, 32768, 0, this, &MemoryInput::read, nullptr, &MemoryInput::seek);
        format = av().avformat_alloc_context();
        if (!io || !format) {
            why = "out of memory";
            return false;
        }
        format->pb = io;
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
        if (int e = av().avformat_open_input(&format, nullptr, nullptr, nullptr); e < 0) {
            format = nullptr; // freed by the failed open
            why = "not a video file (" + averror(e) + ")";
            return false;
        }
        std::string name = format->iformat ? format->iformat->name : "";
        if (name.find("mp4") == std::string::npos && name.find("webm") == std::string::npos) {
            why = "a \"" + name + "\" file is neither MP4 nor WebM";
            return false;
        }
        if (int e = av().avformat_find_stream_info(format, nullptr); e < 0) {
            why = "no streams (" + averror(e) + ")";
            return false;
        }
        return true;
    }
    ~MemoryInput() {
        if (format) av().avformat_close_input(&format);
        if (io) {
            av().av_freep(&io->buffer);
            av().avio_context_free(&io);
        }
    }
};

struct StreamDecoder {
    int index = -1;
    AVCodecContext* codec = nullptr;
    bool open(AVFormatContext* format, AVMediaType type, std::string& why) {
        const AVCodec* decoder = nullptr;
        index = av().av_find_best_stream(format, type, -1, -1, &decoder, 0);
        if (index < 0 || !decoder) {
            why = "no decodable stream";
            return false;
        }
        codec = av().avcodec_alloc_context3(decoder);
        if (!codec || av().avcodec_parameters_to_context(codec, format->streams[index]->codecpar) < 0 ||
            av().avcodec_open2(codec, decoder, nullptr) < 0) {
            why = "the decoder does not open";
            return false;
        }
        return true;
    }
    ~StreamDecoder() {
        if (codec) av().avcodec_free_context(&codec);
    }
};

bool allowedVideoCodec(AVCodecID id) {
    return id == AV_CODEC_ID_H264 || id == AV_CODEC_ID_VP8 || id == AV_CODEC_ID_VP9 || id == AV_CODEC_ID_AV1;
}

// Decodes the whole sound track into interleaved 16-bit stereo.
void decodeSound(const std::string& bytes, std::vector<std::int16_t>& out) {
    MemoryInput in;
    std::string why;
    if (!in.open(bytes, why)) return;
    StreamDecoder audio;
    if (!audio.open(in.format, AVMEDIA_TYPE_AUDIO, why)) return;
    SwrContext* swr = nullptr;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (av().swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, VideoClip::soundRate,
                                 &audio.codec->ch_layout, audio.codec->sample_fmt, audio.codec->sample_rate,
                                 0, nullptr) < 0 ||
        av().swr_init(swr) < 0) {
        av().swr_free(&swr);
        return;
    }
    AVPacket* packet = av().av_packet_alloc();
    AVFrame* frame = av().av_frame_alloc();
    const std::size_t cap = static_cast<std::size_t>(kMaxSeconds * VideoClip::soundRate * 2);
    auto drain = [&] {
        while (av().avcodec_receive_frame(audio.codec, frame) == 0) {
            int room = av().swr_get_out_samples(swr, frame->nb_samples);
            if (room <= 0) continue;
            std::size_t at = out.size();
            out.resize(at + static_cast<std::size_t>(room) * 2);
            auto* dst = reinterpret_cast<std::uint8_t*>(out.data() + at);
            int got = av().swr_convert(
                swr, &dst, room, const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
            out.resize(at + static_cast<std::size_t>(std::max(got, 0)) * 2);
        }
    };
    while (out.size() < cap && av().av_read_frame(in.format, packet) >= 0) {
        if (packet->stream_index == audio.index && av().avcodec_send_packet(audio.codec, packet) >= 0)
            drain();
        av().av_packet_unref(packet);
    }
    av().avcodec_send_packet(audio.codec, nullptr);
    drain();
    if (out.size() > cap) out.resize(cap);
    av().av_frame_free(&frame);
    av().av_packet_free(&packet);
    av().swr_free(&swr);
}

} // namespace

struct VideoPlayer::Decoder {
    std::shared_ptr<const VideoClip> clip;
    MemoryInput in;
    StreamDecoder video;
    AVPacket* packet = av().av_packet_alloc();
    AVFrame* frame = av().av_frame_alloc();
    SwsContext* scale = nullptr;
    int outW = 0, outH = 0;
    double timeBase = 0;
    bool inputDone = false, ended = false;

    ~Decoder() {
        av().av_frame_free(&frame);
        av().av_packet_free(&packet);
        av().sws_freeContext(scale);
    }

    bool open(std::string& why) {
        if (!in.open(clip->bytes, why) || !video.open(in.format, AVMEDIA_TYPE_VIDEO, why)) return false;
        if (!allowedVideoCodec(video.codec->codec_id)) {
            why = std::string("the video codec ") + av().avcodec_get_name(video.codec->codec_id) +
                  " is not played";
            return false;
        }
        int w = video.codec->width, h = video.codec->height;
        if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) {
            why = "a video of " + std::to_string(w) + "x" + std::to_string(h) + " is not played";
            return false;
        }
        double s =
            std::min({1.0, static_cast<double>(kShownWidth) / w, static_cast<double>(kShownHeight) / h});
        outW = std::max(2, static_cast<int>(w * s));
        outH = std::max(2, static_cast<int>(h * s));
        AVRational tb = in.format->streams[video.index]->time_base;
        timeBase = tb.den ? static_cast<double>(tb.num) / tb.den : 0;
        return true;
    }

    // The next picture, converted into `out`; false at the end or on an error (`why` set).
    bool next(PictureData& out, double& at, std::string& why) {
        for (;;) {
            int r = av().avcodec_receive_frame(video.codec, frame);
            if (r == 0) {
                at = frame->best_effort_timestamp == AV_NOPTS_VALUE ? at
                                                                    : frame->best_effort_timestamp * timeBase;
                return convert(out, why);
            }
            if (r == AVERROR_EOF) {
                ended = true;
                return false;
            }
            if (r != AVERROR(EAGAIN)) {
                why = "the video does not decode (" + averror(r) + ")";
                return false;
            }
            if (inputDone) {
                ended = true;
                return false;
            }
            int rr = av().av_read_frame(in.format, packet);
            if (rr < 0) {
                inputDone = true;
                av().avcodec_send_packet(video.codec, nullptr);
                continue;
            }
            if (packet->stream_index == video.index) {
                int s = av().avcodec_send_packet(video.codec, packet);
                if (s < 0 && s != AVERROR(EAGAIN)) {
                    av().av_packet_unref(packet);
                    why = "the video does not decode (" + averror(s) + ")";
                    return false;
                }
            }
            av().av_packet_unref(packet);
        }
    }

    bool convert(PictureData& out, std::string& why) {
        scale = av().sws_getCachedContext(scale, frame->width, frame->height,
                                          static_cast<AVPixelFormat>(frame->format), outW, outH,
                                          AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!scale) {
            why = "the video's pictures cannot be converted";
            return false;
        }
        out.width = outW;
        out.height = outH;
        out.rgba.resize(static_cast<std::size_t>(outW) * outH * 4);
        std::uint8_t* dst[4] = {out.rgba.data(), nullptr, nullptr, nullptr};
        int stride[4] = {outW * 4, 0, 0, 0};
        av().sws_scale(scale, frame->data, frame->linesize, 0, frame->height, dst, stride);
        ++out.version;
        return true;
    }
};

std::shared_ptr<const VideoClip> VideoClip::probe(std::string bytes, std::string& why) {
    if (!ffmpeg(why)) return nullptr;
    // What goes wrong is told by `why`, once, in the game's own log.
    static const bool quiet = (av().av_log_set_level(AV_LOG_QUIET), true);
    (void)quiet;
    auto clip = std::make_shared<VideoClip>();
    clip->bytes = std::move(bytes);
    {
        VideoPlayer::Decoder d;
        d.clip = clip;
        if (!d.open(why)) return nullptr;
        PictureData first;
        double at = 0;
        if (!d.next(first, at, why)) {
            if (why.empty()) why = "the video has no picture";
            return nullptr;
        }
        clip->width = d.video.codec->width;
        clip->height = d.video.codec->height;
        double duration =
            d.in.format->duration > 0 ? d.in.format->duration / static_cast<double>(AV_TIME_BASE) : 0;
        if (!(duration > 0) || duration > kMaxSeconds) {
            why = "a video of " + std::to_string(duration) + " seconds is not played";
            return nullptr;
        }
        clip->duration = duration;
    }
    decodeSound(clip->bytes, clip->sound);
    return clip;
}

VideoPlayer::VideoPlayer(std::shared_ptr<const VideoClip> clip) : frame_(std::make_shared<PictureData>()) {
    frame_->name = "video";
    picture_ = frame_;
    std::string why;
    if (!ffmpeg(why)) return;
    decoder_ = std::make_unique<Decoder>();
    decoder_->clip = std::move(clip);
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
        if (!decoder_->next(*frame_, at, why)) return why.empty();
        lastAt_ = at > lastAt_ ? at : lastAt_ + 1.0 / 30.0; // pictures without times still move on
    }
    return true;
}

} // namespace eb::services
