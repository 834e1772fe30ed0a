/*
 * Works out the current user's XDG paths, escapes program paths for an Exec line, and writes or
 * removes entry files. Both file operations build their path from UserApplicationsFolder, so an
 * entry is removed from where it was written as long as the environment stays the same.
 */
#include "platform/base/desktop_entries.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/base/atomic_replace.h"
#include "platform/base/program_folder.h"

namespace vexa::platform {
namespace {

std::string XdgFolder(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    if (value && value[0] == '/') {
        return value;
    }
    return HomeFolder() + "/" + fallback;
}

}  // namespace

std::string UserApplicationsFolder() {
    return XdgFolder("XDG_DATA_HOME", ".local/share") + "/applications";
}

std::string UserMimeAppsList() {
    return XdgFolder("XDG_CONFIG_HOME", ".config") + "/mimeapps.list";
}

std::string DesktopExecQuoted(const std::string& program) {
    std::string quoted = "\"";
    for (const char c : program) {
        // Exec quoting escapes these with a backslash, and the file's own string escaping
        // doubles every backslash again.
        if (c == '\\') {
            // Four backslashes in the file: string unescaping leaves two, and Exec unquoting
            // leaves the one in the path.
            quoted += "\\\\\\\\";
        } else if (c == '"' || c == '`' || c == '$') {
            quoted += "\\\\";
            quoted += c;
        } else if (c == '%') {
            // A single percent sign would start a field code such as %f.
            quoted += "%%";
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

bool WriteUserDesktopEntry(const std::string& fileName, const std::string& text) {
    const std::string folder = UserApplicationsFolder();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return AtomicReplaceFileBytes(folder + "/" + fileName, text, 0644);
}

bool RemoveUserDesktopEntry(const std::string& fileName) {
    const std::string path = UserApplicationsFolder() + "/" + fileName;
    // ENOENT counts as success, so removing twice is harmless.
    return unlink(path.c_str()) == 0 || errno == ENOENT;
}

}  // namespace vexa::platform
