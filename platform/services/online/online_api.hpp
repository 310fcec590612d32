#pragma once
// The one entry point of the online module (video decoding and HTTP), loaded
// when a video is first probed or a request first made, so that a game that
// never needs them does not map their libraries. Only plain data crosses this
// line: the module keeps no state shared with the game.
#include <cstddef>
#include <cstdint>

extern "C" {

#define EB_ONLINE_API_VERSION 2u
#define EB_ONLINE_ENTRY "eb_online_api"

enum { EB_ONLINE_TEXT = 512 }; // room for an error text, terminator included

// Takes the next piece of an answer or of decoded sound.
typedef void (*EbOnlineSink)(void* user, const void* data, std::size_t size);

struct EbHttpRequest {
    const char* url;
    const char* body; // null: a GET
    std::size_t bodySize;
    const char* contentType; // of the body; null or empty: none sent
    const char* const* headers;
    std::size_t headerCount;
    long connectTimeoutMs, timeoutMs;
    std::size_t maxBody;
    int maxRedirects;
    // Asked at each progress check when set; non-zero stops the transfer.
    int (*cancelled)(void* user);
    void* cancelUser;
};

struct EbHttpAnswer {
    void* user; // handed to the sinks
    EbOnlineSink body, contentType, url;
    long status;
    char error[EB_ONLINE_TEXT]; // empty when a complete answer arrived
    // The final answer's header lines, "Name: value\r\n" each; may be null.
    EbOnlineSink headers;
};

struct EbVideo; // a decoder, owned by the module

struct EbVideoInfo {
    int width, height;           // as coded
    int shownWidth, shownHeight; // the pictures handed out
    double duration;             // seconds
};

struct EbOnlineApi {
    std::uint32_t version; // EB_ONLINE_API_VERSION
    std::uint32_t size;    // sizeof(EbOnlineApi) as the module was built

    // Blocks until the answer is in; never fails without an error text.
    void (*httpPerform)(const EbHttpRequest* request, EbHttpAnswer* answer);

    // Null with `why` set when it is not a video this game plays. The bytes
    // must outlive the decoder.
    EbVideo* (*videoOpen)(const void* bytes, std::size_t size, EbVideoInfo* info, char* why);
    // 1: the next picture due at `notBefore` seconds or later is in `rgba`
    // (shownWidth x shownHeight) and `at` holds its time (unchanged when it has
    // none); earlier ones are decoded but neither converted nor handed out, and
    // pictures that nothing refers to are not even decoded while far behind.
    // 0: the end; -1: an error, told in `why`.
    int (*videoNext)(EbVideo* video, double notBefore, std::uint8_t* rgba, double* at, char* why);
    void (*videoClose)(EbVideo* video);
    // The whole sound track as interleaved 16-bit stereo at `rate`, in pieces;
    // nothing when there is none.
    void (*videoSound)(const void* bytes, std::size_t size, int rate, EbOnlineSink sink, void* user);
};

// Null when the module does not speak `version`.
typedef const EbOnlineApi* (*EbOnlineEntry)(std::uint32_t version);
}
