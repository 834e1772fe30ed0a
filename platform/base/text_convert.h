// Every text conversion of the suite: UTF-8, wide text, the ANSI code page (GBK), GB18030
// and UTF-16 files. Nothing else in the tree converts by hand.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vexa::text {

// Invalid or truncated UTF-8 sequences become U+FFFD; never reads past the input.
std::wstring Utf8ToWide(std::string_view utf8);
// Code points outside Unicode or surrogates become U+FFFD.
std::string WideToUtf8(std::wstring_view wide);

// The ANSI code page is GBK (code page 936). A character GBK cannot hold becomes '?';
// a malformed GBK byte sequence becomes U+FFFD.
std::string WideToAnsi(std::wstring_view wide);
std::wstring AnsiToWide(std::string_view ansi);
// True when every character of the text has a GBK form.
bool IsAnsiRepresentable(std::wstring_view wide);

// GB18030, the superset of GBK that holds every Unicode character: for every character GBK
// holds the bytes are GBK's (but for the euro sign, A2 E3 in place of 80, which the decoder
// also reads), so files meant for GBK readers can be written without losing a character.
// A malformed byte sequence becomes U+FFFD.
std::string WideToGb18030(std::wstring_view wide);
std::wstring Gb18030ToWide(std::string_view bytes);

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values beyond
// U+10FFFF). A sequence cut off by the end of the bytes counts as well-formed when
// `allowCutEnd` is set, for a text whose rest has not been read yet.
bool IsWellFormedUtf8(std::string_view bytes, bool allowCutEnd = false);

// UTF-16LE bytes <-> wide text. Unpaired surrogates become U+FFFD; an odd last byte is dropped.
std::wstring Utf16LeToWide(std::string_view bytes);
std::string WideToUtf16Le(std::wstring_view wide);

// Reads a UTF-16LE text file with or without a byte-order mark (FF FE), which is not part
// of the returned text. Returns false when the file cannot be read.
bool ReadUtf16File(const std::string& path, std::wstring& text, bool* hadByteOrderMark = nullptr);
// Writes the text as UTF-16LE, with the byte-order mark when asked. Returns false on failure.
bool WriteUtf16File(const std::string& path, std::wstring_view text, bool withByteOrderMark);

}  // namespace vexa::text
