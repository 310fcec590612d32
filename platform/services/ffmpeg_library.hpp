/*
 * Names a set of FFmpeg functions in one macro and builds from it a struct with one pointer for
 * each. The list is expanded in two ways: here to declare the pointers, and in the loader to look
 * up each name with dlsym. Callers get the filled struct from ffmpeg() and call through members
 * that bear the functions' own names.
 */
#pragma once
// FFmpeg, opened the first time a video is probed rather than when the game
// starts: its libraries and theirs are a large share of the program's start-up,
// and most runs never show a video.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <string>

namespace eb::services {

// Each entry pairs a library with one of its functions. The first word must match the variable in
// the loader's open() that holds the library's handle, because the macro there passes it to dlsym
// as it stands. A function added here gets its pointer and its lookup with no other change, but it
// also becomes a requirement: if a single name is missing, the whole table is refused.
#define EB_FFMPEG_FUNCTIONS(X)                                                                               \
    X(avutil, av_frame_alloc)                                                                                \
    X(avutil, av_frame_free)                                                                                 \
    X(avutil, av_freep)                                                                                      \
    X(avutil, av_log_set_level)                                                                              \
    X(avutil, av_malloc)                                                                                     \
    X(avutil, av_strerror)                                                                                   \
    X(avcodec, av_packet_alloc)                                                                              \
    X(avcodec, av_packet_free)                                                                               \
    X(avcodec, av_packet_unref)                                                                              \
    X(avcodec, avcodec_alloc_context3)                                                                       \
    X(avcodec, avcodec_free_context)                                                                         \
    X(avcodec, avcodec_get_name)                                                                             \
    X(avcodec, avcodec_open2)                                                                                \
    X(avcodec, avcodec_parameters_to_context)                                                                \
    X(avcodec, avcodec_receive_frame)                                                                        \
    X(avcodec, avcodec_send_packet)                                                                          \
    X(avformat, av_find_best_stream)                                                                         \
    X(avformat, av_read_frame)                                                                               \
    X(avformat, avformat_alloc_context)                                                                      \
    X(avformat, avformat_close_input)                                                                        \
    X(avformat, avformat_find_stream_info)                                                                   \
    X(avformat, avformat_open_input)                                                                         \
    X(avformat, avio_alloc_context)                                                                          \
    X(avformat, avio_context_free)                                                                           \
    X(swresample, swr_alloc_set_opts2)                                                                       \
    X(swresample, swr_convert)                                                                               \
    X(swresample, swr_free)                                                                                  \
    X(swresample, swr_get_out_samples)                                                                       \
    X(swresample, swr_init)                                                                                  \
    X(swscale, sws_freeContext)                                                                              \
    X(swscale, sws_getCachedContext)                                                                         \
    X(swscale, sws_scale)

// The pointers are null until the loader has filled them. ffmpeg() hands out the struct only when
// every lookup succeeded, so callers test the returned pointer and not each member.
struct FFmpeg {
// The type comes from FFmpeg's own declaration, so a changed signature shows up when compiling.
// decltype does not evaluate its operand, so this makes no link-time reference to the function.
// The leading :: is needed because the member has the same name: X(swscale, sws_scale) becomes
// decltype(&::sws_scale) sws_scale = nullptr. `lib` is not used in this expansion.
#define EB_FFMPEG_POINTER(lib, name) decltype(&::name) name = nullptr;
    EB_FFMPEG_FUNCTIONS(EB_FFMPEG_POINTER)
#undef EB_FFMPEG_POINTER
};

// The functions, opened once per process (from any thread); null with `why`
// set when the libraries are not installed.
const FFmpeg* ffmpeg(std::string& why);

} // namespace eb::services
