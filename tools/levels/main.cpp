// eb-levels: writes content/scenes/Level N.json from content/levels; with
// --check it writes nothing and lists the scenes that are out of date.
#include "tools/levels/levels.hpp"

#include "platform/core/files.hpp"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

// Everything is read and generated in memory before any file is touched, so an error in one level
// ends the run with the content folder as it was. The generated texts are then compared with the
// scene files on disk, and those that differ are rewritten or, with --check, only reported. The
// exit status is 0 for success, 1 for a failure or an outdated scene, and 2 for an unknown option.
int main(int argc, char** argv) {
    bool check = false, tidy = false;
    fs::path content = "content";
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--check")
            check = true;
        else if (a == "--tidy-frame")
            tidy = true;
        else if (a == "--help" || a == "-h") {
            std::puts(
                "usage: eb-levels [--check] [CONTENT_DIR]\n"
                "Builds the level scenes from CONTENT_DIR/levels (default: content).\n"
                "--check       write nothing; fail listing scenes that differ from what would be built\n"
                "--tidy-frame  also rewrite levels/frame.json in the scenes' layout");
            return 0;
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "eb-levels: unknown option %s\n", a.c_str());
            return 2;
        } else
            content = a;
    }
    levels::Sources src;
    std::string error;
    std::map<std::string, std::string> files;
    if (!levels::readSources(content, src, error) || !levels::generateAll(src, files, error)) {
        std::fprintf(stderr, "eb-levels: %s\n", error.c_str());
        return 1;
    }
    // Comes after generation, so a frame that fails to merge is never rewritten.
    if (tidy) {
        if (std::string err;
            !eb::writeFileAtomic(content / "levels" / "frame.json", levels::formatJson(src.frame), &err)) {
            std::fprintf(stderr, "eb-levels: %s\n", err.c_str());
            return 1;
        }
    }
    // Counted only with --check; a run that rewrites outdated scenes still returns 0.
    int stale = 0;
    for (auto& [name, text] : files) {
        fs::path file = content / "scenes" / (name + ".json");
        // Binary mode keeps line endings untranslated, so the comparison is byte for byte.
        std::ifstream in(file, std::ios::binary);
        std::stringstream old;
        // A missing scene leaves the stream failed, which counts as different even if the new text
        // were empty.
        if (in) old << in.rdbuf();
        if (in && old.str() == text) continue;
        if (check) {
            std::fprintf(stderr, "eb-levels: %s is out of date; run eb-levels\n", file.string().c_str());
            ++stale;
            continue;
        }
        // Written beside and renamed, so an interrupted run leaves no half scene.
        if (std::string err; !eb::writeFileAtomic(file, text, &err)) {
            std::fprintf(stderr, "eb-levels: %s\n", err.c_str());
            return 1;
        }
        std::printf("wrote %s\n", file.string().c_str());
    }
    return stale ? 1 : 0;
}
