/*
 * Finds the program's files and the user's home from the environment and the running process.
 * ProgramFolder tries the override variable, then the path of the module holding this code, then
 * "."; ProgramFile builds on it. Nothing is cached, so each call reads the environment again.
 */
#include "platform/base/program_folder.h"

#include <dlfcn.h>
#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace vexa::platform {
namespace {

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    // A slash at index 0 is the root itself: "/app" gives "/", while "/opt/x/app" gives "/opt/x".
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string RunningModulePath() {
    Dl_info info{};
    // dladdr can report a name relative to the launch folder, so only an absolute one is taken;
    // otherwise /proc/self/exe names the main program.
    if (dladdr(reinterpret_cast<void*>(&RunningModulePath), &info) != 0 && info.dli_fname &&
        info.dli_fname[0] == '/') {
        return info.dli_fname;
    }
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0) {
        return {};
    }
    // readlink writes no terminating NUL, so the length must come from its result.
    return std::string(buffer, static_cast<size_t>(n));
}

}  // namespace

std::string ProgramFolder() {
    if (const char* overridden = std::getenv(kProgramFolderVariable); overridden && *overridden) {
        std::string folder = overridden;
        while (folder.size() > 1 && folder.back() == '/') {
            folder.pop_back();
        }
        return folder;
    }
    const std::string module = RunningModulePath();
    return module.empty() ? std::string(".") : FolderOf(module);
}

std::string ProgramFile(const std::string& name) {
    return ProgramFolder() + "/" + name;
}

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) {
        return home;
    }
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) {
        return pw->pw_dir;
    }
    return "/";
}

}  // namespace vexa::platform
