/*
 * Prepares crash details in fixed buffers while the program is healthy, so that a fatal signal can
 * be reported with little more than writes to a file descriptor. Installing copies the folder and
 * version, looks up the build-id and then registers the handler, while the frame loop keeps the
 * scene and frame number current. The handler writes these with a backtrace to a new file, tells
 * the player on stderr and raises the signal again.
 */
#include "app/crash.hpp"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <ctime>
#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

namespace {

// Everything the handler touches is prepared beforehand: in a signal handler
// only plain writes to fixed buffers are safe.
char g_dir[1024];
char g_version[64];
char g_scene[256];
// Holds up to 64 id bytes as two digits each plus the terminator, so a 20-byte id takes 40
// characters. Empty means not looked up yet or not found.
char g_buildId[2 * 64 + 1]; // hex; names the debug symbols that match this binary
// Stays at -1 until the first crashContext call, so a crash during start-up is reported as frame
// -1.
volatile long long g_frame = -1;

// A negative descriptor is skipped, which lets the handler run the same sequence of calls when no
// report file could be opened.
void put(int fd, const char* s) {
    if (fd >= 0) (void)!::write(fd, s, std::strlen(s));
}

// Fills the buffer from its end, since the lowest digit comes out first: -42 stores the
// terminator, then 2, 4 and the minus sign, and prints from there. Negating as unsigned also
// covers the smallest long long, whose positive value does not fit the signed type.
void putNumber(int fd, long long n) {
    char buf[32];
    int i = sizeof buf;
    bool negative = n < 0;
    unsigned long long u =
        negative ? 0ull - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    buf[--i] = '\0';
    do {
        buf[--i] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u && i > 1);
    if (negative) buf[--i] = '-';
    put(fd, buf + i);
}

const char* signalName(int sig) {
    switch (sig) {
    case SIGSEGV:
        return "SIGSEGV (invalid memory access)";
    case SIGABRT:
        return "SIGABRT (aborted)";
    case SIGFPE:
        return "SIGFPE (arithmetic error)";
    case SIGILL:
        return "SIGILL (illegal instruction)";
    case SIGBUS:
        return "SIGBUS (bus error)";
    default:
        return "a fatal signal";
    }
}

// The signal is blocked while its handler runs, so the one raised on the last line is delivered
// when the handler returns, and the default action then ends the process.
extern "C" void onFatalSignal(int sig) {
    char path[1200];
    char stamp[32];
    {
        // crash-<seconds>-<pid>.txt, built by hand (no allocation here).
        path[0] = '\0';
        std::strncat(path, g_dir, sizeof path - 1);
        std::strncat(path, "/crash-", sizeof path - std::strlen(path) - 1);
        long long parts[2] = {static_cast<long long>(std::time(nullptr)), static_cast<long long>(::getpid())};
        // The first pass appends the seconds and a dash, the second the process id and the
        // extension. Each strncat limit is the room left in path less one for the terminator.
        for (int k = 0; k < 2; ++k) {
            int i = sizeof stamp;
            unsigned long long u = static_cast<unsigned long long>(parts[k]);
            stamp[--i] = '\0';
            do {
                stamp[--i] = static_cast<char>('0' + u % 10);
                u /= 10;
            } while (u && i > 1);
            std::strncat(path, stamp + i, sizeof path - std::strlen(path) - 1);
            std::strncat(path, k == 0 ? "-" : ".txt", sizeof path - std::strlen(path) - 1);
        }
    }
    int fd = g_dir[0] ? ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
    put(fd, "Emberball crash report\nversion: ");
    put(fd, g_version);
    put(fd, "\nbuild-id: ");
    put(fd, g_buildId[0] ? g_buildId : "(none)");
    put(fd, "\nsignal: ");
    put(fd, signalName(sig));
    put(fd, "\nscene: ");
    put(fd, g_scene[0] ? g_scene : "(none yet)");
    put(fd, "\nframe: ");
    putNumber(fd, g_frame);
    put(fd, "\nbacktrace:\n");
    void* frames[64];
    int n = ::backtrace(frames, 64);
    if (fd >= 0) ::backtrace_symbols_fd(frames, n, fd);
    if (fd >= 0) ::close(fd);

    put(2, "emberball: crashed with ");
    put(2, signalName(sig));
    if (fd >= 0) {
        put(2, "; a report was written to ");
        put(2, path);
        put(2, " (please send it to us)\n");
    } else {
        put(2, "; no report could be written\n");
    }
    // End as the signal would have: the default action, raised again.
    std::signal(sig, SIG_DFL);
    ::raise(sig);
}

// The program's GNU build-id from its note segment, as readelf -n prints it.
int findBuildId(dl_phdr_info* info, std::size_t, void*) {
    // The first object listed is the program itself.
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_NOTE) continue;
        // Program headers hold link-time addresses, so the load address is added to reach the
        // segment in memory.
        const auto* p = reinterpret_cast<const unsigned char*>(info->dlpi_addr + ph.p_vaddr);
        const unsigned char* end = p + ph.p_memsz;
        auto align4 = [](std::size_t n) { return (n + 3) & ~std::size_t{3}; };
        while (p + sizeof(ElfW(Nhdr)) <= end) {
            const auto* note = reinterpret_cast<const ElfW(Nhdr)*>(p);
            const unsigned char* name = p + sizeof(ElfW(Nhdr));
            // A note is a header, a name and a descriptor, the last two padded to 4 bytes. With a
            // 12-byte header, a 4-byte name and a 20-byte id, the next note starts 36 bytes on.
            const unsigned char* desc = name + align4(note->n_namesz);
            if (desc + note->n_descsz > end) break;
            if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0) {
                static const char hex[] = "0123456789abcdef";
                std::size_t n = std::min<std::size_t>(note->n_descsz, (sizeof g_buildId - 1) / 2);
                for (std::size_t k = 0; k < n; ++k) {
                    g_buildId[2 * k] = hex[desc[k] >> 4];
                    g_buildId[2 * k + 1] = hex[desc[k] & 15];
                }
                g_buildId[2 * n] = '\0';
                // A nonzero result makes dl_iterate_phdr stop, so no shared library's id can
                // replace the program's.
                return 1;
            }
            p = desc + align4(note->n_descsz);
        }
    }
    return 1;
}

} // namespace

const char* programBuildId() {
    // The walk is skipped once an id has been stored. The returned pointer is to the static
    // buffer, so callers must not free it.
    if (!g_buildId[0]) dl_iterate_phdr(findBuildId, nullptr);
    return g_buildId;
}

// The handlers are registered last, after the buffers they read have been filled.
void installCrashReports(const std::filesystem::path& dataDir, const char* version) {
    // Emptying the buffer and appending with strncat leaves it terminated even when the text is
    // cut to fit, which strncpy would not do.
    g_dir[0] = '\0';
    std::strncat(g_dir, dataDir.c_str(), sizeof g_dir - 1);
    g_version[0] = '\0';
    std::strncat(g_version, version, sizeof g_version - 1);
    programBuildId();
    // Load the unwinder now: its first use may allocate, which a handler must not.
    void* warm[1];
    ::backtrace(warm, 1);
    struct sigaction action {};
    action.sa_handler = onFatalSignal;
    sigemptyset(&action.sa_mask);
    // The default action is restored as the handler is entered, so a given signal is reported once
    // at most.
    action.sa_flags = SA_RESETHAND;
    for (int sig : {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS})
        sigaction(sig, &action, nullptr);
}

void crashContext(const std::string& scene, long long frame) {
    g_frame = frame;
    // Runs each frame, so the name is copied only when it changes. The comparison stops at the 255
    // characters the buffer can hold, so a longer name still matches its stored beginning.
    if (std::strncmp(g_scene, scene.c_str(), sizeof g_scene - 1) != 0) {
        g_scene[0] = '\0';
        std::strncat(g_scene, scene.c_str(), sizeof g_scene - 1);
    }
}
