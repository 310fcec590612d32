#pragma once
// Readable names for parameterised cases ("Presets/ParticlePreset.Emits/fire"
// instead of ".../3"): pass `ebtest::ParamName()` as the last argument of
// INSTANTIATE_TEST_SUITE_P. A case with a `name` field is named by it; any
// other by its PrintTo text. Characters a test name cannot hold become '_'.
#include <cctype>
#include <gtest/gtest.h>
#include <string>

namespace ebtest {

inline std::string testNameOf(const std::string& text) {
    std::string out;
    for (char c : text) {
        bool ok = std::isalnum(static_cast<unsigned char>(c)) != 0;
        if (ok)
            out += c;
        else if (!out.empty() && out.back() != '_')
            out += '_';
    }
    while (!out.empty() && out.back() == '_')
        out.pop_back();
    return out.empty() ? "case" : out;
}

struct ParamName {
    template <class P> std::string operator()(const ::testing::TestParamInfo<P>& info) const {
        if constexpr (requires { info.param.name; })
            return testNameOf(std::string(info.param.name));
        else
            return testNameOf(::testing::PrintToString(info.param));
    }
};

} // namespace ebtest
