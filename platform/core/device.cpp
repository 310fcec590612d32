/*
 * Records link and haptic requests and passes them to handlers installed from outside; a link must
 * first pass an address check, and a missing handler is not an error.
 */
#include "platform/core/device.hpp"

#include "platform/core/log.hpp"

#include <algorithm>
#include <cctype>

namespace eb {

namespace {
bool webAddress(const std::string& url) {
    auto lower = url.substr(0, 8);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    bool scheme = lower.rfind("https://", 0) == 0 || lower.rfind("http://", 0) == 0;
    if (!scheme) return false;
    // A host name must follow the scheme.
    std::size_t hostAt = url.find("://") + 3;
    if (hostAt >= url.size() ||
        !(std::isalnum(static_cast<unsigned char>(url[hostAt])) || url[hostAt] == '['))
        return false;
    // Only the characters an address may carry, so no handler reads it as more than one address.
    const std::string allowed = "-._~:/?#[]@!$&()*+,;=%";
    return std::all_of(url.begin(), url.end(), [&](unsigned char c) {
        return std::isalnum(c) || allowed.find(static_cast<char>(c)) != std::string::npos;
    });
}
} // namespace

bool Device::openLink(const std::string& url) {
    if (!webAddress(url)) {
        linksRefused.push_back(url);
        log::warning("Refused to open \"" + url + "\": only http and https addresses are opened");
        return false;
    }
    linksOpened.push_back(url);
    // Without a handler the request still counts as opened and returns true.
    if (linkHandler && !linkHandler(url)) {
        log::warning("Could not open " + url);
        return false;
    }
    return true;
}

void Device::hapticImpact(HapticImpact impact) {
    haptics.push_back(impact);
    if (hapticHandler) hapticHandler(impact);
}

} // namespace eb
