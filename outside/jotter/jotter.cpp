/*
 * Formats printf-style messages into stamped lines and appends them to a log file, to stderr or to
 * both. The public functions pass their arguments to Write, which filters by level, formats
 * without holding the lock and locks again for output. One mutex guards the file pointer and the
 * level, so opening, closing and level changes may happen while other threads log.
 */
#include "outside/jotter/jotter.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>

#include "platform/base/program_folder.h"

namespace {

std::mutex g_mutex;
FILE* g_file = nullptr;
int g_level = 3;

std::string ProgramName() {
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0) {
        return "program";
    }
    // readlink adds no terminator, so the length must be given.
    std::string path(buffer, static_cast<size_t>(n));
    // "/opt/x/tool" gives "tool". Without a slash, npos + 1 wraps to 0 and the whole text is kept.
    return path.substr(path.rfind('/') + 1);
}

bool MirrorToStderr() {
    const char* v = std::getenv("VEXA_LOG_STDERR");
    // Unset, empty or starting with "0" means off; "1" turns the mirror on.
    return v && *v && *v != '0';
}

// Drops the trailing blanks and line breaks that many message formats carry.
void TrimEnd(std::string& text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
}

void Write(int severity, char tag, const char* format, va_list args) {
    if (!format) {
        return;
    }
    {
        // Leaves before the cost of formatting when the line would go nowhere. The lock is
        // released afterwards, so the file may be closed meanwhile and is tested again below.
        std::lock_guard lock(g_mutex);
        if (severity > g_level || (!g_file && !MirrorToStderr())) {
            return;
        }
    }
    va_list copy;
    // Measuring uses up an argument list, so it runs on a copy and leaves the original for the
    // real formatting.
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length < 0) {
        return;
    }
    // One extra character for the terminator that vsnprintf writes; the resize below cuts it off
    // again.
    std::string message(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(message.data(), message.size(), format, args);
    message.resize(static_cast<size_t>(length));
    TrimEnd(message);

    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    char stamp[32];
    std::strftime(stamp, sizeof(stamp), "%Y-%m-%d %H:%M:%S", &local);
    const long tid = static_cast<long>(syscall(SYS_gettid));

    // Held across both outputs so that lines of different threads do not mix.
    std::lock_guard lock(g_mutex);
    if (g_file) {
        std::fprintf(g_file, "%s.%03ld %ld %c %s\n", stamp, now.tv_nsec / 1000000, tid, tag,
                     message.c_str());
        // Flushed line by line, so that what was logged survives a crash of the program.
        std::fflush(g_file);
    }
    if (MirrorToStderr()) {
        std::fprintf(stderr, "%s.%03ld %ld %c %s\n", stamp, now.tv_nsec / 1000000, tid, tag,
                     message.c_str());
    }
}

}  // namespace

extern "C" {

int LOG_Init(void) {
    std::lock_guard lock(g_mutex);
    if (g_file) {
        return 1;
    }
    const std::string folder = vexa::platform::ProgramFile("log");
    // The result is ignored because the folder may already exist; a real failure shows when the
    // file is opened.
    mkdir(folder.c_str(), 0700);
    const std::string path = folder + "/" + ProgramName() + ".log";
    // "a" keeps the lines of earlier runs, and "e" closes the file in programs started through
    // exec.
    g_file = std::fopen(path.c_str(), "ae");
    return g_file ? 1 : 0;
}

void LOG_Level(int level) {
    std::lock_guard lock(g_mutex);
    g_level = level;
}

void LOG_Info(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Write(LOG_SEVERITY_INFO, 'I', format, args);
    va_end(args);
}

void LOG_Error(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Write(LOG_SEVERITY_ERROR, 'E', format, args);
    va_end(args);
}

void LOG_Verbose(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Write(LOG_SEVERITY_VERBOSE, 'V', format, args);
    va_end(args);
}

void LOG_Free(void) {
    std::lock_guard lock(g_mutex);
    if (g_file) {
        std::fclose(g_file);
        // Null makes later lines skip the file and lets LOG_Init open it again.
        g_file = nullptr;
    }
}

}  // extern "C"
