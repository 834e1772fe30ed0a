#include "korlib/data/contact_display_name.h"

#include <cwctype>

#include "platform/base/text_convert.h"

namespace {

// Names made of these characters alone keep the Eastern order: they are numbers or
// symbols, not words that a Western order would rearrange.
constexpr std::wstring_view kSymbols = L"0123456789+-*/#.~`!@#$%^&|=_?><,{}[]();':";
// The middle name's set also holds the backslash.
constexpr std::wstring_view kMiddleNameSymbols = L"0123456789+-*/#.~`!@#$%^\\&|=_?><,{}[]();':";

// Decided by the first non-empty of middle, family and given name: a name with a character
// that takes two bytes in the ANSI code page (as Chinese characters do) or made of symbols
// alone is shown family name first.
bool UsesEasternOrder(const ContactNameParts& name) {
    std::wstring_view deciding = name.middle;
    std::wstring_view symbols = kMiddleNameSymbols;
    if (deciding.empty()) {
        deciding = !name.family.empty() ? name.family : name.given;
        symbols = kSymbols;
    }
    if (deciding.empty()) {
        return true;
    }
    if (vexa::text::WideToAnsi(deciding).size() != deciding.size()) {
        return true;
    }
    return deciding.find_first_not_of(symbols) == std::wstring_view::npos;
}

void TrimTrailing(std::wstring& text, bool (*trimmed)(wchar_t)) {
    while (!text.empty() && trimmed(text.back())) {
        text.pop_back();
    }
}

}  // namespace

std::wstring ContactDisplayName(const ContactNameParts& name) {
    std::wstring display;
    if (UsesEasternOrder(name)) {
        display.append(name.family).append(name.middle).append(name.given).append(name.suffix);
        return display;
    }
    for (const std::wstring_view part : {name.given, name.middle, name.family}) {
        if (!part.empty()) {
            display.append(part).append(L" ");
        }
    }
    TrimTrailing(display, [](wchar_t c) { return std::iswspace(static_cast<wint_t>(c)) != 0; });
    if (!display.empty()) {
        display += L", ";
    }
    display.append(name.suffix);
    TrimTrailing(display, [](wchar_t c) { return c == L',' || c == L' '; });
    return display;
}
