#pragma once
// One registry that resets every class-wide field of the game: what
// "process start" means for tests and for a fresh run.
#include <functional>
#include <string>
#include <vector>

namespace eb {

class Statics {
public:
    static void add(std::string owner, std::function<void()> reset);
    static void resetAll();
    static void clearRegistrations();
};

} // namespace eb
