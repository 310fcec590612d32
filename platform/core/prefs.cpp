#include "platform/core/prefs.hpp"

#include "platform/core/files.hpp"
#include "platform/core/log.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

namespace eb {

const Prefs::Value* Prefs::find(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

int Prefs::getInt(std::string_view key, int def) const {
    auto* v = find(key);
    return v && std::holds_alternative<int>(*v) ? std::get<int>(*v) : def;
}
float Prefs::getFloat(std::string_view key, float def) const {
    auto* v = find(key);
    return v && std::holds_alternative<float>(*v) ? std::get<float>(*v) : def;
}
std::string Prefs::getString(std::string_view key, const std::string& def) const {
    auto* v = find(key);
    return v && std::holds_alternative<std::string>(*v) ? std::get<std::string>(*v) : def;
}

void Prefs::set(std::string_view key, Value v) {
    auto it = values_.find(key);
    if (it != values_.end()) {
        if (it->second == v) return; // per-frame writes of the same value cost nothing
        it->second = std::move(v);
    } else {
        values_.emplace(std::string(key), std::move(v));
    }
    if (!dirty_) dirtySince_ = std::chrono::steady_clock::now();
    dirty_ = true;
}

void Prefs::clear() {
    values_.clear();
    dirty_ = false;
}

void Prefs::open(const std::filesystem::path& file) {
    file_ = file;
    values_.clear();
    dirty_ = false;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return;
    std::string problem;
    auto text = readFile(file, fileLimit::kPrefs, &problem);
    if (!text) {
    } else {
        try {
            auto j = nlohmann::json::parse(*text);
            if (!j.is_object() || !j.contains("values") || !j["values"].is_object())
                throw std::runtime_error("no \"values\" object");
            for (auto& [k, e] : j["values"].items()) {
                if (!e.is_object() || e.size() != 1)
                    throw std::runtime_error("entry \"" + k + "\" is malformed");
                const std::string type = e.begin().key();
                const auto& val = e.begin().value();
                if (type == "int" && val.is_number_integer())
                    values_[k] = val.get<int>();
                else if (type == "float" && val.is_number())
                    values_[k] = val.get<float>();
                else if (type == "string" && val.is_string())
                    values_[k] = val.get<std::string>();
                else
                    throw std::runtime_error("entry \"" + k + "\" has a bad type or value");
            }
        } catch (const std::exception& e) {
            problem = e.what();
        }
    }
    if (problem.empty()) return;
    values_.clear();
    // Keep the damaged file for inspection; never overwrite it silently.
    auto aside = file;
    aside += ".corrupt";
    for (int i = 1; std::filesystem::exists(aside, ec); ++i) {
        aside = file;
        aside += ".corrupt." + std::to_string(i);
    }
    std::filesystem::rename(file, aside, ec);
    log::warning("Preferences file " + file.string() + " is corrupt (" + problem + "); moved to " +
                 aside.string() + ", starting with empty preferences");
}

bool Prefs::flush() {
    if (!dirty_ || file_.empty()) return true;
    nlohmann::json vals = nlohmann::json::object();
    for (auto& [k, v] : values_) {
        if (auto* i = std::get_if<int>(&v))
            vals[k] = {{"int", *i}};
        else if (auto* f = std::get_if<float>(&v))
            vals[k] = {{"float", *f}};
        else
            vals[k] = {{"string", std::get<std::string>(v)}};
    }
    nlohmann::json j = {{"format", 1}, {"values", vals}};
    std::string err = writeFileAtomic(file_, j.dump(1));
    if (!err.empty()) {
        log::error("Cannot save preferences: " + err);
        return false;
    }
    dirty_ = false;
    return true;
}

void Prefs::flushIfStale(std::chrono::steady_clock::duration after) {
    if (dirty_ && std::chrono::steady_clock::now() - dirtySince_ >= after) flush();
}

std::string Prefs::dump() const {
    std::vector<std::string> keys;
    for (auto& [k, v] : values_)
        keys.push_back(k);
    std::sort(keys.begin(), keys.end());
    std::ostringstream out;
    for (auto& k : keys) {
        auto& v = values_.at(k);
        if (auto* i = std::get_if<int>(&v))
            out << k << " (int) = " << *i << "\n";
        else if (auto* f = std::get_if<float>(&v))
            out << k << " (float) = " << *f << "\n";
        else
            out << k << " (string) = " << std::get<std::string>(v) << "\n";
    }
    return out.str();
}

} // namespace eb
