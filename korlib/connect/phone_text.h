// Small text helpers that the data systems share for phone numbers and the phone's
// separated summary lines.
#pragma once

#include <string>

// Carrier prefixes that the data systems strip before they compare or cache a number.
inline constexpr const wchar_t* kCarrierPrefixPlus86 = L"+86";
inline constexpr const wchar_t* kCarrierPrefix12593 = L"12593";
inline constexpr const wchar_t* kCarrierPrefix12520 = L"12520";
// Separator of the fields in the phone's summary lines.
inline constexpr const wchar_t* kSummarySeparator = L";";

// Removes at most one leading carrier prefix: "+86" (a number that is just "+86" becomes
// empty), else "12593" or "12520" when the number is longer than the prefix.
void StripPhoneNumberPrefix(std::wstring& number);

// Fills parts[0] to parts[n - 1]: the texts between successive separators, with the last
// part taking everything after the (n - 1)-th separator, further separators included. A
// text with fewer separators leaves the remaining parts empty; an empty separator splits
// nothing. Does nothing for n < 1.
void SplitText(std::wstring parts[], const std::wstring& text, int n,
               const std::wstring& separator);
