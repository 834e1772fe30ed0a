/*
 * Makes the program the desktop's handler of the scheme, or undoes that, through a desktop entry
 * and a line in the user's mimeapps.list. The list is read whole, stripped of the scheme's lines
 * and written back in one replacement, which is why repeated registration does not pile up lines.
 */
#include "browsercontrol/core/scheme_registration.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/base/atomic_replace.h"
#include "platform/base/desktop_entries.h"

namespace {

// A file that cannot be opened gives no lines, so a first registration starts from an empty list.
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
    const std::string path = vexa::platform::UserMimeAppsList();
    std::vector<std::string> lines = ReadLines(path);
    const std::string key = std::string(kSchemeMimeType) + "=";
    std::vector<std::string> kept;
    for (const std::string& line : lines) {
        // The test matches only at the start of a line, and the "=" in the key keeps longer type
        // names from matching.
        if (line.rfind(key, 0) != 0) {
            kept.push_back(line);
        }
    }
    if (add) {
        const std::string entry = key + kHandlerDesktopFile;
        bool placed = false;
        for (std::size_t i = 0; i < kept.size(); ++i) {
            if (kept[i] == "[Default Applications]") {
                // The entry goes directly below the heading, since a line belongs to the group
                // above it. The insertion changes the vector, and the loop ends at once.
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
    // The error is not examined here; the result of the write below decides.
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    return vexa::platform::AtomicReplaceFileBytes(path, text.str(), 0644);
}

}  // namespace

bool RegisterSchemeHandler(const std::string& program) {
    // The program's path is quoted because it may contain blanks; the desktop puts the opened
    // address in place of %u.
    const std::string entry =
        "[Desktop Entry]\nType=Application\nName=VexaPhoneZunariaActive\n"
        "Exec=" +
        vexa::platform::DesktopExecQuoted(program) +
        " %u\n"
        "NoDisplay=true\nTerminal=false\nMimeType=" +
        kSchemeMimeType + ";\n";
    // The entry is written first, so the list does not name a handler whose entry failed to be
    // written.
    return vexa::platform::WriteUserDesktopEntry(kHandlerDesktopFile, entry) &&
           RewriteMimeApps(true);
}

bool UnregisterSchemeHandler() {
    // The result is kept for later so that the list is cleaned even when removing the entry fails.
    const bool removed = vexa::platform::RemoveUserDesktopEntry(kHandlerDesktopFile);
    return RewriteMimeApps(false) && removed;
}
