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
    // A progress event's offset: seconds, or a share of the media's length; none: unusable.
    std::optional<double> offsetSeconds, offsetShare;
};

// Every URI an ad (and the wrappers around it) asks to be called.
struct Trackers {
    std::vector<std::string> impressions;
    std::vector<std::string> errors;
    std::vector<Tracking> events;
    std::vector<std::string> clicks; // ClickTracking
    void append(const Trackers& other);
    std::vector<std::string> of(std::string_view event) const;
};

struct Ad {
    enum class Kind { InLine, Wrapper } kind = Kind::InLine;
    std::string id;
    std::string adTagUri; // a wrapper's next response
    int sequence = 0;     // its place in a pod; 0: a standalone ad (the buffet)
    // The first linear creative.
    bool linear = false;
    double duration = 0;              // seconds
    std::optional<double> skipOffset; // seconds from the start; none: not skippable
    std::optional<double> skipShare;  // a skip offset given as a share of the length
    std::vector<MediaFile> mediaFiles;
    std::string clickThrough; // where a click on the ad leads; empty: nowhere
    Trackers trackers;
};

struct Response {
    std::string version;
    std::vector<Ad> ads;
    std::vector<std::string> errors; // a no-ad response's own Error URIs
};

// The ads of a response in the order they are tried: a pod (the ads with a
// sequence, in sequence order) to be played one after another, and the
// standalone ads that stand in, in document order, for any that cannot play.
struct PlayOrder {
    std::vector<const Ad*> pod;
    std::vector<const Ad*> buffet;
};
PlayOrder playOrder(const Response& response);

// False with `error` set when the text is not a VAST document of a known version.
bool parse(std::string_view xml, Response& out, std::string& error);

// "HH:MM:SS" or "HH:MM:SS.mmm"; none when malformed.
std::optional<double> parseTime(std::string_view text);

// The media file to play on a screen of that size: the progressive video
// closest to the screen; null when none is playable. Pictures are not linear
// media in VAST and are never chosen.
const MediaFile* chooseMedia(const Ad& ad, int screenWidth, int screenHeight);

// Only http and https addresses are called or fetched.
bool webAddress(std::string_view url);

// What the macros of a URI stand for when it is called.
struct MacroValues {
    int errorCode = 0;              // [ERRORCODE]; 0: none, sent blank
    unsigned cacheBuster = 0;       // [CACHEBUSTING], eight digits
    std::string timestamp;          // [TIMESTAMP], ISO 8601
    std::optional<double> playhead; // [ADPLAYHEAD], seconds into the ad; none: blank
    std::string assetUri;           // [ASSETURI], the media file played
    std::string gdprConsent;        // [GDPRCONSENT], the consent string; empty: none given
    bool limitAdTracking = true;    // [LIMITADTRACKING]: 1 unless the player allowed personalised ads
};
// Fills the macros above, URL-encoded; any other [MACRO] is sent blank.
std::string expandMacros(const std::string& url, const MacroValues& values);
// Percent-encodes all but letters, digits and -_.~
std::string urlEncode(std::string_view text);
// "HH:MM:SS.mmm"
std::string formatTime(double seconds);

} // namespace eb::services::vast
