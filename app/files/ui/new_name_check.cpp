// The checks of a name the user typed for a phone file or folder.
#include <boost/regex.hpp>

#include "app/files/ui/file_texts.h"
#include "app/files/ui/file_wnd.h"

namespace {

constexpr std::size_t kMaxNameLength = 49;
constexpr wchar_t kForbidden[] = L"\\/:*?\"<>|";

std::wstring Trimmed(const std::wstring& text) {
    const std::size_t first = text.find_first_not_of(L" \t");
    if (first == std::wstring::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(L" \t");
    return text.substr(first, last - first + 1);
}

}  // namespace

unsigned CheckNewName(const std::wstring& text, std::wstring& trimmed) {
    trimmed = Trimmed(text);
    if (trimmed.empty()) {
        return files_text::kNameEmpty;
    }
    if (trimmed.size() > kMaxNameLength) {
        return files_text::kNameTooLong;
    }
    if (trimmed.find_first_of(kForbidden) != std::wstring::npos) {
        return files_text::kNameBadCharacters;
    }
    // A name that begins or ends with a dot (the characters are refused above already).
    static const boost::wregex kBadName(L"^\\..*|.*[\\\\/*:?<>|\"]+?.*|.*\\.+$");
    if (boost::regex_match(trimmed, kBadName)) {
        return files_text::kBadName;
    }
    return 0;
}
