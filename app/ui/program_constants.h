// Texts that several parts of the main program compare with or build texts from.
#pragma once

#include <array>
#include <string>
#include <string_view>

// Placed between values joined into one text.
inline constexpr std::wstring_view kJoinedValueSeparator = L"|";

// Tried in this order in front of a phone number that finds no contact as it stands.
inline constexpr std::array<std::wstring_view, 3> kDiallingPrefixes = {L"+86", L"12593", L"12520"};

// The pseudo-album that shows the results of a picture search.
inline constexpr std::wstring_view kSearchAlbumId = L"search_album";

// Looks the number up as it stands, then with each dialling prefix in front, and returns the
// first hit. Lookup takes the number to try and returns something that tests false on a miss
// (a pointer, an optional).
template <typename Lookup>
auto FindWithDiallingPrefixes(const std::wstring& number, Lookup&& lookup) {
    auto found = lookup(number);
    for (std::size_t i = 0; !found && i < kDiallingPrefixes.size(); ++i) {
        found = lookup(std::wstring(kDiallingPrefixes[i]) + number);
    }
    return found;
}
