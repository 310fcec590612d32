#pragma once
// One registry that resets every class-wide field of the game: what
// "process start" means for tests and for a fresh run. Types declare their
// class-wide fields in reflect() (TypeBuilder::classField); registering the
// type enrols them here.
#include <string>
#include <vector>

namespace eb {

struct ClassFieldInfo;

class Statics {
public:
    // The class-wide fields a type declared, under the type's name (TypeRegistry::add calls it).
    static void add(const std::string& owner, const std::vector<ClassFieldInfo>& fields);
    static void resetAll();
    static void clearRegistrations();
    // Every enrolled class-wide field, for the developer overlay and tests.
    static std::vector<ClassFieldInfo> declared();
};

} // namespace eb
