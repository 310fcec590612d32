#pragma once
// Keeps the shop catalogue and the selected ball in the save file "shop.kelm".
#include "platform/core/engine.hpp"

#include <stdexcept>

// No registered save service, score keeper or shop where one is needed.
struct MissingObjectError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// The save file cannot be decoded or fails its checks.
struct UnreadableFileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class SaveLoad : public eb::Behaviour {
public:
    // The last one started; it keeps serving after its scene has gone.
    static inline eb::Keep<SaveLoad> saveLoad;

    void start() override;
    // Both throw MissingObjectError or UnreadableFileError to their caller.
    void Saving();
    void Loading();
    void delete_();
    static void reflect(eb::TypeBuilder<SaveLoad>& t);
};
