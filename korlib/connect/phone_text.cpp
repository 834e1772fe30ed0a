/*
 * Strips carrier prefixes from phone numbers and splits separated lines into a fixed number of
 * parts, keeping no state between calls.
 */
#include "korlib/connect/phone_text.h"

#include <string_view>

#include "platform/base/text_compare.h"

using vexa::text::StartsWithIgnoringCase;

void StripPhoneNumberPrefix(std::wstring& number) {
    const std::wstring_view plus86 = kCarrierPrefixPlus86;
    if (StartsWithIgnoringCase(number, plus86)) {
        number.erase(0, plus86.size());
        return;
    }
    for (const std::wstring_view prefix : {kCarrierPrefix12593, kCarrierPrefix12520}) {
        // A number equal to the prefix stays whole: "12520" is kept, while "125201" becomes "1".
        if (number.size() > prefix.size() && StartsWithIgnoringCase(number, prefix)) {
            number.erase(0, prefix.size());
            return;
        }
    }
}

void SplitText(std::wstring parts[], const std::wstring& text, int n,
               const std::wstring& separator) {
    if (n < 1) {
        return;
    }
    size_t start = 0;
    // Splits off at most n - 1 parts: "a;b;c" with n = 2 gives "a" and "b;c", while "a" with n = 3
    // gives "a" and two cleared parts.
    for (int i = 0; i < n - 1; ++i) {
        const size_t found = separator.empty() ? std::wstring::npos : text.find(separator, start);
        if (found == std::wstring::npos) {
            parts[i] = text.substr(start);
            for (int rest = i + 1; rest < n; ++rest) {
                parts[rest].clear();
            }
            return;
        }
        parts[i] = text.substr(start, found - start);
        start = found + separator.size();
    }
    parts[n - 1] = text.substr(start);
}
