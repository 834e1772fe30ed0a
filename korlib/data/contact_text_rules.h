// The limits and forms that contact and group texts must keep, shared by every setter of
// the contact data classes, and the small text operations they share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "korlib/text/contact_char_rules.h"

// Most contact and group texts hold at most this many characters; rows read from the phone
// are cut to it.
inline constexpr std::size_t kMaxContactText = 200;
// A custom label of an e-mail or postal address.
inline constexpr std::size_t kMaxCustomLabel = 64;

// A null text counts as the empty text.
inline std::wstring_view TextOrEmpty(const wchar_t* text) {
    return text ? std::wstring_view(text) : std::wstring_view();
}

// Sets the last error and returns false, for the refusals of the setters.
bool RefuseWith(int lastError);

// Assigns only when the text differs (ordinal comparison), so that an unchanged field keeps
// its storage and the views handed out of it.
void AssignWhenDifferent(std::wstring& field, std::wstring_view text);

// The text cut to its first kMaxContactText characters.
std::wstring CutToContactLimit(std::wstring text);

// Exactly four digits, a hyphen, two digits, a hyphen, two digits.
bool IsBirthdayText(std::wstring_view text);

// Reads a decimal number the lenient way the phone's texts need: leading white space, an
// optional sign, digits, and whatever follows ignored. No digits, or a number beyond 64
// bits, give 0; a negative number gives the bits of its signed 64-bit form.
std::uint64_t ParseDecimal(std::wstring_view text);
