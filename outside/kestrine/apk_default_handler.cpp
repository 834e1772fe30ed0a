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

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return std::string();
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool IsGroupLine(const std::string& line) {
    const std::string trimmed = Trimmed(line);
    return !trimmed.empty() && trimmed.front() == '[';
}

// The value when the line sets the APK type's key, else nothing.
bool ApkValue(const std::string& line, std::string& value) {
    const auto equals = line.find('=');
    if (equals == std::string::npos || Trimmed(line.substr(0, equals)) != kApkMimeType) {
        return false;
    }
    value = Trimmed(line.substr(equals + 1));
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
    for (const std::string& line : Lines(list)) {
        if (IsGroupLine(line)) {
            if (inDefaults && enable && !placed) {
                out.push_back(setting);
                placed = true;
            }
            inDefaults = Trimmed(line) == kDefaultsGroup;
            out.push_back(line);
            continue;
        }
        std::string value;
        if (inDefaults && ApkValue(line, value)) {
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
        out.push_back(line);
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
    for (const std::string& line : Lines(list)) {
        if (IsGroupLine(line)) {
            inDefaults = Trimmed(line) == kDefaultsGroup;
            continue;
        }
        std::string value;
        if (inDefaults && ApkValue(line, value)) {
            return NamesInstallToolFirst(value);
        }
    }
    return false;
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
