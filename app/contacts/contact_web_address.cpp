/*
 * Trims blanks and tabs from a contact's web value and returns it as an http or https address, or
 * returns empty when it names another scheme or holds white space or control characters inside.
 */
#include "app/contacts/contact_web_address.h"

#include <algorithm>
#include <cwctype>

namespace {

std::wstring Lower(std::wstring text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](wchar_t ch) { return static_cast<wchar_t>(std::towlower(ch)); });
    return text;
}

}  // namespace

std::wstring WebAddressToOpen(const std::wstring& value) {
    const std::size_t first = value.find_first_not_of(L" \t");
    if (first == std::wstring::npos) {
        return {};
    }
    std::wstring address = value.substr(first, value.find_last_not_of(L" \t") - first + 1);
    const std::size_t scheme = address.find(L"://");
    if (scheme == std::wstring::npos) {
        address = L"http://" + address;
    } else {
        const std::wstring name = Lower(address.substr(0, scheme));
        if (name != L"http" && name != L"https") {
            return {};
        }
    }
    // No white space or control character inside an address.
    if (std::any_of(address.begin(), address.end(),
                    [](wchar_t ch) { return std::iswspace(ch) || std::iswcntrl(ch); })) {
        return {};
    }
    return address;
}
