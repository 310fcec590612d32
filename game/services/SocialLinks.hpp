#pragma once
// Buttons that open the makers' pages.
#include "platform/core/engine.hpp"

#include <string>

namespace GameServices {

class SocialLinks : public eb::Behaviour {
public:
    bool isInstagram = false;
    bool isFacebook = false;
    bool isYoutube = false;
    bool isMusic = false;
    std::string musicAddress;
    void Socials();
    static void reflect(eb::TypeBuilder<SocialLinks>& t);
};

class WebUrl : public eb::Behaviour {
public:
    void OpenInstagramUrl();
    // Opens the channel page without the subscribe prompt (the name is historical).
    void OpenFacebookUrl();
    static void reflect(eb::TypeBuilder<WebUrl>& t);
};

} // namespace GameServices
