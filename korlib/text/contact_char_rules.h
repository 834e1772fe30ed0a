// The character rules of contact texts: which characters a phone number, a digit string or a
// Latin text may hold, how long a name may be on a SIM card, and the clean-ups that make a
// text keep a rule. Digits, punctuation and white space follow the C library's wide-character
// classification; Latin letters are the ASCII letters only.
#pragma once

#include <string>
#include <string_view>

// The characters a phone number may hold.
inline constexpr std::wstring_view kPhoneNumberChars = L"0123456789+*,#pwPWnN";
// The longest name a SIM card takes: Latin text, and text with other characters.
inline constexpr std::size_t kSimNameLatinMax = 14;
inline constexpr std::size_t kSimNameOtherMax = 6;
// The longest number a SIM card takes.
inline constexpr std::size_t kSimNumberMax = 20;

// Every character one of 0-9 + * , # p w n P W N (an empty text passes).
bool IsPhoneNumberText(std::wstring_view text);
// Every character a digit 0-9 (an empty text passes).
bool IsDigitText(std::wstring_view text);
// Every character a digit, an ASCII letter, punctuation or white space (an empty text passes).
bool IsLatinText(std::wstring_view text);
// At most 14 characters for a Latin text, else at most 6.
bool FitsSimName(std::wstring_view text);

// The last characters dropped until the text fits a SIM name; the text is judged again after
// every cut, so a mixed text counts as Latin once the cut has left only Latin characters.
std::wstring CutToSimName(std::wstring_view text);
// The first 20 characters.
std::wstring CutToSimNumber(std::wstring_view text);

bool ContainsAnyOf(std::wstring_view text, std::wstring_view set);
std::wstring RemoveAnyOf(std::wstring_view text, std::wstring_view set);
// The text without the characters that IsLatinText refuses.
std::wstring KeepLatinText(std::wstring_view text);
std::wstring KeepDigits(std::wstring_view text);
std::wstring KeepPhoneNumberChars(std::wstring_view text);

// A number as other programs and people write it ("(010) 1234 5678", "555.010.0100",
// "+1 (555) 010-0199") reduced to what a phone number may hold: white space (no-break spaces
// included) and the separators - . ( ) / [ ] are dropped. Empty when what is left still holds
// another character (a letter, a word): such a value cannot be stored as a number and is not
// guessed at.
std::wstring ReducePhoneNumber(std::wstring_view text);
