// The helpers of CCommonUtil that deal with windows and the desktop.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/ui/common_util.h"
#include "platform/base/private_profile.h"
#include "platform/base/program_folder.h"
#include "platform/base/text_convert.h"
#include "platform/ui/wnd.h"

namespace {

using vexa::text::Utf8ToWide;

// Debian's choice of the system's web browser.
constexpr char kSystemBrowser[] = "/usr/bin/x-www-browser";

// The absolute folders of a colon-separated variable, else those of the fallback list.
std::vector<std::string> FolderList(const char* variable, const std::string& fallback) {
    const char* value = std::getenv(variable);
    // The fallback replaces an unset or empty variable. One that is set but holds no absolute
    // folder gives an empty list: "bin:lib" yields nothing, while "/a::b:/c" yields "/a" and "/c".
    const std::string list = value && value[0] != '\0' ? value : fallback;
    std::vector<std::string> folders;
    std::string::size_type start = 0;
    while (start <= list.size()) {
        auto end = list.find(':', start);
        if (end == std::string::npos) {
            end = list.size();
        }
        std::string folder = list.substr(start, end - start);
        if (!folder.empty() && folder.front() == '/') {
            folders.push_back(std::move(folder));
        }
        start = end + 1;
    }
    return folders;
}

// $variable when it holds an absolute path, else the folder under the home folder.
std::string UserFolder(const char* variable, const char* underHome) {
    const char* value = std::getenv(variable);
    if (value && value[0] == '/') {
        return value;
    }
    const std::string home = vexa::platform::HomeFolder();
    return home.empty() ? std::string() : home + "/" + underHome;
}

// The user's folder stands before the system's, and HttpHandlers keeps that order, which is what
// gives the user's choice precedence.
std::vector<std::string> ConfigFolders() {
    std::vector<std::string> folders{UserFolder("XDG_CONFIG_HOME", ".config")};
    for (std::string& folder : FolderList("XDG_CONFIG_DIRS", "/etc/xdg")) {
        folders.push_back(std::move(folder));
    }
    return folders;
}

// Serves two searches: for mimeapps.list files in HttpHandlers and for the desktop files
// themselves in GetDefaultBrowserPath.
std::vector<std::string> ApplicationFolders() {
    std::vector<std::string> folders{UserFolder("XDG_DATA_HOME", ".local/share") + "/applications"};
    for (const std::string& folder : FolderList("XDG_DATA_DIRS", "/usr/local/share:/usr/share")) {
        folders.push_back(folder + "/applications");
    }
    return folders;
}

// A missing section or key gives an empty text through the empty default, so callers test for
// emptiness and go on to the next candidate.
std::string ReadValue(const std::string& path, const wchar_t* section, const wchar_t* key) {
    wchar_t buffer[4096] = L"";
    vexa::platform::GetPrivateProfileString(section, key, L"", buffer, std::size(buffer), path);
    return vexa::text::WideToUtf8(buffer);
}

// The desktop files named as handlers of "http" addresses, the user's choice first.
std::vector<std::string> HttpHandlers() {
    std::vector<std::string> lists;
    // Lists in the configuration folders rank before those in the application folders; handlers
    // are tried later in this same order.
    for (const std::string& folder : ConfigFolders()) {
        lists.push_back(folder + "/mimeapps.list");
    }
    for (const std::string& folder : ApplicationFolders()) {
        lists.push_back(folder + "/mimeapps.list");
    }
    std::vector<std::string> handlers;
    for (const std::string& list : lists) {
        const std::string value =
            ReadValue(list, L"Default Applications", L"x-scheme-handler/http");
        // The value may name several handlers separated by ";", of which the first is taken:
        // "web.desktop;mail.desktop;" gives "web.desktop". Without a ";" the whole value is used.
        const std::string first = value.substr(0, value.find(';'));
        // The name is appended to a folder later, so one containing "/" is dropped: it could lead
        // out of that folder.
        if (!first.empty() && first.find('/') == std::string::npos) {
            handlers.push_back(first);
        }
    }
    return handlers;
}

// The program of an Exec line: its first word, which may be quoted.
std::string ProgramOfExec(const std::string& exec) {
    // Quotes let the program's path contain spaces: "/opt/my app/run" in quotes followed by %u
    // gives the path without quotes and without the argument. A quote that is not closed gives an
    // empty text, which ResolveProgram turns into "not found".
    if (!exec.empty() && exec.front() == '"') {
        const auto close = exec.find('"', 1);
        return close == std::string::npos ? std::string() : exec.substr(1, close - 1);
    }
    return exec.substr(0, exec.find_first_of(" \t"));
}

bool IsProgramFile(const std::string& path) {
    struct stat info {};
    // The regular-file test is needed beside X_OK, because a folder that may be entered passes the
    // access check as well. stat follows links, so a link to a program is accepted.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// The program's full path: as it is when it holds a "/", else found on PATH.
std::string ResolveProgram(const std::string& program) {
    if (program.empty()) {
        return std::string();
    }
    if (program.find('/') != std::string::npos) {
        // A path with "/" is not looked up on PATH; a relative one such as "bin/web" is refused,
        // as it would depend on the current folder.
        return program.front() == '/' && IsProgramFile(program) ? program : std::string();
    }
    for (const std::string& folder : FolderList("PATH", "/usr/local/bin:/usr/bin:/bin")) {
        const std::string candidate = folder + "/" + program;
        if (IsProgramFile(candidate)) {
            return candidate;
        }
    }
    return std::string();
}

}  // namespace

void CCommonUtil::RepostMouseMove(CWnd* window) {
    POINT at{};
    if (!window || !window->GetSafeHwnd() || !GetCursorPos(&at)) {
        return;
    }
    // GetCursorPos answers in screen coordinates, while a mouse move carries client coordinates,
    // hence the conversion before packing. SendMessage returns after the window has handled the
    // move.
    window->ScreenToClient(&at);
    window->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
}

// Goes from handler name to desktop file to Exec line to program, and takes the first program that
// can be run. Handlers form the outer loop, so a preferred handler found in the last folder still
// beats the next handler in the first. A missing desktop file or an uninstalled program just moves
// the search on. The files are read again on each call, so a changed default is noticed.
std::wstring CCommonUtil::GetDefaultBrowserPath() {
    for (const std::string& handler : HttpHandlers()) {
        for (const std::string& folder : ApplicationFolders()) {
            const std::string exec = ReadValue(folder + "/" + handler, L"Desktop Entry", L"Exec");
            if (const std::string program = ResolveProgram(ProgramOfExec(exec)); !program.empty()) {
                return Utf8ToWide(program);
            }
        }
    }
    // The system's entry is returned under its own name even when it is a link, not as the program
    // it leads to.
    return IsProgramFile(kSystemBrowser) ? Utf8ToWide(kSystemBrowser) : std::wstring();
}

vexa::app::ElementUpdate CCommonUtil::MakeElementUpdate(IPlugin* element, int operation,
                                                        std::int32_t argument,
                                                        const std::wstring& text) {
    return vexa::app::ElementUpdate{element, operation, 0, argument, text};
}
