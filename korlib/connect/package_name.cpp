/*
 * Validates a dotted name in one pass, with segmentStart telling whether the next character must
 * open a segment.
 */
#include "korlib/connect/package_name.h"

namespace {

bool IsAsciiLetter(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

bool IsSegmentCharacter(wchar_t c) {
    return IsAsciiLetter(c) || (c >= L'0' && c <= L'9') || c == L'_';
}

}  // namespace

bool IsValidPackageName(std::wstring_view name) {
    int segments = 0;
    bool segmentStart = true;
    for (const wchar_t c : name) {
        if (c == L'.') {
            if (segmentStart) {
                return false;  // empty segment
            }
            segmentStart = true;
        } else if (segmentStart ? IsAsciiLetter(c) : IsSegmentCharacter(c)) {
            segments += segmentStart ? 1 : 0;
            segmentStart = false;
        } else {
            return false;
        }
    }
    // A trailing dot leaves segmentStart set, so "a.b." fails here, as does the empty name; "a"
    // fails for having one segment.
    return !segmentStart && segments >= 2;
}
