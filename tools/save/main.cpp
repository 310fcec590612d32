// emberball-save: shows a shop save file as JSON and writes one from JSON.
#include "game/shop/savefile/savefile.hpp"
#include "platform/core/data_folder_lock.hpp"
#include "platform/core/files.hpp"
#include "platform/core/log.hpp"
#include "tools/save/save_json.hpp"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace sf = eb::savefile;

// Turns a shop save file into JSON on standard output, or JSON from standard input into a save
// file. The argument scan picks one of two paths, and each step on a path returns an exit status
// as soon as it fails, so main hands back the first problem met. The write path checks the target
// first, then reads, parses and validates the input, and encodes it in memory. Only then does it
// take the folder lock and replace the file, so bad input never reaches the disk.
constexpr int kOk = 0;
constexpr int kIoFailure = 1;
constexpr int kBadInput = 2;

const char* const kUsage = R"(Usage: emberball-save dump FILE
  or:  emberball-save write [--library NAME] FILE
Show the game's shop save file as JSON, or write one from JSON.

Commands:
  dump FILE       print the shop save file FILE as JSON: currentWeaponID, then
                  shopList with every field of each ball; strings stored as
                  null print as null
  write FILE      read that JSON from standard input and write FILE the way
                  the game does; the file is replaced atomically: an
                  interrupted write leaves the old file or the new one, and
                  bad input leaves FILE untouched. FILE is not written while
                  a game runs on its folder, nor when it is a device, a pipe
                  or a folder

Options:
  --library NAME  with write: the script library name stored in the file
                  (default: "Emberball, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null")
  -h, --help      print this text
  --version       print the version

Exit status:
  0  done
  1  a file could not be read or written (or a game owns it)
  2  bad command line, unreadable save file or bad JSON
)";

// The usage goes to stderr, so a script that captures the JSON on stdout never mixes the two.
int usageError(const std::string& message) {
    eb::log::error("emberball-save: " + message);
    std::fputs(kUsage, stderr);
    return kBadInput;
}

int dump(const std::string& file) {
    std::string why;
    auto bytes = eb::readFile(file, eb::fileLimit::kSaveFile, &why);
    if (!bytes) {
        eb::log::error("emberball-save: " + why);
        return kIoFailure;
    }
    sf::DecodeResult r =
        sf::decodeSave({reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()});
    if (!r) {
        eb::log::error("emberball-save: " + file + ": unreadable save file at " + r.error().describe());
        return kBadInput;
    }
    std::cout << eb::savetool::toJson(r.value()).dump(2) << "\n";
    // Stream errors stick, so this one flush also catches a failure in the output above, such as a
    // full disk behind a redirect.
    return std::cout.flush() ? kOk : kIoFailure;
}

// nlohmann's messages start with "[json.exception.parse_error.101] ".
std::string withoutTag(std::string what) {
    // Drops everything up to and including the first "] ", so "[x.101] bad value" becomes "bad
    // value"; text without such a tag comes back unchanged.
    if (!what.empty() && what.front() == '[') {
        auto end = what.find("] ");
        if (end != std::string::npos) what.erase(0, end + 2);
    }
    return what;
}

// A save file's JSON is small; anything near this is not one.
constexpr std::size_t kMaxJsonInput = 16u << 20;

int write(const std::string& file, std::string_view library) {
    std::filesystem::path target(file);
    std::error_code ec;
    auto ioError = [](const std::string& message) {
        eb::log::error("emberball-save: " + message);
        return kIoFailure;
    };
    // Neither a device, a pipe nor a folder is replaced by a save file.
    if (std::string why; !eb::replaceableFile(target, &why)) return ioError(why);
    // A bare name such as "shop.dat" has an empty parent path, which stands for the current
    // folder. The same folder is checked here and locked later.
    const auto folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    if (!std::filesystem::is_directory(folder, ec))
        return ioError("no folder " + folder.string() + " to write " + file + " into");
    std::string input;
    char chunk[1 << 16];
    // The last read usually comes up short and fails, yet still delivers bytes, hence the gcount
    // test. 70000 bytes arrive as 65536, then 4464, then 0, which ends the loop.
    while (std::cin.read(chunk, sizeof chunk) || std::cin.gcount() > 0) {
        input.append(chunk, static_cast<std::size_t>(std::cin.gcount()));
        // Tested after each chunk, so memory use stops at most one 64 KiB chunk past the limit;
        // exactly 16 MiB is still accepted.
        if (input.size() > kMaxJsonInput) {
            eb::log::error("emberball-save: standard input: more than 16 MiB of JSON; not a save file");
            return kBadInput;
        }
    }
    nlohmann::json doc;
    // Duplicate keys would silently keep the last value: refuse them instead.
    std::vector<std::set<std::string>> keys;
    std::string duplicate;
    // Keeps one set of keys for each open object, so the same key may occur in different objects:
    // {"a":{"b":1},"b":2} passes, while {"a":1,"a":2} records "a". Only the first repeat is kept,
    // and returning true lets the parse run on, so broken syntax is reported ahead of a repeated
    // key.
    auto noDuplicates = [&](int, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
        using E = nlohmann::json::parse_event_t;
        if (event == E::object_start) keys.emplace_back();
        if (event == E::object_end && !keys.empty()) keys.pop_back();
        if (event == E::key && !keys.empty() && !keys.back().insert(parsed.get<std::string>()).second &&
            duplicate.empty())
            duplicate = parsed.get<std::string>();
        return true;
    };
    try {
        doc = nlohmann::json::parse(input, noDuplicates);
    } catch (const nlohmann::json::parse_error& e) {
        // parse_error derives from json::exception, so this handler has to come first for the byte
        // position to be shown.
        eb::log::error("emberball-save: standard input: invalid JSON (byte " + std::to_string(e.byte) +
                       "): " + withoutTag(e.what()));
        return kBadInput;
    } catch (const nlohmann::json::exception& e) { // a number out of every range
        eb::log::error("emberball-save: standard input: invalid JSON: " + withoutTag(e.what()));
        return kBadInput;
    }
    if (!duplicate.empty()) {
        eb::log::error("emberball-save: standard input: key \"" + duplicate +
                       "\" appears twice in one object");
        return kBadInput;
    }
    auto parsed = eb::savetool::fromJson(doc);
    if (auto* err = std::get_if<eb::savetool::JsonError>(&parsed)) {
        eb::log::error("emberball-save: standard input: at " + (err->path.empty() ? "/" : err->path) + ": " +
                       err->message);
        return kBadInput;
    }
    std::vector<std::uint8_t> bytes;
    try {
        // Encoding finishes before the lock is taken, so a failure here leaves FILE as it was.
        bytes = sf::encodeSave(std::get<sf::SaveData>(parsed), library);
    } catch (const std::exception& e) {
        eb::log::error(std::string("emberball-save: ") + e.what());
        return kBadInput;
    }
    // A running game writes its own copy over this file: held until the write is done.
    eb::DataFolderLock lock;
    std::string err;
    // Any result other than Held refuses the write. The lock object lives until the function
    // returns, which covers the replacement below.
    if (lock.acquireIfUsed(folder, err) != eb::DataFolderLock::Result::Held)
        return ioError(file + " was not written: " + err + " (quit the game first)");
    if (!eb::writeFileAtomic(file, bytes, &err)) return ioError(err);
    return kOk;
}

} // namespace

static int run(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Scanned before anything else, so help or version wins wherever it stands, even as the value
    // after --library.
    for (const auto& a : args)
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return kOk;
        } else if (a == "--version") {
            std::printf("emberball-save %s\n", EB_VERSION);
            return kOk;
        }
    if (args.empty()) return usageError("no command given");

    const std::string command = args[0];
    std::string library(sf::kDefaultLibraryName);
    std::vector<std::string> files;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (command == "write" && a == "--library") {
            if (i + 1 >= args.size()) return usageError("--library needs a NAME");
            // Takes the next argument whatever it looks like, even with a leading dash; if the
            // option is repeated, the last name wins.
            library = args[++i];
        } else if (command == "write" && a.starts_with("--library=")) {
            // 10 is the length of "--library=".
            library = a.substr(10);
        } else if (a.size() > 1 && a[0] == '-') {
            return usageError("unknown option " + a + " for " + command);
        } else {
            files.push_back(a);
        }
    }
    if (command != "dump" && command != "write") return usageError("unknown command " + command);
    if (files.size() != 1) return usageError(command + " takes exactly one FILE");
    return command == "dump" ? dump(files[0]) : write(files[0], library);
}

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        eb::log::error("emberball-save: out of memory");
        return kIoFailure;
    }
}
