/*
 * Closes the quotes before each inner single quote and reopens them after it: it's becomes
 * 'it'\''s'.
 */
#include "korlib/connect/phone_shell_quote.h"

std::wstring QuoteForPhoneShell(std::wstring_view text) {
    std::wstring quoted = L"'";
    for (const wchar_t c : text) {
        if (c == L'\'') {
            quoted += L"'\\''";
        } else {
            quoted += c;
        }
    }
    quoted += L'\'';
    return quoted;
}
