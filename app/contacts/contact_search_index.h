// What the contact search matches against: every contact of the session's cache, all
// storages in cache order, with its name's readings and its numbers taken once per load.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/contacts/name_readings.h"

namespace vexa {
class Contact;
class TContactSystem;
}  // namespace vexa

struct ContactSearchEntry {
    vexa::Contact* contact = nullptr;
    contact_search::NameReadings name;
    std::vector<std::wstring> numbers;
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
