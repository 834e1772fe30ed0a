// Small text and number helpers shared by the messages page, its list model, the content
// views and the compose box: splitting packed key texts, the name to show for a phone number
// (trying the operator prefixes that the phone's contacts may lack), stripping those
// prefixes, escaping text for a single-quoted script string, the pinyin-aware name order,
// the recipient-number check and shortening a caption to a pixel width. They keep no state
// and run on the calling thread; FitTextWithEllipsis only on the user-interface thread.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/window_types.h"

namespace vexa {
class TContactSystem;
}  // namespace vexa

namespace vexa::messages {

// The operator prefixes tried and stripped, in this order.
inline constexpr std::array<std::wstring_view, 3> kNumberPrefixes = {L"+86", L"12593", L"12520"};

// The text cut at the separator into `count` fields: the first count - 1 fields end at the
// next separator (empty once none is left), the last takes the rest of the text, further
// separators included.
std::vector<std::wstring> SplitFields(const std::wstring& text, int count,
                                      const std::wstring& separator = L"|");

}  // namespace vexa::messages

// The name to show for a number: the full name of the contact that has the number, also when
// the contact has it with one of the operator prefixes in front (first hit wins); the number
// itself without such a contact or without a contact system.
std::wstring DisplayNameForNumber(const std::wstring& number, vexa::TContactSystem* contacts);
// The same without trying the prefixes.
std::wstring ContactNameForNumber(const std::wstring& number, vexa::TContactSystem* contacts);
// Removes one leading "+86" (any case), else "12593", else "12520".
void StripNumberPrefix(std::wstring& number);
// Makes the text safe inside a single-quoted script string of an HTML page: carriage returns
// go, a line feed becomes two blanks, and " & ' < > \ become numeric character references.
void EscapeScriptText(std::wstring& text);
// The text in the ANSI code page, zero-filled to 2 * length + 1 bytes; freed with free().
char* ToNarrowText(const std::wstring& text);
// Name order of the conversation sort: digits first, then ASCII letters, then other
// characters (Chinese by their pinyin reading), position by position; a text that is a
// start of the other sorts first.
bool ComparePinyinAscending(const std::wstring& a, const std::wstring& b);
bool ComparePinyinDescending(const std::wstring& a, const std::wstring& b);
// True for the empty text and for texts of "0123456789+" only.
bool IsDigitsAndPlusOnly(std::wstring_view text);
// Shortens `text` so that, with "..." and the suffix after it, it fits `width` pixels in the
// messages page's font (the character that crosses the limit stays). True, unchanged, when
// text and suffix fit; otherwise false with the text ending in "..." (the suffix is not
// appended).
bool FitTextWithEllipsis(std::wstring& text, const std::wstring& suffix, int width);
// The font of the messages page's window; null (the default window font) without a page.
HFONT MessagePageFont();
