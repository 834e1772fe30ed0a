/*
 * Turns a dotted version text into four numbers that compare from left to right, with
 * ParseUpdateVersion cutting out the pieces and PieceValue reading each one.
 */
#include "updater/vernix/update_version.h"

#include <cwctype>
#include <limits>

namespace vexa::vernix {
namespace {

std::uint32_t PieceValue(std::wstring_view piece) {
    std::size_t at = 0;
    while (at < piece.size() && std::iswspace(static_cast<wint_t>(piece[at]))) {
        ++at;
    }
    bool negative = false;
    if (at < piece.size() && (piece[at] == L'+' || piece[at] == L'-')) {
        negative = piece[at] == L'-';
        ++at;
    }
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    std::int64_t value = 0;
    for (; at < piece.size() && piece[at] >= L'0' && piece[at] <= L'9'; ++at) {
        // Capping at every digit keeps long numbers from overflowing; the one extra above kMax
        // leaves room for -2147483648.
        value = std::min<std::int64_t>(value * 10 + (piece[at] - L'0'), kMax + 1);
    }
    const std::int64_t signedValue = negative ? -value : std::min(value, kMax);
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(signedValue));
}

}  // namespace

UpdateVersion ParseUpdateVersion(std::wstring_view text) {
    UpdateVersion version{};
    std::size_t filled = 0;
    std::size_t start = 0;
    while (start <= text.size() && filled < version.size()) {
        // Without a further dot the piece runs to the end of the text, and start then passes the
        // size, ending the loop.
        const std::size_t dot = std::min(text.find(L'.', start), text.size());
        // An empty piece takes no slot, so in "1..3" the 3 lands in the second.
        if (dot > start) {
            version[filled++] = PieceValue(text.substr(start, dot - start));
        }
        start = dot + 1;
    }
    return version;
}

}  // namespace vexa::vernix
