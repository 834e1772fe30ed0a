/*
 * Creates, finds and deletes the desktop entry that starts the service at log-in. All of these
 * build the location from ConfigFolder and kServiceName, so they agree on the file as long as the
 * environment stays the same.
 */
#include "notice/service/autostart_entry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "notice/service/service_flags.h"
#include "outside/jotter/jotter.h"
#include "platform/base/atomic_replace.h"
#include "platform/base/program_folder.h"

namespace vexa::notice {

namespace {

std::string ConfigFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // Only an absolute value is taken; an unset, empty or relative one falls back to the home
    // folder, since a relative path would depend on the working directory.
    if (config && *config == '/') {
        return config;
    }
    return platform::HomeFolder() + "/.config";
}

// The Exec key's quoting: the whole path in double quotes, with '"', '`', '$' and '\'
// escaped by a backslash, then every backslash doubled for the string value itself.
std::string QuoteForExec(const std::string& path) {
    std::string quoted = "\"";
    for (const char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    quoted += '"';
    // The second pass works on the already quoted text: /opt/a$b is "/opt/a\$b" after the first
    // pass and "/opt/a\\$b" after this one. A backslash in the path ends up as four.
    std::string value;
    for (const char c : quoted) {
        value += c;
        if (c == '\\') {
            value += '\\';
        }
    }
    return value;
}

bool MakeFolder(const std::string& path) {
    // An existing folder counts as success, so repeated writes pass. mkdir makes one level only,
    // which is why the caller creates the parent first.
    return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

}  // namespace

std::string AutostartEntryPath() {
    return ConfigFolder() + "/autostart/" + kServiceName + ".desktop";
}

std::string AutostartEntryText(const std::string& programPath) {
    std::string text = "[Desktop Entry]\nType=Application\nName=";
    text += kServiceName;
    text += "\nComment=To provide device Services for VexaZunari\nExec=";
    text += QuoteForExec(programPath);
    text += "\nNoDisplay=true\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
    return text;
}

bool WriteAutostartEntry(const std::string& programPath) {
    const std::string config = ConfigFolder();
    if (!MakeFolder(config) || !MakeFolder(config + "/autostart") ||
        !platform::AtomicReplaceFileBytes(AutostartEntryPath(), AutostartEntryText(programPath),
                                          0644)) {
        LOG_Error("[Service] Couldn't write the autostart entry %s", AutostartEntryPath().c_str());
        return false;
    }
    return true;
}

bool HasAutostartEntry() {
    struct stat status {};
    // stat follows links, so a dangling link counts as no entry.
    return ::stat(AutostartEntryPath().c_str(), &status) == 0;
}

bool RemoveAutostartEntry() {
    // ENOENT is success too: with no entry there, the wanted state is already reached.
    if (::unlink(AutostartEntryPath().c_str()) != 0 && errno != ENOENT) {
        LOG_Error("[Service] Couldn't remove the autostart entry %s", AutostartEntryPath().c_str());
        return false;
    }
    return true;
}

}  // namespace vexa::notice
