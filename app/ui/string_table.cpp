#include "app/ui/string_table.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <mutex>
#include <string_view>

#include "platform/base/text_convert.h"

extern const unsigned char kStringTableText[];
extern const std::size_t kStringTableTextSize;

namespace vexa::app {

namespace {

struct Table {
    std::map<UINT, std::wstring> texts;
    std::vector<std::string> problems;
};

std::string Unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        out += next == 'n' ? '\n' : next == 't' ? '\t' : next;
    }
    return out;
}

Table Parse(std::string_view all) {
    Table table;
    std::string file = "?";
    size_t lineNumber = 0;
    while (!all.empty()) {
        const size_t end = all.find('\n');
        std::string_view line = all.substr(0, end);
        all = end == std::string_view::npos ? std::string_view() : all.substr(end + 1);
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        constexpr std::string_view kFileMarker = "#file ";
        if (line.substr(0, kFileMarker.size()) == kFileMarker) {
            file = std::string(line.substr(kFileMarker.size()));
            lineNumber = 0;
            continue;
        }
        if (line.empty() || line.front() == '#') {
            continue;
        }
        const size_t tab = line.find('\t');
        const std::string_view number = line.substr(0, tab);
        UINT id = 0;
        const bool numeric =
            !number.empty() && number.size() <= 9 &&
            std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (tab == std::string_view::npos || !numeric) {
            table.problems.push_back(file + ":" + std::to_string(lineNumber) +
                                     ": no entry: " + std::string(line));
            continue;
        }
        for (const char c : number) {
            id = id * 10 + static_cast<UINT>(c - '0');
        }
        const std::wstring text = text::Utf8ToWide(Unescape(line.substr(tab + 1)));
        if (!table.texts.emplace(id, text).second) {
            table.problems.push_back(file + ":" + std::to_string(lineNumber) + ": number " +
                                     std::to_string(id) + " is given twice");
        }
    }
    return table;
}

const Table& TheTable() {
    static const Table table = Parse(
        std::string_view(reinterpret_cast<const char*>(kStringTableText), kStringTableTextSize));
    return table;
}

}  // namespace

const std::vector<std::string>& StringTableProblems() {
    return TheTable().problems;
}

std::vector<UINT> StringTableIds() {
    std::vector<UINT> ids;
    for (const auto& [id, text] : TheTable().texts) {
        ids.push_back(id);
    }
    return ids;
}

}  // namespace vexa::app

std::wstring LoadResString(UINT id) {
    const auto& texts = vexa::app::TheTable().texts;
    const auto it = texts.find(id);
    return it == texts.end() ? std::wstring() : it->second;
}

std::wstring FillFormat(std::wstring format, const std::vector<std::wstring>& values) {
    std::size_t from = 0;
    for (const std::wstring& value : values) {
        std::size_t slot = format.find(L'%', from);
        while (slot != std::wstring::npos && slot + 1 < format.size() && format[slot + 1] != L'd' &&
               format[slot + 1] != L's') {
            slot = format.find(L'%', slot + 1);
        }
        if (slot == std::wstring::npos || slot + 1 >= format.size()) {
            break;
        }
        format.replace(slot, 2, value);
        from = slot + value.size();
    }
    return format;
}
