#pragma once

#include <string>

// Libraries opened on first use instead of at start: they and everything they
// pull in cost start-up time and resident memory in runs that never need them
// (a headless run draws no text and decodes no picture).
namespace eb::lazy {

// dlopen(soname); null with `why` set when it cannot be opened. The library is
// never closed: what it made (fonts, surfaces, clips) may outlive its users.
void* open(const char* soname, std::string& why);
// dlsym; null with `why` set (when still empty) when the symbol is missing.
void* symbol(void* library, const char* name, std::string& why);

} // namespace eb::lazy

// One function pointer per name, typed as the header declares it.
#define EB_LAZY_POINTER(name) decltype(&::name) name = nullptr;
// Binds `api.name` from `lib`, recording the first missing name in `problem`.
#define EB_LAZY_BIND(name)                                                                                   \
    api.name = reinterpret_cast<decltype(&::name)>(::eb::lazy::symbol(lib, #name, problem));
