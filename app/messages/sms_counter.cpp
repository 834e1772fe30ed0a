#include "app/messages/sms_counter.h"

#include <string>

#include "platform/base/text_convert.h"

namespace vexa::messages {
namespace {

constexpr int kNarrowSingle = 160;
constexpr int kNarrowPart = 153;
constexpr int kWideSingle = 70;
constexpr int kWidePart = 67;

// The character as it comes back from the ANSI code page (0 when nothing comes back).
wchar_t ThroughAnsiCodePage(wchar_t c) {
    const std::wstring back =
        vexa::text::AnsiToWide(vexa::text::WideToAnsi(std::wstring_view(&c, 1)));
    return back.empty() ? 0 : back.front();
}

bool IsWideCharacter(wchar_t c) {
    if (c < 0x3000 || c > 0x9FFF) {
        return false;
    }
    const wchar_t r = ThroughAnsiCodePage(c);
    return r >= 0x3000 && r <= 0x9FFF;
}

SmsCount CountByRule(int chars, int single, int part) {
    SmsCount count;
    if (chars == 0) {
        count.remaining = single;
        return count;
    }
    count.parts = (chars + part - 1) / part;
    count.atLimit = chars == kSmsMaxChars;
    if (chars <= single) {
        count.parts = 1;
        count.remaining = single - chars;
    } else {
        count.remaining = count.parts * part - chars;
    }
    return count;
}

}  // namespace

int CountSmsUnits(std::wstring_view text, bool* wide) {
    int units = 0;
    bool isWide = false;
    for (const wchar_t c : text) {
        if (IsWideCharacter(c)) {
            if (!isWide) {
                units *= 2;
                isWide = true;
            }
            units += 2;
        } else {
            // The phone counts UTF-16: a character above U+FFFF is two units (a surrogate
            // pair, neither of which the ANSI code page holds).
            units += (isWide ? 2 : 1) * (c > 0xFFFF ? 2 : 1);
        }
    }
    if (wide) {
        *wide = isWide;
    }
    return units;
}

SmsCount CountSms(std::wstring_view text) {
    bool wide = false;
    const int units = CountSmsUnits(text, &wide);
    return wide ? CountByRule(units / 2, kWideSingle, kWidePart)
                : CountByRule(units, kNarrowSingle, kNarrowPart);
}

}  // namespace vexa::messages
