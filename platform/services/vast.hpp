#pragma once
// IAB VAST ad responses (versions 2.0 to 4.2): what the ad service needs of
// them. Parsing never throws; a document that is not VAST gives an error.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eb::services::vast {

enum class MediaKind { Unplayable, Image, Video };

struct MediaFile {
    std::string url;
    std::string type;     // MIME type as given
    std::string delivery; // progressive or streaming
    int width = 0, height = 0, bitrate = 0;
    MediaKind kind() const;
};

struct Tracking {
    std::string event; // start, firstQuartile, ..., progress
    std::string url;
};

// Every URI an ad (and the wrappers around it) asks to be called.
struct Trackers {
    std::vector<std::string> impressions;
    std::vector<std::string> errors;
    std::vector<Tracking> events;
    void append(const Trackers& other);
    std::vector<std::string> of(std::string_view event) const;
};

struct Ad {
    enum class Kind { InLine, Wrapper } kind = Kind::InLine;
    std::string id;
    std::string adTagUri; // a wrapper's next response
    // The first linear creative.
    bool linear = false;
    double duration = 0;              // seconds
    std::optional<double> skipOffset; // seconds from the start; none: not skippable
    std::vector<MediaFile> mediaFiles;
    Trackers trackers;
};

struct Response {
    std::string version;
    std::vector<Ad> ads;
    std::vector<std::string> errors; // a no-ad response's own Error URIs
};

// False with `error` set when the text is not a VAST document of a known version.
bool parse(std::string_view xml, Response& out, std::string& error);

// "HH:MM:SS" or "HH:MM:SS.mmm"; none when malformed.
std::optional<double> parseTime(std::string_view text);

// The media file to play on a screen of that size: a progressive video
// closest to the screen, else an image; null when none is playable.
const MediaFile* chooseMedia(const Ad& ad, int screenWidth, int screenHeight);

// Only http and https addresses are called or fetched.
bool webAddress(std::string_view url);

// Replaces [ERRORCODE], [CACHEBUSTING] and [TIMESTAMP] in a tracker URI.
std::string expandMacros(std::string url, int errorCode, unsigned cacheBuster, const std::string& timestamp);

} // namespace eb::services::vast
