/*
 * Each check tests a whole text against a one-character predicate, and each clean-up keeps the
 * characters that such a predicate accepts. Both sides share the predicates, so what a Keep
 * function returns passes the matching Is function. The SIM cuts shorten from the end only, and
 * ReducePhoneNumber drops separators first and then judges the rest. The functions hold no state
 * and return new strings.
 */
#include "korlib/text/contact_char_rules.h"

#include <algorithm>
#include <cwctype>

namespace {

bool IsDigit(wchar_t ch) {
    return ch >= L'0' && ch <= L'9';
}

bool IsLatinChar(wchar_t ch) {
    const auto wide = static_cast<wint_t>(ch);
    return (ch >= L'a' && ch <= L'z') || (ch >= L'A' && ch <= L'Z') || std::iswdigit(wide) ||
           std::iswpunct(wide) || std::iswspace(wide);
}

bool IsPhoneNumberChar(wchar_t ch) {
    // The view ends before the literal's terminating zero, so a zero character in a text is
    // refused.
    return kPhoneNumberChars.find(ch) != std::wstring_view::npos;
}

template <typename Keep>
std::wstring KeepOnly(std::wstring_view text, Keep keep) {
    std::wstring kept;
    // The result can't be longer than the input, so one allocation is enough.
    kept.reserve(text.size());
    std::copy_if(text.begin(), text.end(), std::back_inserter(kept), keep);
    return kept;
}

}  // namespace

bool IsPhoneNumberText(std::wstring_view text) {
    return std::all_of(text.begin(), text.end(), IsPhoneNumberChar);
}

bool IsDigitText(std::wstring_view text) {
    return std::all_of(text.begin(), text.end(), IsDigit);
}

bool IsLatinText(std::wstring_view text) {
    return std::all_of(text.begin(), text.end(), IsLatinChar);
}

bool FitsSimName(std::wstring_view text) {
    return text.size() <= (IsLatinText(text) ? kSimNameLatinMax : kSimNameOtherMax);
}

std::wstring CutToSimName(std::wstring_view text) {
    // The loop ends at the latest with the empty text, which fits. With 16 Latin letters followed
    // by two Chinese characters the limit is 6 until both are gone, then 14, so two more letters
    // go and 14 remain.
    while (!FitsSimName(text)) {
        text.remove_suffix(1);
    }
    return std::wstring(text);
}

std::wstring CutToSimNumber(std::wstring_view text) {
    return std::wstring(text.substr(0, kSimNumberMax));
}

bool ContainsAnyOf(std::wstring_view text, std::wstring_view set) {
    // An empty set matches nothing, so the answer is false.
    return !set.empty() && text.find_first_of(set) != std::wstring_view::npos;
}

std::wstring RemoveAnyOf(std::wstring_view text, std::wstring_view set) {
    return KeepOnly(text, [set](wchar_t ch) { return set.find(ch) == std::wstring_view::npos; });
}

std::wstring KeepLatinText(std::wstring_view text) {
    return KeepOnly(text, IsLatinChar);
}

std::wstring KeepDigits(std::wstring_view text) {
    return KeepOnly(text, IsDigit);
}

std::wstring KeepPhoneNumberChars(std::wstring_view text) {
    return KeepOnly(text, IsPhoneNumberChar);
}

std::wstring ReducePhoneNumber(std::wstring_view text) {
    std::wstring reduced = KeepOnly(text, [](wchar_t ch) {
        // The no-break and ideographic spaces are named because iswspace depends on the locale and
        // may not count them.
        return !std::iswspace(static_cast<wint_t>(ch)) && ch != L'\u00A0' && ch != L'\u3000' &&
               std::wstring_view(L"-.()/[]").find(ch) == std::wstring_view::npos;
    });
    // "1-800-FLOWERS" becomes "1800FLOWERS", where F is refused, so the result is empty rather
    // than "1800W".
    return IsPhoneNumberText(reduced) ? reduced : std::wstring();
}
