#pragma once

#include <mutex>
#include <string>

// Libraries opened on first use instead of at start: they and everything they
// pull in cost start-up time and resident memory in runs that never need them
// (a headless run draws no text, decodes no picture and plays no sound).
namespace eb::lazy {

// dlopen(soname); null with `why` set when it cannot be opened. The library is
// never closed: what it made (fonts, surfaces, clips) may outlive its users.
void* open(const char* soname, std::string& why);
// dlsym; null with `why` set (when still empty) when the symbol is missing.
void* symbol(void* library, const char* soname, const char* name, std::string& why);

// One library's table of functions (`Api`, a struct of EB_LAZY_POINTER
// members), opened and bound once, from any thread; the same answer on every
// call. `bind` fills the table (EB_LAZY_BIND) and may set the library up,
// recording what went wrong in `problem`.
template <class Api> class Library {
public:
    using Bind = void (*)(void* lib, const char* soname, Api& api, std::string& problem);
    Library(const char* soname, Bind bind) : soname_(soname), bind_(bind) {}

    // The table, or null with `why` set when the library cannot be used.
    const Api* open(std::string& why) {
        std::call_once(once_, [this] {
            if (void* lib = lazy::open(soname_, problem_)) bind_(lib, soname_, api_, problem_);
        });
        if (!problem_.empty()) {
            why = problem_;
            return nullptr;
        }
        return &api_;
    }
    // Only for callers that an open() has already succeeded for.
    const Api& api() const { return api_; }

private:
    const char* soname_;
    Bind bind_;
    std::once_flag once_;
    Api api_;
    std::string problem_;
};

} // namespace eb::lazy

// One function pointer per name, typed as the header declares it.
#define EB_LAZY_POINTER(name) decltype(&::name) name = nullptr;
// Inside a Library's bind: binds `api.name` from `lib`, the first missing name going to `problem`.
#define EB_LAZY_BIND(name)                                                                                   \
    api.name = reinterpret_cast<decltype(&::name)>(::eb::lazy::symbol(lib, soname, #name, problem));
