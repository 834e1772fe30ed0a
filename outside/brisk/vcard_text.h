// The text forms of vCard values: escapes, structured values, quoted-printable, base64 and the
// character sets of old files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brisk {

// Bytes of a value in the named character set (empty: none named) as wide text. UTF-8 and the
// GB family are read as such; any other or no set: UTF-8 when the bytes are well-formed
// UTF-8, else GB18030 (the ANSI code page of the files of older phones).
std::wstring DecodeCharset(std::string_view bytes, std::string_view charset);

// The text itself, or its UTF-8 form (kept in `converted`) when it starts with a UTF-16
// byte-order mark.
std::string_view Utf8FormOf(std::string_view text, std::string& converted);

// Splits a value at the separators that no backslash escapes and unescapes each piece
// ("\\," "\\;" "\\\\" and, when `newlines` is set, "\\n" and "\\N").
std::vector<std::wstring> SplitValue(std::wstring_view value, wchar_t separator, bool newlines);
std::wstring UnescapeValue(std::wstring_view value, bool newlines);
// The value escaped for vCard 3.0 (backslash, comma, semicolon, line breaks as "\\n").
std::wstring EscapeValue(std::wstring_view value);

// The pieces between the separators that stand outside double quotes (parameter lists).
std::vector<std::string_view> SplitOutsideQuotes(std::string_view text, char separator);

// "=XX" sequences decoded; a malformed one is kept as it stands.
std::string DecodeQuotedPrintable(std::string_view text);
// Quoted-printable of vCard 2.1 for a value whose line has `room` octets left: every byte but
// printable ASCII (and "=") as "=XX", soft line breaks ("=" and the line end) before a line
// grows beyond 75 octets.
std::string EncodeQuotedPrintable(std::string_view bytes, std::size_t room,
                                  std::string_view lineEnd);

// Appends one property line folded as vCard 3.0 folds: continuation lines start with a space
// and no line, that space included, is longer than 75 octets; never inside a UTF-8 sequence.
void AppendFolded(std::string_view line, std::string& out, std::string_view lineEnd = "\r\n");

// Base64 decoded piece by piece, as the text arrives; whitespace is skipped.
class Base64Decoder {
  public:
    // Appends the bytes of the piece to `out`; false on a character outside base64 or data
    // after the padding.
    bool Feed(std::string_view piece, std::string& out);
    // False when the text stopped inside a group of four.
    bool Finish() const;

  private:
    unsigned bits_ = 0;
    int count_ = 0;
    int padding_ = 0;
};

std::string EncodeBase64(std::string_view bytes);

// Narrow texts (property names and parameters) with ASCII letters compared without regard
// to case.
bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
std::string UpperAscii(std::string_view text);

}  // namespace brisk
