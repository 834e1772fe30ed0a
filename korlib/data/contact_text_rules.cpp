/*
 * Checks, cuts and parses wide texts with free functions that keep no state; the only effect
 * beyond their arguments and results is the last error that a refusal sets.
 */
#include "korlib/data/contact_text_rules.h"

#include <cwctype>

#include "common/korlib.h"

bool RefuseWith(int lastError) {
    korSetLastError(lastError);
    return false;
}

void AssignWhenDifferent(std::wstring& field, std::wstring_view text) {
    if (field != text) {
        field.assign(text);
    }
}

std::wstring CutToContactLimit(std::wstring text) {
    if (text.size() > kMaxContactText) {
        text.resize(kMaxContactText);
    }
    return text;
}

bool IsBirthdayText(std::wstring_view text) {
    constexpr std::wstring_view kPattern = L"dddd-dd-dd";
    // Equal length is settled first, since the loop below indexes the pattern by the text's
    // positions.
    if (text.size() != kPattern.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool ok =
            kPattern[i] == L'd' ? text[i] >= L'0' && text[i] <= L'9' : text[i] == kPattern[i];
        if (!ok) {
            return false;
        }
    }
    return true;
}

std::uint64_t ParseDecimal(std::wstring_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i]))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
        negative = text[i] == L'-';
        ++i;
    }
    std::uint64_t value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        const auto digit = static_cast<std::uint64_t>(text[i] - L'0');
        // Tested before multiplying, as unsigned overflow would wrap silently: after
        // 1844674407370955161 a digit 5 still fits, while a digit 6 gives 0.
        if (value > (UINT64_MAX - digit) / 10) {
            return 0;
        }
        value = value * 10 + digit;
    }
    if (negative) {
        constexpr std::uint64_t kLowestMagnitude = std::uint64_t{1} << 63;
        // "-5" becomes 2^64 - 5, the bits of a signed -5. A magnitude above 2^63 has no signed
        // form and gives 0.
        return value > kLowestMagnitude ? 0 : 0 - value;
    }
    return value;
}
