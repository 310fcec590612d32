#pragma once
// Keeps the shop catalogue and the selected ball in the save file "shop.kelm".
#include "game/shop/savefile/savefile.hpp"
#include "platform/core/engine.hpp"

#include <filesystem>
#include <stdexcept>

// No registered save service, score keeper or shop where one is needed.
struct MissingObjectError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// The save file cannot be decoded or fails its checks.
struct UnreadableFileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// The save file could not be written; the previous one is left as it was.
struct SaveWriteError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class SaveLoad : public eb::Behaviour {
public:
    using SaveData = eb::savefile::SaveData;

    // The last one started. It has no state of its own, so it keeps serving
    // after its scene has gone (a level reads the file before its own starts).
    static inline eb::Keep<SaveLoad> saveLoad;

    void awake() override;
    // Writes the registered shop's catalogue and the selected ball. Throws
    // MissingObjectError (nothing written) or SaveWriteError (old file kept).
    void Saving();
    // Reads the file into the selected ball and the registered shop. Throws
    // MissingObjectError or UnreadableFileError; no file is not an error.
    void Loading();
    // Removes the file; memory stays as it is.
    void delete_();

    static std::filesystem::path filePath();
    // The selected ball of the file, 1 without a readable one.
    static int storedSelection();
    static void reflect(eb::TypeBuilder<SaveLoad>& t);
};
