// libKW: pinyin readings of Chinese text, to sort names by their sound and to find them by
// typed pinyin or by first letters. The table of readings is linked into the library and
// loaded by LKW_Init; every other function answers 0 until then.
//
// Reading string of a text: one part per character, parts joined by "|". A character of
// U+0100 or above gives its readings without tone (several joined by "*", e.g. "chan*dan*shan")
// or "?" when it has none; a character below U+0100 gives itself, A to Z lower-cased.
// First-letter string: the same with every reading cut to its first letter ("c*d*s").
#pragma once

#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KW_API __attribute__((visibility("default")))

// How a query must match a combination (one reading chosen per character, joined).
enum { LKW_MATCH_EQUAL = 0, LKW_MATCH_PREFIX = 1, LKW_MATCH_CONTAINS = 2 };

// Loads the table. Returns 1 when it is loaded (also when it already was), 0 on failure.
KW_API int LKW_Init(void);
// Frees the table; does nothing when none is loaded. Must not overlap any other call.
KW_API void LKW_Deinit(void);

// Returns 0 when no table is loaded or the table has no entry for ch; otherwise writes the
// character's reading string into out (when out is not null and size is above 0) and returns 1.
// A reading string longer than out keeps its whole readings that fit.
KW_API int LKW_GetCharPinYin(wchar_t ch, wchar_t* out, int size);

// Writes the reading string of text into out, size counting the terminator, and returns 1;
// returns 0 only when no table is loaded. Leaves out untouched when text or out is null,
// size is below 1 or text is empty. A result longer than out keeps its whole parts that fit.
KW_API int LKW_GetStringPinYin(const wchar_t* text, wchar_t* out, int size);
// The same with the first-letter string.
KW_API int LKW_GetStringPinYinHead(const wchar_t* text, wchar_t* out, int size);

// 1 when some combination of the readings of text equals (LKW_MATCH_EQUAL), begins with
// (LKW_MATCH_PREFIX) or contains (LKW_MATCH_CONTAINS) the query, compared exactly; else 0.
// 0 when no table is loaded, text or query is null or type is none of the three.
KW_API int LKW_MatchPinYin(const wchar_t* text, const wchar_t* query, int type);
// The same over the first letters of the readings.
KW_API int LKW_MatchPinYinHead(const wchar_t* text, const wchar_t* query, int type);

#ifdef __cplusplus
}
#endif
