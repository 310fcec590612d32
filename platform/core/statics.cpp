#include "platform/core/statics.hpp"

#include <utility>

namespace eb {
namespace {
std::vector<std::pair<std::string, std::function<void()>>>& entries() {
    static std::vector<std::pair<std::string, std::function<void()>>> e;
    return e;
}
} // namespace

void Statics::add(std::string owner, std::function<void()> reset) {
    for (auto& [o, r] : entries())
        if (o == owner) {
            r = std::move(reset);
            return;
        }
    entries().emplace_back(std::move(owner), std::move(reset));
}
void Statics::resetAll() {
    for (auto& [o, r] : entries())
        r();
}
void Statics::clearRegistrations() {
    entries().clear();
}
} // namespace eb
