// Video creatives (MP4 with H.264, WebM with VP8/VP9) decoded with FFmpeg
// from the bytes in memory, behind the module's table.
#include "platform/services/online/module.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace eb::online {

namespace {

// Applies to the width and the height separately, so a portrait 1080x1920 passes as well as
// 1920x1080.
constexpr int kMaxSide = 1920;    // larger videos are refused
constexpr int kShownWidth = 1280; // pictures are scaled to fit this
constexpr int kShownHeight = 720;
// Used in two ways: a longer video is refused at opening, while a longer sound track is cut off at
// this length.
constexpr double kMaxSeconds = 120;
constexpr double kLateSeconds = 0.1; // behind by more: only pictures others refer to are decoded

// The buffer starts zeroed, so the result is a valid string whatever av_strerror manages to write.
std::string averror(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return buf;
}

// Reads the video from memory: nothing is written to disk, nothing else is opened.
struct MemoryInput {
    // Borrowed, not copied: the caller's bytes must stay in place as long as this object reads
    // from them.
    const char* data = nullptr;
    std::int64_t size = 0;
    // Kept between 0 and `size` by both callbacks, which lets read() subtract without a further
    // check.
    std::int64_t pos = 0;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;

    // FFmpeg's read callback. It may hand over less than asked: with 100 bytes left and 32768
    // wanted, 100 are copied and the next call reports the end. The end has to be AVERROR_EOF,
    // since a return of 0 is not taken as one.
    static int read(void* opaque, std::uint8_t* buf, int size) {
        auto* m = static_cast<MemoryInput*>(opaque);
        std::int64_t left = m->size - m->pos;
        if (left <= 0) return AVERROR_EOF;
        int n = static_cast<int>(std::min<std::int64_t>(left, size));
        std::memcpy(buf, m->data + m->pos, static_cast<std::size_t>(n));
        m->pos += n;
        return n;
    }
    // FFmpeg's seek callback, needed because an MP4 may keep its index after the pictures. With
    // 1000 bytes, an offset of -8 from the end gives 992. Going to `size` itself is allowed, and
    // the next read then reports the end; a target outside the data leaves `pos` as it was.
    static std::int64_t seek(void* opaque, std::int64_t offset, int whence) {
        auto* m = static_cast<MemoryInput*>(opaque);
        // A question about the length, not a move, so it is answered before any position is worked
        // out.
        if (whence & AVSEEK_SIZE) return m->size;
        // The mask drops AVSEEK_FORCE, which FFmpeg may add to the plain whence values.
        std::int64_t to = (whence & 3) == SEEK_SET   ? offset
                          : (whence & 3) == SEEK_CUR ? m->pos + offset
                                                     : m->size + offset;
        if (to < 0 || to > m->size) return -1;
        m->pos = to;
        return to;
    }

    // Sets up the input in stages and leaves whatever was made to the destructor, so each failure
    // can simply return. The I/O context keeps `this` as its opaque pointer: the object must not
    // be moved or copied after this call.
    bool open(const void* bytes, std::size_t length, std::string& why) {
        data = static_cast<const char*>(bytes);
        size = static_cast<std::int64_t>(length);
        auto* buffer = static_cast<std::uint8_t*>(av_malloc(32768));
        io = avio_alloc_context(buffer, 32768, 0, this, &MemoryInput::read, nullptr, &MemoryInput::seek);
        format = avformat_alloc_context();
        if (!io || !format) {
            why = "out of memory";
            return false;
        }
        format->pb = io;
        // Tells FFmpeg that the I/O context belongs to us, so closing the format leaves it for the
        // destructor to free.
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
        if (int e = avformat_open_input(&format, nullptr, nullptr, nullptr); e < 0) {
            format = nullptr; // freed by the failed open
            why = "not a video file (" + averror(e) + ")";
            return false;
        }
        // FFmpeg names a demuxer by a comma-separated list of formats, such as "matroska,webm",
        // hence the search for a part instead of a comparison of the whole.
        std::string name = format->iformat ? format->iformat->name : "";
        if (name.find("mp4") == std::string::npos && name.find("webm") == std::string::npos) {
            why = "a \"" + name + "\" file is neither MP4 nor WebM";
            return false;
        }
        // Some files state their stream parameters or duration incompletely in the header; this
        // reads ahead to fill them in before a decoder is opened.
        if (int e = avformat_find_stream_info(format, nullptr); e < 0) {
            why = "no streams (" + averror(e) + ")";
            return false;
        }
        return true;
    }
    ~MemoryInput() {
        // The format goes first because it still refers to the I/O context.
        if (format) avformat_close_input(&format);
        if (io) {
            // Freed through the context and not through the pointer first allocated, as FFmpeg may
            // have replaced the buffer meanwhile. avio_context_free does not free it.
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }
};

// One stream of an opened input with its decoder. It owns the codec context but not the format,
// and `index` tells which packets are its own.
struct StreamDecoder {
    int index = -1;
    AVCodecContext* codec = nullptr;
    bool open(AVFormatContext* format, AVMediaType type, std::string& why) {
        const AVCodec* decoder = nullptr;
        // Picks the stream and a decoder for it in one step; both are checked, since a stream is
        // of no use without a decoder.
        index = av_find_best_stream(format, type, -1, -1, &decoder, 0);
        if (index < 0 || !decoder) {
            why = "no decodable stream";
            return false;
        }
        codec = avcodec_alloc_context3(decoder);
        // The stream's parameters must be in the context before it is opened: for H.264 in MP4
        // they include the setup data that the packets themselves lack.
        if (!codec || avcodec_parameters_to_context(codec, format->streams[index]->codecpar) < 0 ||
            avcodec_open2(codec, decoder, nullptr) < 0) {
            why = "the decoder does not open";
            return false;
        }
        return true;
    }
    ~StreamDecoder() {
        if (codec) avcodec_free_context(&codec);
    }
};

// The container does not settle the codec: an MP4 may also hold HEVC, for example, which passes
// the format check and is turned away here.
bool allowedVideoCodec(AVCodecID id) {
    return id == AV_CODEC_ID_H264 || id == AV_CODEC_ID_VP8 || id == AV_CODEC_ID_VP9 || id == AV_CODEC_ID_AV1;
}

// `why` must have room for EB_ONLINE_TEXT bytes; a longer text is cut to 511 characters and still
// terminated.
void tell(char* why, const std::string& text) {
    std::snprintf(why, EB_ONLINE_TEXT, "%s", text.c_str());
}

} // namespace

// Decodes the first-choice audio stream packet by packet, resamples it and hands each piece to
// `sink` before the next is made. Failures are silent: a file without sound or with an undecodable
// track just never reaches the sink.
void videoSound(const void* bytes, std::size_t size, int rate, EbOnlineSink sink, void* user) {
    MemoryInput in;
    std::string why;
    if (!in.open(bytes, size, why)) return;
    StreamDecoder audio;
    if (!audio.open(in.format, AVMEDIA_TYPE_AUDIO, why)) return;
    SwrContext* swr = nullptr;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, rate, &audio.codec->ch_layout,
                            audio.codec->sample_fmt, audio.codec->sample_rate, 0, nullptr) < 0 ||
        swr_init(swr) < 0) {
        swr_free(&swr);
        return;
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // Counted in single 16-bit values, two per stereo moment: at a rate of 48000 that is 120 *
    // 48000 * 2 = 11520000.
    const std::size_t cap = static_cast<std::size_t>(kMaxSeconds * rate * 2);
    std::size_t handed = 0;
    std::vector<std::int16_t> piece;
    // Empties the decoder after each packet, as one packet may yield several frames or none. Past
    // the cap, frames are still taken out but no longer converted.
    auto drain = [&] {
        while (avcodec_receive_frame(audio.codec, frame) == 0) {
            // An upper bound for what this frame can yield, including samples the resampler holds
            // back from earlier ones; the true count comes from swr_convert.
            int room = swr_get_out_samples(swr, frame->nb_samples);
            if (room <= 0 || handed >= cap) continue;
            piece.resize(static_cast<std::size_t>(room) * 2);
            auto* dst = reinterpret_cast<std::uint8_t*>(piece.data());
            int got = swr_convert(swr, &dst, room, const_cast<const std::uint8_t**>(frame->extended_data),
                                  frame->nb_samples);
            // A conversion error is negative and counts as nothing. The last piece is shortened so
            // that the total never passes `cap`.
            std::size_t n = std::min(static_cast<std::size_t>(std::max(got, 0)) * 2, cap - handed);
            // `piece` is reused for the next frame, so the sink must be done with the data when it
            // returns.
            if (n > 0) sink(user, piece.data(), n * sizeof(std::int16_t));
            handed += n;
        }
    };
    while (handed < cap && av_read_frame(in.format, packet) >= 0) {
        // Packets of other streams are skipped, and one the decoder rejects is dropped without
        // ending the sound.
        if (packet->stream_index == audio.index && avcodec_send_packet(audio.codec, packet) >= 0) drain();
        av_packet_unref(packet);
    }
    // A null packet tells the decoder that no more input comes, which releases the frames it was
    // still holding.
    avcodec_send_packet(audio.codec, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&packet);
    swr_free(&swr);
}

// Handed out as the opaque EbVideo.
struct VideoDecoder {
    // Declared before `video` so that it is destroyed after it: the codec context goes first, then
    // the input it was set up from.
    MemoryInput in;
    StreamDecoder video;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* scale = nullptr;
    // Fixed by open() and reported to the caller, whose buffer must hold outW * outH * 4 bytes for
    // each picture.
    int outW = 0, outH = 0;
    // Seconds per timestamp unit of the video stream; with 1/30, a timestamp of 90 is 3.0 seconds.
    double timeBase = 0;
    bool inputDone = false;

    ~VideoDecoder() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        sws_freeContext(scale);
    }

    // Checks the limits from the stream's parameters, before any call to next(). On failure the
    // object is only fit to be deleted, which frees whatever was opened.
    bool open(const void* bytes, std::size_t size, EbVideoInfo& info, std::string& why) {
        if (!packet || !frame) {
            why = "out of memory";
            return false;
        }
        if (!in.open(bytes, size, why) || !video.open(in.format, AVMEDIA_TYPE_VIDEO, why)) return false;
        if (!allowedVideoCodec(video.codec->codec_id)) {
            why =
                std::string("the video codec ") + avcodec_get_name(video.codec->codec_id) + " is not played";
            return false;
        }
        int w = video.codec->width, h = video.codec->height;
        if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) {
            why = "a video of " + std::to_string(w) + "x" + std::to_string(h) + " is not played";
            return false;
        }
        double duration =
            in.format->duration > 0 ? in.format->duration / static_cast<double>(AV_TIME_BASE) : 0;
        // An unknown duration has become 0 and is refused too.
        if (!(duration > 0) || duration > kMaxSeconds) {
            why = "a video of " + std::to_string(duration) + " seconds is not played";
            return false;
        }
        // Shrinks to fit both limits and keeps the proportions; the 1.0 stops small videos from
        // being enlarged. For 1080x1920 the factors are 1.0, 1.185 and 0.375, so 0.375 gives
        // 405x720.
        double s =
            std::min({1.0, static_cast<double>(kShownWidth) / w, static_cast<double>(kShownHeight) / h});
        // A very flat or narrow video could otherwise round down to a side of 0 or 1.
        outW = std::max(2, static_cast<int>(w * s));
        outH = std::max(2, static_cast<int>(h * s));
        AVRational tb = in.format->streams[video.index]->time_base;
        timeBase = tb.den ? static_cast<double>(tb.num) / tb.den : 0;
        info = {w, h, outW, outH, duration};
        return true;
    }

    // 1: the next picture due at `notBefore` or later is in `rgba`; 0: the end; -1: an error (`why` set).
    int next(double notBefore, std::uint8_t* rgba, double& at, std::string& why) {
        for (;;) {
            // Asks for a finished picture before feeding more input, since one packet can release
            // several. Only EAGAIN, meaning that the decoder wants more, leads on to reading a
            // packet.
            int r = avcodec_receive_frame(video.codec, frame);
            if (r == 0) {
                bool timed = frame->best_effort_timestamp != AV_NOPTS_VALUE;
                // A picture without a timestamp takes the caller's last time, so it is never
                // dropped as late and leaves `at` unchanged.
                double t = timed ? frame->best_effort_timestamp * timeBase : at;
                // Far behind the clock, pictures no other refers to are not decoded at all.
                video.codec->skip_frame =
                    timed && t + kLateSeconds < notBefore ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
                // With `notBefore` at 3.2, a picture at 3.0 is dropped and, as 3.1 is still
                // behind, unreferenced ones are skipped from then on. With 3.05 it is dropped too,
                // but decoding stays complete.
                if (timed && t < notBefore) continue; // late, or over the rate: dropped unconverted
                at = t;
                return convert(rgba, why) ? 1 : -1;
            }
            if (r == AVERROR_EOF) return 0;
            if (r != AVERROR(EAGAIN)) {
                why = "the video does not decode (" + averror(r) + ")";
                return -1;
            }
            // The decoder has already been told that the input ended and still wants more, so
            // nothing is left to come.
            if (inputDone) return 0;
            int rr = av_read_frame(in.format, packet);
            // A read error counts as the end of the file: the decoder is flushed once, and the
            // loop goes on to collect the pictures it held back.
            if (rr < 0) {
                inputDone = true;
                avcodec_send_packet(video.codec, nullptr);
                continue;
            }
            if (packet->stream_index == video.index) {
                int s = avcodec_send_packet(video.codec, packet);
                if (s < 0 && s != AVERROR(EAGAIN)) {
                    av_packet_unref(packet);
                    why = "the video does not decode (" + averror(s) + ")";
                    return -1;
                }
            }
            // Reached for packets of other streams as well; each packet read must be released
            // before the next one is read into the same place.
            av_packet_unref(packet);
        }
    }

    bool convert(std::uint8_t* rgba, std::string& why) {
        // Reuses the scaler while the frame's size and format stay the same and replaces it when
        // they change mid-stream. The output size stays the one announced at opening.
        scale = sws_getCachedContext(scale, frame->width, frame->height,
                                     static_cast<AVPixelFormat>(frame->format), outW, outH, AV_PIX_FMT_RGBA,
                                     SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!scale) {
            why = "the video's pictures cannot be converted";
            return false;
        }
        std::uint8_t* dst[4] = {rgba, nullptr, nullptr, nullptr};
        // Bytes per row: four per pixel with no padding, so the rows lie directly one after
        // another in `rgba`.
        int stride[4] = {outW * 4, 0, 0, 0};
        sws_scale(scale, frame->data, frame->linesize, 0, frame->height, dst, stride);
        return true;
    }
};

EbVideo* videoOpen(const void* bytes, std::size_t size, EbVideoInfo* info, char* why) {
    // What goes wrong is told by `why`, once, in the game's own log.
    static const bool quiet = (av_log_set_level(AV_LOG_QUIET), true);
    (void)quiet;
    // Owned by the caller once returned, until videoClose; `info` is filled in only on success.
    auto* d = new VideoDecoder;
    std::string text;
    if (!d->open(bytes, size, *info, text)) {
        delete d;
        tell(why, text);
        return nullptr;
    }
    return reinterpret_cast<EbVideo*>(d);
}

// `at` is read as well as written, so it must hold a value before the first call.
int videoNext(EbVideo* video, double notBefore, std::uint8_t* rgba, double* at, char* why) {
    std::string text;
    int r = reinterpret_cast<VideoDecoder*>(video)->next(notBefore, rgba, *at, text);
    if (r < 0) tell(why, text);
    return r;
}

void videoClose(EbVideo* video) {
    delete reinterpret_cast<VideoDecoder*>(video);
}

} // namespace eb::online
