/*
 * Every request for a window frontend yields null and a reason.
 */
#include "platform/scene/window_frontend.hpp"

namespace eb {

std::unique_ptr<Frontend> makeWindowFrontend(const WindowFrontendConfig&, std::string& error) {
    error = "this build has no window";
    return nullptr;
}

} // namespace eb
