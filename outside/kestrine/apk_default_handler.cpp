#include "outside/kestrine/apk_default_handler.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/base/atomic_replace.h"
#include "platform/base/desktop_entries.h"

namespace vexa::kestrine {
namespace {

constexpr char kDefaultsGroup[] = "[Default Applications]";
// The white space the desktop's key-file reader skips before a line and around "=".
constexpr char kBlank[] = " \t\f\r";

// One line of the list: its bytes as they stand in the file, written back unchanged, and its
// text as the desktop reads it (one CR before the line end dropped, nothing from a NUL on).
struct ListLine {
    std::string raw;
    std::string text;
};

std::vector<ListLine> Lines(const std::string& list) {
    std::vector<ListLine> lines;
    std::string::size_type start = 0;
    while (start < list.size()) {
        auto end = list.find('\n', start);
        if (end == std::string::npos) {
            end = list.size();  // written back with a line end, so read as if it had one
        }
        ListLine line{list.substr(start, end - start), std::string()};
        line.text = line.raw.substr(0, line.raw.find('\0'));
        if (!line.text.empty() && line.text.back() == '\r' && line.text.size() == line.raw.size()) {
            line.text.pop_back();
        }
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

std::string WithoutLeadingBlank(const std::string& text) {
    const auto first = text.find_first_not_of(kBlank);
    return first == std::string::npos ? std::string() : text.substr(first);
}

// A group header as the desktop accepts it: "[", the name, "]", then only spaces and tabs.
bool IsGroupLine(const std::string& text) {
    const std::string line = WithoutLeadingBlank(text);
    const auto close = line.find(']');
    return !line.empty() && line.front() == '[' && close != std::string::npos &&
           line.find_first_not_of(" \t", close + 1) == std::string::npos;
}

bool IsDefaultsGroup(const std::string& text) {
    const std::string line = WithoutLeadingBlank(text);
    return line.substr(0, line.find(']') + 1) == kDefaultsGroup;
}

// The value when the line sets the APK type's key, else nothing. Blanks around "=" are not
// part of key or value; blanks at the value's end are (the desktop keeps them).
bool ApkValue(const std::string& text, std::string& value) {
    const std::string line = WithoutLeadingBlank(text);
    const auto equals = line.find('=');
    if (equals == std::string::npos) {
        return false;
    }
    const std::string key = line.substr(0, equals);
    if (key.substr(0, key.find_last_not_of(kBlank) + 1) != kApkMimeType) {
        return false;
    }
    value = WithoutLeadingBlank(line.substr(equals + 1));
    return true;
}

bool NamesInstallToolFirst(const std::string& value) {
    return value.substr(0, value.find(';')) == kInstallToolEntry;
}

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::string WithApkDefault(const std::string& list, bool enable) {
    const std::string setting = std::string(kApkMimeType) + "=" + kInstallToolEntry + ";";
    std::vector<std::string> out;
    bool inDefaults = false;
    bool placed = false;
    for (const ListLine& line : Lines(list)) {
        if (IsGroupLine(line.text)) {
            if (inDefaults && enable && !placed) {
                out.push_back(setting);
                placed = true;
            }
            inDefaults = IsDefaultsGroup(line.text);
            out.push_back(line.raw);
            continue;
        }
        std::string value;
        if (inDefaults && ApkValue(line.text, value)) {
            if (enable) {
                if (!placed) {
                    out.push_back(setting);
                    placed = true;
                }
                continue;
            }
            if (NamesInstallToolFirst(value)) {
                continue;
            }
        }
        out.push_back(line.raw);
    }
    if (enable && !placed) {
        if (!inDefaults) {
            out.push_back(kDefaultsGroup);
        }
        out.push_back(setting);
    }
    std::string text;
    for (const std::string& line : out) {
        text += line + "\n";
    }
    return text;
}

bool NamesApkDefault(const std::string& list) {
    bool inDefaults = false;
    bool named = false;
    // The desktop merges repeated groups and the last setting of a key wins.
    for (const ListLine& line : Lines(list)) {
        if (IsGroupLine(line.text)) {
            inDefaults = IsDefaultsGroup(line.text);
            continue;
        }
        std::string value;
        if (inDefaults && ApkValue(line.text, value)) {
            named = NamesInstallToolFirst(value);
        }
    }
    return named;
}

bool SetApkDefault(bool enable) {
    const std::string path = platform::UserMimeAppsList();
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    return platform::AtomicReplaceFileBytes(path, WithApkDefault(ReadWhole(path), enable), 0644);
}

bool IsApkDefault() {
    return NamesApkDefault(ReadWhole(platform::UserMimeAppsList()));
}

}  // namespace vexa::kestrine
