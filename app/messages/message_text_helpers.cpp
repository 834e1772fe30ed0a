/*
 * Turns phone numbers and texts into what the messages page shows and sorts by. A number becomes a
 * contact's name through the contact system, looked up as it stands and then, in
 * DisplayNameForNumber, with the operator prefixes in front. Names are compared position by
 * position in three groups, digits, letters and the rest, where the rest goes by its pinyin
 * reading. The remaining functions split, escape, convert or shorten a single text.
 */
#include "app/messages/message_text_helpers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/contact.h"
#include "common/contact_system.h"
#include "pinyin/KW.h"
#include "platform/base/text_compare.h"
#include "platform/base/text_convert.h"
#include "platform/ui/drawing.h"

namespace vexa::messages {

std::vector<std::wstring> SplitFields(const std::wstring& text, int count,
                                      const std::wstring& separator) {
    // The result has exactly `count` fields, whatever the text holds; a count of zero or less
    // gives an empty vector.
    std::vector<std::wstring> fields(count > 0 ? count : 0);
    if (count <= 0) {
        return fields;
    }
    const auto find = [&](std::size_t from) {
        // An empty separator counts as not found, because a plain search would match it at every
        // position.
        return separator.empty() ? std::wstring::npos : text.find(separator, from);
    };
    std::size_t p = find(0);
    if (count == 1) {
        fields[0] = text;
        return fields;
    }
    // With "a|b|c|d" and three fields, the first cut at 1 gives "a", the loop cuts at 3 and gives
    // "b", and the last field takes "c|d". The cuts step over one character, so the separator is
    // expected to be one character long.
    fields[0] = p == std::wstring::npos ? std::wstring() : text.substr(0, p);
    for (int k = 1; k <= count - 2; ++k) {
        const std::size_t q = p == std::wstring::npos ? std::wstring::npos : find(p + 1);
        if (p != std::wstring::npos && q != std::wstring::npos) {
            fields[k] = text.substr(p + 1, q - p - 1);
        }
        p = q;
    }
    fields[count - 1] = p == std::wstring::npos ? text : text.substr(p + 1);
    return fields;
}

}  // namespace vexa::messages

namespace {

using vexa::messages::kNumberPrefixes;

enum class CharClass { Digit, Letter, Other };

CharClass ClassOf(wchar_t c) {
    if (c >= L'0' && c <= L'9') {
        return CharClass::Digit;
    }
    if ((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z')) {
        return CharClass::Letter;
    }
    return CharClass::Other;
}

std::wstring ReadingOf(wchar_t c) {
    // Zero-filled, so a character for which nothing is written has the empty reading.
    wchar_t buffer[100] = {};
    const wchar_t text[2] = {c, L'\0'};
    LKW_GetStringPinYin(text, buffer, 100);
    return buffer;
}

}  // namespace

std::wstring ContactNameForNumber(const std::wstring& number, vexa::TContactSystem* contacts) {
    if (!contacts) {
        return number;
    }
    vexa::Contact* contact = contacts->FindContactByNumber(number.c_str());
    return contact ? contact->GetFullName() : number;
}

std::wstring DisplayNameForNumber(const std::wstring& number, vexa::TContactSystem* contacts) {
    if (!contacts) {
        return number;
    }
    vexa::Contact* contact = contacts->FindContactByNumber(number.c_str());
    // The plain number has been tried already. For "123" the loop goes on with "+86123",
    // "12593123" and "12520123", and stops at the first contact found.
    for (std::size_t i = 0; !contact && i < kNumberPrefixes.size(); ++i) {
        const std::wstring prefixed = std::wstring(kNumberPrefixes[i]) + number;
        contact = contacts->FindContactByNumber(prefixed.c_str());
    }
    return contact ? contact->GetFullName() : number;
}

void StripNumberPrefix(std::wstring& number) {
    // One prefix is removed and no more: "+8612593123" becomes "12593123".
    if (vexa::text::StartsWithIgnoringCase(number, kNumberPrefixes[0])) {
        number.erase(0, kNumberPrefixes[0].size());
        return;
    }
    for (std::size_t i = 1; i < kNumberPrefixes.size(); ++i) {
        if (std::wstring_view(number).starts_with(kNumberPrefixes[i])) {
            number.erase(0, kNumberPrefixes[i].size());
            return;
        }
    }
}

void EscapeScriptText(std::wstring& text) {
    // The result goes into a second string, so the "&" of a reference just written is not escaped
    // again.
    std::wstring escaped;
    escaped.reserve(text.size());
    for (const wchar_t c : text) {
        switch (c) {
            case L'\r':
                break;
            case L'\n':
                escaped += L"  ";
                break;
            case L'"':
                escaped += L"&#34;";
                break;
            case L'&':
                escaped += L"&#38;";
                break;
            case L'\'':
                escaped += L"&#39;";
                break;
            case L'<':
                escaped += L"&#60;";
                break;
            case L'>':
                escaped += L"&#62;";
                break;
            case L'\\':
                escaped += L"&#92;";
                break;
            default:
                escaped += c;
        }
    }
    text = std::move(escaped);
}

char* ToNarrowText(const std::wstring& text) {
    // Two bytes for a character and one for the end: three characters get 7 bytes, of which at
    // most 6 are filled. calloc has zeroed the buffer, so the text is terminated even when it is
    // cut. Null when there is no memory.
    const std::size_t size = 2 * text.size() + 1;
    char* buffer = static_cast<char*>(std::calloc(size, 1));
    if (!buffer) {
        return nullptr;
    }
    const std::string ansi = vexa::text::WideToAnsi(text);
    std::memcpy(buffer, ansi.data(), std::min(ansi.size(), size - 1));
    return buffer;
}

bool ComparePinyinAscending(const std::wstring& a, const std::wstring& b) {
    const std::size_t shorter = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < shorter; ++i) {
        const CharClass ca = ClassOf(a[i]);
        const CharClass cb = ClassOf(b[i]);
        // A digit comes before anything else. Two digits are compared one by one and not as
        // numbers, so "10" sorts before "9".
        if (ca == CharClass::Digit || cb == CharClass::Digit) {
            if (ca != cb) {
                return ca == CharClass::Digit;
            }
            if (a[i] != b[i]) {
                return a[i] < b[i];
            }
            continue;
        }
        if (ca != cb) {
            return ca == CharClass::Letter;
        }
        const std::wstring ra = ReadingOf(a[i]);
        const std::wstring rb = ReadingOf(b[i]);
        // Characters with the same reading count as equal here, and the next position decides.
        if (ra != rb) {
            return ra < rb;
        }
    }
    // All shared positions were equal, so the shorter text comes first. Equal texts give false,
    // which std::sort and list sorts require of an order.
    return a.size() < b.size();
}

bool ComparePinyinDescending(const std::wstring& a, const std::wstring& b) {
    // Swapping the arguments, unlike negating the result, also gives false for equal texts.
    return ComparePinyinAscending(b, a);
}

bool IsDigitsAndPlusOnly(std::wstring_view text) {
    return text.find_first_not_of(L"0123456789+") == std::wstring_view::npos;
}

bool FitTextWithEllipsis(std::wstring& text, const std::wstring& suffix, int width) {
    const HFONT font = MessagePageFont();
    const auto measure = [font](std::wstring_view part) {
        return static_cast<int>(GetTextExtent(font, part).cx);
    };
    if (measure(text + suffix) <= width) {
        return true;
    }
    // The pixels left for the text itself. With a width of 100, a suffix of 20 and dots of 10, 70
    // remain; with characters of 12 pixels the sixth brings the text to 72 and ends the loop. If
    // the suffix and dots alone are too wide, the text becomes just "...".
    const int available = width - measure(suffix) - measure(L"...");
    std::wstring kept;
    if (available >= 0) {
        for (const wchar_t c : text) {
            kept += c;
            if (measure(kept) > available) {
                break;
            }
        }
    }
    text = kept + L"...";
    return false;
}
