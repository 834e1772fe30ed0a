// The exported functions of libKW over the one table of the process.
#include <exception>
#include <memory>
#include <string_view>

#include "pinyin/KW.h"
#include "pinyin/pinyin_match.h"
#include "pinyin/pinyin_table.h"
#include "pinyin/reading_text.h"

namespace {

using vexa::pinyin::MatchType;
using vexa::pinyin::PartKind;
using vexa::pinyin::PinyinTree;

// Loaded and freed while no other call runs; only read otherwise, from any thread.
std::unique_ptr<PinyinTree> g_tree;

int GetString(const wchar_t* text, wchar_t* out, int size, PartKind kind) {
    // The table is asked for before the arguments, so even an empty text answers 0 without one.
    if (!g_tree) {
        return 0;
    }
    // size is tested while still signed: cast first, -5 would become a huge room, and 0 would wrap
    // when WriteReadingString takes 1 off for the terminator.
    if (text && out && size > 0 && *text) {
        vexa::pinyin::WriteReadingString(*g_tree, text, kind, out, static_cast<std::size_t>(size));
    }
    return 1;
}

int Match(const wchar_t* text, const wchar_t* query, int type, PartKind kind) {
    if (!g_tree || !text || !query) {
        return 0;
    }
    // Checked before the cast, which relies on LKW_MATCH_* and MatchType sharing the numbers 0, 1
    // and 2.
    if (type != LKW_MATCH_EQUAL && type != LKW_MATCH_PREFIX && type != LKW_MATCH_CONTAINS) {
        return 0;
    }
    // The matcher allocates its state lists and can throw std::bad_alloc, which must not leave
    // through the C interface; it becomes "no match".
    try {
        return vexa::pinyin::MatchCombinations(*g_tree, text, query, static_cast<MatchType>(type),
                                               kind)
                   ? 1
                   : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace

extern "C" {

KW_API int LKW_Init(void) {
    // Loading again would replace a tree that other threads may be reading.
    if (g_tree) {
        return 1;
    }
    try {
        // A failure comes in two forms, null for a table that is too short and an exception when
        // memory runs out; both end as 0.
        g_tree = vexa::pinyin::LoadPinyinTable(vexa::pinyin::EmbeddedPinyinTable());
    } catch (const std::exception&) {
        g_tree.reset();
    }
    return g_tree ? 1 : 0;
}

KW_API void LKW_Deinit(void) {
    g_tree.reset();
}

KW_API int LKW_GetCharPinYin(wchar_t ch, wchar_t* out, int size) {
    // A missing table and an unlisted character both give null. Characters below U+0100 get no
    // special treatment here, unlike in the string functions.
    const vexa::pinyin::PinyinNode* node = g_tree ? g_tree->Find(ch) : nullptr;
    if (!node) {
        return 0;
    }
    if (out && size > 0) {
        vexa::pinyin::WriteWholeReadings(node->readings, out, static_cast<std::size_t>(size));
    }
    return 1;
}

KW_API int LKW_GetStringPinYin(const wchar_t* text, wchar_t* out, int size) {
    return GetString(text, out, size, PartKind::Readings);
}

KW_API int LKW_GetStringPinYinHead(const wchar_t* text, wchar_t* out, int size) {
    return GetString(text, out, size, PartKind::FirstLetters);
}

KW_API int LKW_MatchPinYin(const wchar_t* text, const wchar_t* query, int type) {
    return Match(text, query, type, PartKind::Readings);
}

KW_API int LKW_MatchPinYinHead(const wchar_t* text, const wchar_t* query, int type) {
    return Match(text, query, type, PartKind::FirstLetters);
}

}  // extern "C"
