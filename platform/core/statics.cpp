/*
 * Stores each owner's declared class-wide fields in one process-wide list, which resetAll walks in
 * the order the owners were first added.
 */
#include "platform/core/statics.hpp"

#include "platform/core/reflect.hpp"

#include <utility>

namespace eb {
namespace {
struct Entry {
    std::string owner;
    std::vector<ClassFieldInfo> fields;
};
std::vector<Entry>& entries() {
    // Built on first use, so add works even during static initialisation.
    static std::vector<Entry> e;
    return e;
}
// Registering again (a new engine) replaces the owner's entry.
Entry& entryFor(const std::string& owner) {
    for (auto& e : entries())
        if (e.owner == owner) return e;
    return entries().emplace_back(Entry{owner, {}});
}
} // namespace

void Statics::add(const std::string& owner, const std::vector<ClassFieldInfo>& fields) {
    // The reference is used at once, since adding another owner may move the entries.
    entryFor(owner).fields = fields;
}
void Statics::resetAll() {
    for (auto& e : entries())
        for (auto& f : e.fields)
            f.reset();
}
void Statics::clearRegistrations() {
    entries().clear();
}
std::vector<ClassFieldInfo> Statics::declared() {
    std::vector<ClassFieldInfo> out;
    // The owner prefix keeps equal field names apart, as in PlayerController.lives.
    for (auto& e : entries())
        for (auto& f : e.fields)
            out.push_back({e.owner + "." + f.name, f.read, f.reset});
    return out;
}
} // namespace eb
