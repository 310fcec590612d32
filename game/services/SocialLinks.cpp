/*
 * Opens external pages through the device's link opener. Most addresses come from engine settings,
 * looked up by key on each click; only the music address is a field that content fills in.
 */
#include "game/services/SocialLinks.hpp"

namespace GameServices {

namespace {
void openSetting(const char* key) {
    auto& engine = eb::engine();
    engine.device().openLink(engine.setting(key));
}
} // namespace

// The flags are tested in order and the first one set wins: with isFacebook and isMusic both true,
// the Facebook page opens. With none set, the click does nothing.
void SocialLinks::Socials() {
    if (isInstagram)
        openSetting("instagramAddress");
    else if (isFacebook)
        openSetting("facebookAddress");
    else if (isYoutube)
        openSetting("youtubeSubscribeAddress");
    else if (isMusic)
        eb::engine().device().openLink(musicAddress);
}

void SocialLinks::reflect(eb::TypeBuilder<SocialLinks>& t) {
    t.field("isInstagram", &SocialLinks::isInstagram)
        .field("isFacebook", &SocialLinks::isFacebook)
        .field("isYoutube", &SocialLinks::isYoutube)
        .field("isMusic", &SocialLinks::isMusic)
        .field("musicAddress", &SocialLinks::musicAddress)
        .op("Socials", &SocialLinks::Socials);
}

void WebUrl::OpenInstagramUrl() {
    openSetting("instagramWwwAddress");
}

void WebUrl::OpenFacebookUrl() {
    openSetting("youtubeChannelAddress");
}

void WebUrl::reflect(eb::TypeBuilder<WebUrl>& t) {
    t.op("OpenInstagramUrl", &WebUrl::OpenInstagramUrl).op("OpenFacebookUrl", &WebUrl::OpenFacebookUrl);
}

} // namespace GameServices
