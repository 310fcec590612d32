// A video creative far beyond what a screen shows, 1080p H.264 at 1000 pictures
// a second, played as the frame loop would: what one frame's turn costs the
// main thread, and how many pictures reach the screen.
#include "platform/services/video.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

// One second of 1920x1080 at `fps`, moving bars, as MP4 bytes (empty if no H.264 encoder).
std::string encodeClip(int fps) {
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) return {};
    av_log_set_level(AV_LOG_ERROR);
    std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("eb_bench_video_" + std::to_string(::getpid()) + ".mp4");
    AVFormatContext* out = nullptr;
    avformat_alloc_output_context2(&out, nullptr, "mp4", file.c_str());
    AVStream* stream = avformat_new_stream(out, nullptr);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->width = 1920;
    c->height = 1080;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick is one picture, so the loop index can serve directly as the timestamp.
    c->time_base = {1, fps};
    c->framerate = {fps, 1};
    c->gop_size = 50;
    // MP4 keeps the codec's headers in the file header, not in the stream, and the encoder must be
    // told so before it is opened.
    if (out->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(c->priv_data, "preset", "ultrafast", 0);
    av_opt_set(c->priv_data, "crf", "32", 0);
    avcodec_open2(c, codec, nullptr);
    // Copied after opening, because only then does the context hold the headers the encoder
    // generated.
    avcodec_parameters_from_context(stream->codecpar, c);
    stream->time_base = c->time_base;
    avio_open(&out->pb, file.c_str(), AVIO_FLAG_WRITE);
    if (avformat_write_header(out, nullptr) < 0) return {};
    AVFrame* frame = av_frame_alloc();
    frame->format = c->pix_fmt;
    frame->width = c->width;
    frame->height = c->height;
    av_frame_get_buffer(frame, 0);
    AVPacket* packet = av_packet_alloc();
    // One picture sent may yield no packet or several, so this takes packets until the encoder has
    // none ready. Writing the header may have changed the stream's time base, hence the rescaling:
    // from 1/1000 to 1/16000, timestamp 5 becomes 80.
    auto drain = [&] {
        while (avcodec_receive_packet(c, packet) == 0) {
            av_packet_rescale_ts(packet, c->time_base, stream->time_base);
            packet->stream_index = stream->index;
            av_interleaved_write_frame(out, packet);
        }
    };
    for (int i = 0; i < fps; ++i) {
        // The encoder may still hold a reference to the last picture's buffer; this gives the
        // frame a fresh one if so, before it is drawn over.
        av_frame_make_writable(frame);
        // Brightness rises in steps of 8 every 8 pixels, wrapping at 256, and shifts 4 pixels left
        // per picture: x = 103 in picture 3 gives 115 / 8 * 8 = 112.
        for (int y = 0; y < c->height; ++y)
            for (int x = 0; x < c->width; ++x)
                frame->data[0][y * frame->linesize[0] + x] = static_cast<std::uint8_t>((x + i * 4) / 8 * 8);
        for (int p = 1; p < 3; ++p)
            for (int y = 0; y < c->height / 2; ++y)
                std::fill_n(frame->data[p] + y * frame->linesize[p], c->width / 2,
                            static_cast<std::uint8_t>(128 + p * 20));
        frame->pts = i;
        avcodec_send_frame(c, frame);
        drain();
    }
    // A null frame tells the encoder to give up the pictures it held back; they must be written
    // before the trailer closes the file.
    avcodec_send_frame(c, nullptr);
    drain();
    av_write_trailer(out);
    avio_closep(&out->pb);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&c);
    avformat_free_context(out);
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::filesystem::remove(file);
    return ss.str();
}

void BM_VideoAdFrameTurn(benchmark::State& state) {
    const int fps = static_cast<int>(state.range(0));
    // Kept across calls, so each rate is encoded only once. A failed clip stays null and is tried
    // again.
    static std::map<int, std::shared_ptr<const eb::services::VideoClip>> clips;
    auto& clip = clips[fps];
    std::string why;
    if (!clip) clip = eb::services::VideoClip::probe(encodeClip(fps), why);
    if (!clip) {
        state.SkipWithError(("no clip: " + why).c_str());
        return;
    }
    double worstMs = 0, frames = 0, shown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto player = std::make_unique<eb::services::VideoPlayer>(clip);
        state.ResumeTiming();
        // The second of video at 60 frames a second, each turn followed by the rest of a 60 Hz frame.
        for (int f = 0; f <= 60; ++f) {
            auto start = std::chrono::steady_clock::now();
            player->advance(f / 60.0, why);
            double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            // Only advance() is measured here, as the iteration's own time also includes the
            // sleeps.
            worstMs = std::max(worstMs, ms);
            // A 4 ms turn sleeps about 12.7 ms; one longer than a frame gives a negative duration,
            // which returns without sleeping.
            std::this_thread::sleep_for(std::chrono::microseconds(16667) -
                                        std::chrono::duration<double, std::micro>(ms * 1000));
        }
        frames += 61;
        shown += static_cast<double>(player->shown());
        state.PauseTiming();
        player.reset();
        state.ResumeTiming();
    }
    state.counters["worst_turn_ms"] = worstMs;
    // Each iteration plays one second of video, so the mean per iteration is also the rate: 180
    // pictures over 3 iterations is 60 per second.
    state.counters["pictures_shown_per_s"] = shown / std::max(1.0, static_cast<double>(state.iterations()));
}
BENCHMARK(BM_VideoAdFrameTurn)
    ->Arg(240)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

} // namespace
