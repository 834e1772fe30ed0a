/*
 * Switches the start at login on and off through one desktop entry file. The file is the only
 * state: IsAutoRunEnabled looks at the disk each time, and SetAutoRun replaces the whole text or
 * removes the file.
 */
#include "app/shell/autostart_entry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/base/atomic_replace.h"
#include "platform/base/program_folder.h"
#include "platform/base/text_convert.h"

namespace vexa::shell {

std::string AutostartEntryPath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative value is ignored in favour of the .config folder in the home folder.
    const std::string folder =
        config && config[0] == '/' ? std::string(config) : platform::HomeFolder() + "/.config";
    return folder + "/autostart/VexaPhoneZunari.desktop";
}

std::string QuoteExecArgument(const std::string& argument) {
    std::string quoted = "\"";
    for (char c : argument) {
        switch (c) {
            case '"':
            case '`':
            case '$':
                quoted += '\\';
                quoted += c;
                break;
            case '\\':
                // Escaped for the Exec line, and each backslash again for the string value.
                quoted += "\\\\\\\\";
                break;
            // A single percent sign would start a field code in the Exec line, so "50%" is written
            // "50%%".
            case '%':
                quoted += "%%";
                break;
            default:
                quoted += c;
        }
    }
    return quoted + "\"";
}

std::string AutostartEntryText(const std::wstring& name, const std::string& programPath) {
    std::string oneLineName = text::WideToUtf8(name);
    // A line break in the name would end the Name line and let the rest be read as further keys.
    for (char& c : oneLineName) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" +
           oneLineName +
           "\n"
           "Exec=" +
           QuoteExecArgument(programPath) +
           " HideWindow\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool IsAutoRunEnabled() {
    struct stat info {};
    return ::stat(AutostartEntryPath().c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           info.st_size > 0;
}

bool SetAutoRun(bool enable, const std::wstring& name, const std::string& programPath) {
    const std::string path = AutostartEntryPath();
    if (!enable) {
        // Also false when there was no entry to remove.
        return IsAutoRunEnabled() && ::unlink(path.c_str()) == 0;
    }
    if (programPath.find('/') == std::string::npos) {
        return false;
    }
    std::error_code error;
    // The error is not looked at here: without the folder the write below cannot succeed, and its
    // result is what the caller gets.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    return platform::AtomicReplaceFileBytes(path, AutostartEntryText(name, programPath), 0644);
}

}  // namespace vexa::shell
