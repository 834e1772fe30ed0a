/*
 * Cuts a version text at its first parenthesis, then settles the prefix by the first character
 * left.
 */
#include "app/ui/version_text.h"

std::wstring FormatVersionName(const std::wstring& version) {
    if (version.empty() || version == L"-") {
        return version;
    }
    // Searching from index 1 keeps at least one character for front(): "(a(b" becomes "v(a".
    const std::size_t bracket = version.find(L'(', 1);
    const std::wstring cut = bracket == std::wstring::npos ? version : version.substr(0, bracket);
    if (cut.front() == L'V' || cut.front() == L'v') {
        return L"v" + cut.substr(1);
    }
    if (cut.front() == L'@') {
        return cut;
    }
    return L"v" + cut;
}
