// What the contact search matches against: every contact of the session's cache, all
// storages in cache order, with its name's readings and its numbers taken once per load.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/contacts/name_readings.h"

namespace vexa {
class Contact;
class TContactSystem;
}  // namespace vexa

// A set of characters in 64 bits, each character on bit (code % 64): a text can hold the
// query only when the query's set lies within the text's.
std::uint64_t CharacterBits(std::wstring_view text);

struct ContactSearchEntry {
    vexa::Contact* contact = nullptr;
    contact_search::NameReadings name;
    std::vector<std::wstring> numbers;
    // The characters of the name with its readings, and of the numbers.
    std::uint64_t nameCharacters = 0;
    std::uint64_t numberCharacters = 0;
};

// One typed text, tested against entries: the name through its readings, or some number
// holding it; an entry that lacks one of its characters is passed by without either test.
class ContactSearchQuery {
  public:
    explicit ContactSearchQuery(const std::wstring& query);
    bool Matches(const ContactSearchEntry& entry);

  private:
    std::wstring query_;
    std::uint64_t characters_ = 0;
    contact_search::QueryMatcher matcher_;
};

// A contact the search found: its entry in the index, and whether it is a favourite.
struct ContactSearchHit {
    std::uint32_t entry = 0;
    bool favorite = false;
};

class ContactSearchIndex {
  public:
    // Takes every cached contact; false, with the index left empty, when `stop` answered true
    // on the way.
    bool Build(vexa::TContactSystem* contacts, const std::function<bool()>& stop);
    void Clear();
    // Whether the index was built from this contact system and still has its number of
    // contacts.
    bool Fits(vexa::TContactSystem* contacts) const;

    const std::vector<ContactSearchEntry>& Entries() const { return entries_; }

  private:
    vexa::TContactSystem* contacts_ = nullptr;
    int builtCount_ = 0;
    std::vector<ContactSearchEntry> entries_;
};
