/*
 * Reads VAST ad responses and helps to act on them. parse() turns the XML into a Response of ads
 * with their trackers and media files, dropping addresses that webAddress() refuses and ads it
 * cannot use instead of failing as a whole. From that result, playOrder() sorts out which ads
 * belong to a sequence and chooseMedia() picks the file to play; both return pointers into the
 * data they were given, which must outlive them. expandMacros() fills in the bracketed names of an
 * address before it is requested.
 */
#include "platform/services/vast.hpp"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace eb::services::vast {

namespace {

std::string trimmed(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && space(s.back()))
        s.remove_suffix(1);
    return std::string(s);
}

// Text of an element, CDATA or not.
std::string text(const pugi::xml_node& n) {
    // The pieces are joined before trimming, so an address split over several CDATA sections comes
    // out whole.
    std::string out;
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) out += c.value();
    return trimmed(out);
}

// Gives 0 for everything unusable: missing, not a number, negative or too large for an int.
// Trailing text is ignored, so "640px" reads as 640.
int intAttr(const pugi::xml_node& n, const char* name) {
    const char* v = n.attribute(name).value();
    int x = 0;
    auto [p, ec] = std::from_chars(v, v + std::strlen(v), x);
    return ec == std::errc() && x > 0 ? x : 0;
}

// Anything that is not a web address is left out silently; one bad tracker does not spoil the ad.
void addUri(std::vector<std::string>& list, const pugi::xml_node& n) {
    std::string uri = text(n);
    if (webAddress(uri)) list.push_back(std::move(uri));
}

void readTrackers(const pugi::xml_node& body, Trackers& t) {
    for (auto n : body.children("Impression"))
        addUri(t.impressions, n);
    for (auto n : body.children("Error"))
        addUri(t.errors, n);
}

// "n%" as a share from 0 to 1; none when it is not one.
std::optional<double> percent(const std::string& s) {
    if (s.empty() || s.back() != '%') return std::nullopt;
    double pct = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size() - 1, pct);
    // The number must fill all the text before the '%', and the range test is written so that a
    // NaN fails it. "25%" gives 0.25; "25 %" and "101%" give nothing.
    if (ec != std::errc() || p != s.data() + s.size() - 1 || !(pct >= 0 && pct <= 100)) return std::nullopt;
    return pct / 100.0;
}

void readLinear(const pugi::xml_node& linear, Ad& ad) {
    ad.linear = true;
    // Read before the skip offset below, which may be a share of it.
    if (auto d = parseTime(text(linear.child("Duration")))) ad.duration = *d;
    for (auto n : linear.child("TrackingEvents").children("Tracking")) {
        std::string uri = text(n);
        if (!webAddress(uri)) continue;
        Tracking t{n.attribute("event").value(), std::move(uri), std::nullopt, std::nullopt};
        std::string offset = trimmed(n.attribute("offset").value());
        // An offset is a share or a time, never both; when it is neither, both stay empty and the
        // tracker is kept all the same.
        t.offsetShare = percent(offset);
        if (!t.offsetShare) t.offsetSeconds = parseTime(offset);
        ad.trackers.events.push_back(std::move(t));
    }
    auto clicks = linear.child("VideoClicks");
    if (std::string to = text(clicks.child("ClickThrough")); webAddress(to)) ad.clickThrough = to;
    for (auto n : clicks.children("ClickTracking"))
        addUri(ad.trackers.clicks, n);
    for (auto n : linear.child("MediaFiles").children("MediaFile")) {
        MediaFile m;
        m.url = text(n);
        if (!webAddress(m.url)) continue;
        // Type and size are taken as they stand; kind() and chooseMedia() judge them later.
        m.type = n.attribute("type").value();
        m.delivery = n.attribute("delivery").value();
        m.width = intAttr(n, "width");
        m.height = intAttr(n, "height");
        m.bitrate = intAttr(n, "bitrate");
        ad.mediaFiles.push_back(std::move(m));
    }
    std::string skip = trimmed(linear.attribute("skipoffset").value());
    if (!skip.empty() && skip.back() == '%') {
        // "25%" of a 30 second ad gives a skip offset of 7.5 seconds; the share itself is kept
        // beside it.
        if (auto share = percent(skip)) {
            ad.skipShare = share;
            ad.skipOffset = ad.duration * *share;
        }
    } else if (!skip.empty()) {
        ad.skipOffset = parseTime(skip);
    }
}

// False when the node has neither an InLine nor a Wrapper element, in which case parse() leaves
// the ad out. If it has both, InLine wins.
bool readAd(const pugi::xml_node& node, Ad& ad) {
    ad.id = node.attribute("id").value();
    ad.sequence = intAttr(node, "sequence");
    pugi::xml_node body = node.child("InLine");
    if (body) {
        ad.kind = Ad::Kind::InLine;
    } else if ((body = node.child("Wrapper"))) {
        ad.kind = Ad::Kind::Wrapper;
        ad.adTagUri = text(body.child("VASTAdTagURI"));
    } else {
        return false;
    }
    readTrackers(body, ad.trackers);
    for (auto creative : body.child("Creatives").children("Creative"))
        if (auto linear = creative.child("Linear")) {
            readLinear(linear, ad);
            // Only the first creative with a Linear element is read.
            break;
        }
    // A wrapper's creatives carry trackers only.
    if (ad.kind == Ad::Kind::Wrapper) ad.mediaFiles.clear();
    return true;
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

} // namespace

// The type decides, compared without regard to case or surrounding spaces. For videos a missing
// delivery is accepted, as only "streaming" rules one out.
MediaKind MediaFile::kind() const {
    std::string t = lower(trimmed(type));
    if (t == "image/png" || t == "image/jpeg" || t == "image/jpg") return MediaKind::Image;
    if ((t == "video/mp4" || t == "video/webm") && lower(delivery) != "streaming") return MediaKind::Video;
    return MediaKind::Unplayable;
}

void Trackers::append(const Trackers& other) {
    impressions.insert(impressions.end(), other.impressions.begin(), other.impressions.end());
    errors.insert(errors.end(), other.errors.begin(), other.errors.end());
    events.insert(events.end(), other.events.begin(), other.events.end());
    clicks.insert(clicks.end(), other.clicks.begin(), other.clicks.end());
}

// Matches the event name exactly, case included, and keeps document order and duplicates.
std::vector<std::string> Trackers::of(std::string_view event) const {
    std::vector<std::string> out;
    for (auto& e : events)
        if (e.event == event) out.push_back(e.url);
    return out;
}

// Takes hours:minutes:seconds with an optional fraction: "00:01:30.5" is 90.5. Minutes and seconds
// must be below 60 and nothing may follow; "90" alone is refused. Hours have no upper limit here
// beyond that of an int.
std::optional<double> parseTime(std::string_view s) {
    std::string t = trimmed(s);
    int h = 0, m = 0;
    double sec = 0;
    const char* p = t.data();
    const char* end = t.data() + t.size();
    // Moves `p` past the number only on success. The checks against `end` in the condition below
    // come before each `*p++`, so a text that stops early is not read past.
    auto num = [&](int& v) {
        auto [q, ec] = std::from_chars(p, end, v);
        if (ec != std::errc() || q == p || v < 0) return false;
        p = q;
        return true;
    };
    if (!num(h) || p == end || *p++ != ':' || !num(m) || m > 59 || p == end || *p++ != ':')
        return std::nullopt;
    auto [q, ec] = std::from_chars(p, end, sec);
    if (ec != std::errc() || q != end || !(sec >= 0) || sec >= 60) return std::nullopt;
    return h * 3600.0 + m * 60.0 + sec;
}

bool webAddress(std::string_view url) {
    std::string l = lower(std::string(url.substr(0, 8)));
    std::size_t scheme = l.rfind("https://", 0) == 0 ? 8 : l.rfind("http://", 0) == 0 ? 7 : 0;
    // A scheme with nothing after it is no address.
    if (scheme == 0 || url.size() <= scheme) return false;
    // No spaces or control characters: one address, nothing appended to it.
    return std::none_of(url.begin(), url.end(), [](unsigned char c) { return c <= ' ' || c == 0x7f; });
}

// `out` is emptied first, so nothing from an earlier response remains. A valid document without
// usable ads still returns true, with `ads` empty; the caller has to check for that.
bool parse(std::string_view xml, Response& out, std::string& error) {
    out = {};
    pugi::xml_document doc;
    // No DOCTYPE, no entity expansion beyond XML's own five.
    auto result = doc.load_buffer(xml.data(), xml.size(), pugi::parse_default & ~pugi::parse_doctype);
    if (!result) {
        error = std::string("not XML: ") + result.description() + " at byte " + std::to_string(result.offset);
        return false;
    }
    pugi::xml_node root = doc.document_element();
    if (std::strcmp(root.name(), "VAST") != 0) {
        error = std::string("the document is <") + root.name() + ">, not <VAST>";
        return false;
    }
    out.version = trimmed(root.attribute("version").value());
    // Digits, a point and digits: "nan", "4e0" or "2.0garbage" are no version.
    const std::string& v = out.version;
    std::size_t point = v.find('.');
    auto digits = [&](std::size_t from, std::size_t to) {
        return to > from &&
               std::all_of(v.begin() + static_cast<long>(from), v.begin() + static_cast<long>(to),
                           [](unsigned char c) { return std::isdigit(c); });
    };
    bool wellFormed =
        point == std::string::npos ? digits(0, v.size()) : digits(0, point) && digits(point + 1, v.size());
    double version = 0;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), version);
    // "2" and "4.1" pass, "1.0" and "5.0" do not; a version missing altogether is an empty text
    // and fails the digit test.
    if (!wellFormed || ec != std::errc() || p != v.data() + v.size() || version < 2.0 || version >= 5.0) {
        error = "VAST version \"" + out.version + "\" is not one of 2.0 to 4.2";
        return false;
    }
    for (auto n : root.children("Error"))
        addUri(out.errors, n);
    for (auto node : root.children("Ad")) {
        Ad ad;
        if (readAd(node, ad)) out.ads.push_back(std::move(ad));
    }
    return true;
}

// Null when the ad has no playable video. On equal scores the file listed first wins.
const MediaFile* chooseMedia(const Ad& ad, int screenWidth, int screenHeight) {
    // At least 1, so that an unknown screen size leads neither to a division by zero nor to the
    // logarithm of zero.
    const double screen = std::max(1.0, static_cast<double>(screenWidth) * screenHeight);
    const MediaFile* best = nullptr;
    double bestScore = 0;
    for (const MediaFile& m : ad.mediaFiles) {
        if (m.kind() != MediaKind::Video) continue;
        // A file that does not state its size is treated as fitting the screen exactly, which
        // gives it the best score, 0.
        double area = m.width > 0 && m.height > 0 ? static_cast<double>(m.width) * m.height : screen;
        // The size nearest the screen, a little larger beating much smaller.
        double score = std::abs(std::log(area / screen)) + (area < screen ? 0.25 : 0.0);
        if (!best || score < bestScore) {
            best = &m;
            bestScore = score;
        }
    }
    return best;
}

PlayOrder playOrder(const Response& response) {
    PlayOrder out;
    for (const Ad& ad : response.ads)
        (ad.sequence > 0 ? out.pod : out.buffet).push_back(&ad);
    // Stable, so ads with the same sequence number stay in document order.
    std::stable_sort(out.pod.begin(), out.pod.end(),
                     [](const Ad* a, const Ad* b) { return a->sequence < b->sequence; });
    return out;
}

std::string urlEncode(std::string_view s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Bytes are taken as unsigned: isalnum must not get a negative value, and the shift below has
    // to give an index from 0 to 15. A space becomes "%20", and a UTF-8 letter is encoded byte by
    // byte.
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string formatTime(double seconds) {
    // Rounded once to whole milliseconds before splitting, so the carry reaches every part:
    // 59.9996 becomes 00:01:00.000 and not a 60th second. 3725.5 gives 01:02:05.500; negative
    // times give zero.
    long long ms = std::llround(std::max(seconds, 0.0) * 1000.0);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld.%03lld", ms / 3600000, ms / 60000 % 60,
                  ms / 1000 % 60, ms % 1000);
    return buf;
}

namespace {
// What a macro stands for; unknown ones are sent blank.
std::string macroValue(std::string_view name, const MacroValues& v) {
    if (name == "ERRORCODE") return v.errorCode > 0 ? std::to_string(v.errorCode) : std::string();
    if (name == "CACHEBUSTING") {
        // Always eight digits, padded with zeros: 42 becomes "00000042" and 1234567890 becomes
        // "34567890".
        std::string digits = std::to_string(v.cacheBuster % 100000000u);
        return std::string(8 - digits.size(), '0') + digits;
    }
    if (name == "TIMESTAMP") return v.timestamp;
    if (name == "ADPLAYHEAD") return v.playhead ? formatTime(*v.playhead) : std::string();
    if (name == "ASSETURI") return v.assetUri;
    if (name == "GDPRCONSENT") return v.gdprConsent;
    if (name == "LIMITADTRACKING") return std::string(1, v.limitAdTracking ? '1' : '0');
    return {};
}
} // namespace

// Replaces each [NAME] made of capitals, digits and underscores. With error code 303,
// "e=[ERRORCODE]&x=[foo]" becomes "e=303&x=[foo]". Inserted values are not searched again for
// macros.
std::string expandMacros(const std::string& url, const MacroValues& v) {
    std::string out;
    out.reserve(url.size());
    for (std::size_t i = 0; i < url.size();) {
        std::size_t close = url[i] == '[' ? url.find(']', i) : std::string::npos;
        std::string_view name = close == std::string::npos
                                    ? std::string_view()
                                    : std::string_view(url).substr(i + 1, close - i - 1);
        bool macro = !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
            return std::isupper(c) || std::isdigit(c) || c == '_';
        });
        if (!macro) {
            // Copies only this one character, so a '[' that starts no macro stays as it is and a
            // real macro right after it is still found.
            out += url[i++];
            continue;
        }
        std::string value = macroValue(name, v);
        // Encoded so that a value cannot break up the address around it: the colons of a playhead
        // go out as "%3A".
        out += urlEncode(value);
        i = close + 1;
    }
    return out;
}

} // namespace eb::services::vast
