#include "browsercontrol/core/scheme_registration.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/base/atomic_replace.h"
#include "platform/base/program_folder.h"

namespace {

std::string XdgFolder(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    if (value && value[0] == '/') {
        return value;
    }
    return vexa::platform::HomeFolder() + "/" + fallback;
}

std::string ApplicationsFolder() {
    return XdgFolder("XDG_DATA_HOME", ".local/share") + "/applications";
}

std::string MimeAppsList() {
    return XdgFolder("XDG_CONFIG_HOME", ".config") + "/mimeapps.list";
}

std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    return lines;
}

// mimeapps.list with the scheme's default line removed, and added again when `add`.
bool RewriteMimeApps(bool add) {
    const std::string path = MimeAppsList();
    std::vector<std::string> lines = ReadLines(path);
    const std::string key = std::string(kSchemeMimeType) + "=";
    std::vector<std::string> kept;
    for (const std::string& line : lines) {
        if (line.rfind(key, 0) != 0) {
            kept.push_back(line);
        }
    }
    if (add) {
        const std::string entry = key + kHandlerDesktopFile;
        bool placed = false;
        for (std::size_t i = 0; i < kept.size(); ++i) {
            if (kept[i] == "[Default Applications]") {
                kept.insert(kept.begin() + static_cast<long>(i) + 1, entry);
                placed = true;
                break;
            }
        }
        if (!placed) {
            kept.push_back("[Default Applications]");
            kept.push_back(entry);
        }
    }
    std::ostringstream text;
    for (const std::string& line : kept) {
        text << line << '\n';
    }
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    return vexa::platform::AtomicReplaceFileBytes(path, text.str(), 0644);
}

}  // namespace

std::string DesktopExecQuoted(const std::string& program) {
    std::string quoted = "\"";
    for (const char c : program) {
        // Exec quoting escapes these with a backslash, and the file's own string escaping
        // doubles every backslash again.
        if (c == '\\') {
            quoted += "\\\\\\\\";
        } else if (c == '"' || c == '`' || c == '$') {
            quoted += "\\\\";
            quoted += c;
        } else if (c == '%') {
            quoted += "%%";
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

bool RegisterSchemeHandler(const std::string& program) {
    std::error_code error;
    std::filesystem::create_directories(ApplicationsFolder(), error);
    const std::string entry =
        "[Desktop Entry]\nType=Application\nName=VexaPhoneZunariaActive\n"
        "Exec=" +
        DesktopExecQuoted(program) +
        " %u\n"
        "NoDisplay=true\nTerminal=false\nMimeType=" +
        kSchemeMimeType + ";\n";
    return vexa::platform::AtomicReplaceFileBytes(ApplicationsFolder() + "/" + kHandlerDesktopFile,
                                                  entry, 0644) &&
           RewriteMimeApps(true);
}

bool UnregisterSchemeHandler() {
    const std::string desktop = ApplicationsFolder() + "/" + kHandlerDesktopFile;
    const bool removed = unlink(desktop.c_str()) == 0 || errno == ENOENT;
    return RewriteMimeApps(false) && removed;
}
