// Until the renderer lands there is no window to open.
#include "platform/core/frontend.hpp"

#include <memory>
#include <string>

std::unique_ptr<eb::Frontend> makeWindowFrontend(std::string& error) {
    error = "this build has no renderer yet";
    return nullptr;
}
