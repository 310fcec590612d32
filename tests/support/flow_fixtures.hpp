#pragma once
// Shared by the menu and intro tests.
#include "tests/support/harness.hpp"

#include <string>

namespace flowtest {

// The object's own active flag, found among inactive objects too.
inline bool shown(ebtest::Harness& h, const std::string& name) {
    for (auto& o : h.engine().objects())
        if (!o->removed() && o->name() == name) return o->activeSelf();
    return false;
}

} // namespace flowtest
