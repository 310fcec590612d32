/*
 * Decides whether an address may go to the system's browser, and hands it over when launching is
 * on. LinkOpener::open puts an address through isWebLink, records it with the verdict, and calls
 * SDL_OpenURL if both the check and launch_ allow it.
 */
#include "platform/present/links.hpp"

#include "platform/core/log.hpp"

#include <SDL.h>
#include <algorithm>
#include <cctype>

namespace eb {

bool isWebLink(std::string_view url) {
    auto lower = [](std::string_view s) {
        std::string out(s);
        for (char& c : out)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return out;
    };
    std::string_view rest;
    std::string head = lower(url.substr(0, 8));
    if (head.rfind("https://", 0) == 0)
        rest = url.substr(8);
    else if (head.rfind("http://", 0) == 0)
        rest = url.substr(7);
    else
        return false;
    // A host, and nothing a shell or a browser bar would read as a second command.
    std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
    if (host.empty() || host.front() == ':' || host.front() == '@') return false;
    return std::none_of(url.begin(), url.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7f || c == '"' || c == '\'' || c == '\\' || c == '<' || c == '>' ||
               c == '`';
    });
}

bool LinkOpener::open(std::string_view url) {
    bool ok = isWebLink(url);
    recorded_.push_back({std::string(url), ok});
    if (!ok) {
        log::warning("Link \"" + std::string(url) + "\" refused: only http and https addresses are opened");
        return false;
    }
    // A failed launch is just logged: the result tells whether the address was accepted.
    if (launch_ && SDL_OpenURL(std::string(url).c_str()) != 0)
        log::warning("Link \"" + std::string(url) + "\" could not be opened: " + SDL_GetError());
    return true;
}

} // namespace eb
