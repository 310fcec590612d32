/*
 * Thin wrappers over dlopen and dlsym that turn a failure into text which Library can keep and
 * hand to its callers.
 */
#include "platform/sdl/lazy_library.hpp"

#include <dlfcn.h>

namespace eb::lazy {

void* open(const char* soname, std::string& why) {
    void* lib = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        // dlerror clears its message once read, so it is called a single time.
        const char* e = ::dlerror();
        why = e ? e : std::string(soname) + " could not be opened";
    }
    return lib;
}

void* symbol(void* library, const char* soname, const char* name, std::string& why) {
    void* s = ::dlsym(library, name);
    if (!s && why.empty()) why = std::string(soname) + " lacks " + name;
    return s;
}

} // namespace eb::lazy
