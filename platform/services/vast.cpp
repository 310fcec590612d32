/*
 * Turns the text of a VAST response into plain structs and answers the questions the ad service
 * asks of them. parse() checks the root element and version, then readAd() fills each ad from its
 * InLine or Wrapper body, leaving the parts to readTrackers() and readLinear(). Tracker and media
 * addresses must pass webAddress() to be kept, while a wrapper's next address is stored as given
 * for the caller to check. chooseMedia() and expandMacros() work on the parsed data afterwards,
 * and no state is held between calls.
 */
#include "platform/services/vast.hpp"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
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
    // An element may hold several text and CDATA nodes, for instance a CDATA block between line
    // breaks, so the pieces are joined first and trimmed once.
    std::string out;
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) out += c.value();
    return trimmed(out);
}

int intAttr(const pugi::xml_node& n, const char* name) {
    const char* v = n.attribute(name).value();
    int x = 0;
    auto [p, ec] = std::from_chars(v, v + std::strlen(v), x);
    // A missing attribute reads as an empty string and gives 0, as do negative and overflowing
    // numbers; chooseMedia() takes 0 as an unknown size. Reading stops at the first non-digit, so
    // "640px" gives 640.
    return ec == std::errc() && x > 0 ? x : 0;
}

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

void readLinear(const pugi::xml_node& linear, Ad& ad) {
    ad.linear = true;
    if (auto d = parseTime(text(linear.child("Duration")))) ad.duration = *d;
    for (auto n : linear.child("TrackingEvents").children("Tracking")) {
        std::string uri = text(n);
        if (webAddress(uri)) ad.trackers.events.push_back({n.attribute("event").value(), std::move(uri)});
    }
    for (auto n : linear.child("MediaFiles").children("MediaFile")) {
        MediaFile m;
        m.url = text(n);
        if (!webAddress(m.url)) continue;
        m.type = n.attribute("type").value();
        m.delivery = n.attribute("delivery").value();
        m.width = intAttr(n, "width");
        m.height = intAttr(n, "height");
        m.bitrate = intAttr(n, "bitrate");
        ad.mediaFiles.push_back(std::move(m));
    }
    // Read after Duration because a percentage is resolved against it: "25%" of a 20 second ad
    // becomes 20 * 25 / 100 = 5 seconds.
    std::string skip = trimmed(linear.attribute("skipoffset").value());
    if (!skip.empty() && skip.back() == '%') {
        double pct = 0;
        auto [p, ec] = std::from_chars(skip.data(), skip.data() + skip.size() - 1, pct);
        // The number must reach right up to the percent sign, so "5x%" leaves the ad without a
        // skip offset.
        if (ec == std::errc() && p == skip.data() + skip.size() - 1 && pct >= 0 && pct <= 100)
            ad.skipOffset = ad.duration * pct / 100.0;
    } else if (!skip.empty()) {
        ad.skipOffset = parseTime(skip);
    }
}

// False when the node has neither an InLine nor a Wrapper body; parse() then leaves that ad out,
// so the first entry of its list need not be the first Ad element.
bool readAd(const pugi::xml_node& node, Ad& ad) {
    ad.id = node.attribute("id").value();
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

MediaKind MediaFile::kind() const {
    std::string t = lower(trimmed(type));
    if (t == "image/png" || t == "image/jpeg" || t == "image/jpg") return MediaKind::Image;
    // A video without a delivery attribute passes here; only "streaming" rules it out.
    if ((t == "video/mp4" || t == "video/webm") && lower(delivery) != "streaming") return MediaKind::Video;
    return MediaKind::Unplayable;
}

void Trackers::append(const Trackers& other) {
    impressions.insert(impressions.end(), other.impressions.begin(), other.impressions.end());
    errors.insert(errors.end(), other.errors.begin(), other.errors.end());
    events.insert(events.end(), other.events.begin(), other.events.end());
}

// The event name must match exactly, upper and lower case included. Duplicates stay, so an address
// listed by both a wrapper and its ad is returned twice.
std::vector<std::string> Trackers::of(std::string_view event) const {
    std::vector<std::string> out;
    for (auto& e : events)
        if (e.event == event) out.push_back(e.url);
    return out;
}

std::optional<double> parseTime(std::string_view s) {
    std::string t = trimmed(s);
    int h = 0, m = 0;
    double sec = 0;
    const char* p = t.data();
    const char* end = t.data() + t.size();
    auto num = [&](int& v) {
        auto [q, ec] = std::from_chars(p, end, v);
        if (ec != std::errc() || q == p || v < 0) return false;
        p = q;
        return true;
    };
    // Each test for the end comes before the read of the separator, so a text cut short such as
    // "00:01" fails without reading past it. "00:01:30.5" passes as 0 + 60 + 30.5 = 90.5 seconds.
    if (!num(h) || p == end || *p++ != ':' || !num(m) || m > 59 || p == end || *p++ != ':')
        return std::nullopt;
    auto [q, ec] = std::from_chars(p, end, sec);
    // from_chars also accepts "nan" and "inf": the negated comparison refuses the first and the
    // upper bound the second.
    if (ec != std::errc() || q != end || !(sec >= 0) || sec >= 60) return std::nullopt;
    return h * 3600.0 + m * 60.0 + sec;
}

bool webAddress(std::string_view url) {
    std::string l = lower(std::string(url.substr(0, 8)));
    std::size_t scheme = l.rfind("https://", 0) == 0 ? 8 : l.rfind("http://", 0) == 0 ? 7 : 0;
    if (scheme == 0 || url.size() <= scheme) return false;
    // No spaces or control characters: one address, nothing appended to it.
    return std::none_of(url.begin(), url.end(), [](unsigned char c) { return c <= ' ' || c == 0x7f; });
}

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
    double version = 0;
    auto [p, ec] = std::from_chars(out.version.data(), out.version.data() + out.version.size(), version);
    if (ec != std::errc() || version < 2.0 || version >= 5.0) {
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

const MediaFile* chooseMedia(const Ad& ad, int screenWidth, int screenHeight) {
    // The floor of 1 keeps the division and logarithm below defined when the screen size is still
    // 0.
    const double screen = std::max(1.0, static_cast<double>(screenWidth) * screenHeight);
    const MediaFile* best = nullptr;
    double bestScore = 0;
    for (const MediaFile& m : ad.mediaFiles) {
        MediaKind kind = m.kind();
        if (kind == MediaKind::Unplayable) continue;
        // A file that does not state its size counts as fitting the screen exactly and so scores 0
        // for size.
        double area = m.width > 0 && m.height > 0 ? static_cast<double>(m.width) * m.height : screen;
        // Video before images; then the size nearest the screen, a little larger beating much smaller.
        double score = std::abs(std::log(area / screen)) + (area < screen ? 0.25 : 0.0) +
                       (kind == MediaKind::Image ? 100.0 : 0.0);
        // Strictly less, so of two equal scores the file listed first stays.
        if (!best || score < bestScore) {
            best = &m;
            bestScore = score;
        }
    }
    return best;
}

std::string expandMacros(std::string url, int errorCode, unsigned cacheBuster, const std::string& timestamp) {
    auto replace = [&](const std::string& macro, const std::string& value) {
        // The search goes on behind the inserted value, so a value that itself contained the macro
        // could not loop forever.
        for (std::size_t at = url.find(macro); at != std::string::npos;
             at = url.find(macro, at + value.size()))
            url.replace(at, macro.size(), value);
    };
    replace("[ERRORCODE]", std::to_string(errorCode));
    // The remainder keeps at most eight digits: 4123456789 becomes 23456789.
    replace("[CACHEBUSTING]", std::to_string(cacheBuster % 100000000u));
    replace("[TIMESTAMP]", timestamp);
    return url;
}

} // namespace eb::services::vast
