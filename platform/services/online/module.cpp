// The online module's entry point; everything else in it stays hidden.
#include "platform/services/online/module.hpp"

extern "C" __attribute__((visibility("default"))) const EbOnlineApi* eb_online_api(std::uint32_t version) {
    static const EbOnlineApi api{
        EB_ONLINE_API_VERSION, sizeof(EbOnlineApi),    eb::online::httpPerform, eb::online::videoOpen,
        eb::online::videoNext, eb::online::videoClose, eb::online::videoSound,
    };
    return version == EB_ONLINE_API_VERSION ? &api : nullptr;
}
