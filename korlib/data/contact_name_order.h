// The order of every contact list: by the display name, character by character, comparing
// the pinyin readings of the characters, so that Chinese names sort by their sound and
// Latin names alphabetically without regard to case. Characters without a reading compare
// by the whole names; when one name runs out first it comes first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vexa {
class Contact;
}

// A name read once for sorting: the display name without leading white space and the
// reading of each of its characters.
class ContactNameKey {
  public:
    // Reads the readings through the pinyin library; `readings` caches them by character
    // for the keys of one sort.
    class ReadingCache;

    ContactNameKey(std::wstring name, ReadingCache& readings);

    // Negative when a comes first, positive when b does, 0 when the order is free.
    static int Compare(const ContactNameKey& a, const ContactNameKey& b);

  private:
    std::wstring_view Reading(std::size_t i) const;

    std::wstring name_;
    std::wstring readings_;            // the characters' readings, one after another
    std::vector<std::uint32_t> ends_;  // where the reading of character i ends
};

class ContactNameKey::ReadingCache {
  public:
    // The reading of one character as the pinyin library gives it; empty when the library
    // has no table loaded.
    const std::wstring& Of(wchar_t c);

  private:
    std::unordered_map<wchar_t, std::wstring> readings_;
};

// True when a comes before b in the contact order.
bool ContactNameLess(vexa::Contact& a, vexa::Contact& b);

// Sorts the list in the contact order, reading each name once.
void SortContactsByName(std::vector<vexa::Contact*>& contacts);
