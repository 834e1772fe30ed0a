// How many characters a short message still takes and in how many parts it goes out. A text
// with at least one CJK character goes by the wide rule (70 characters in one message, 67 per
// part), any other text by the narrow rule (160 in one message, 153 per part).
#pragma once

#include <string_view>

namespace vexa::messages {

// The longest text the compose box takes.
inline constexpr int kSmsMaxChars = 938;

struct SmsCount {
    int remaining = 0;
    int parts = 0;
    // The text has reached the longest length.
    bool atLimit = false;
};

// Units of the text: 1 per UTF-16 unit (a character above U+FFFF is two), 2 per UTF-16 unit
// once a CJK character (U+3000 to U+9FFF as the ANSI code page holds it) is in the text.
// `wide` tells whether one was.
int CountSmsUnits(std::wstring_view text, bool* wide);

SmsCount CountSms(std::wstring_view text);

}  // namespace vexa::messages
