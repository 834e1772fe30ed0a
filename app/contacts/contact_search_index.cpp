/*
 * Turns every cached contact into an entry of name readings, numbers and two 64-bit character
 * sets, and tests typed texts against such entries. Build does the slow work once per load; a
 * query makes the same kind of set from its own text, so one AND can rule an entry out before the
 * reading match or the number search runs. Fits compares what Build noted at its end and so tells
 * whether the entries still belong to the given contact system.
 */
#include "app/contacts/contact_search_index.h"

#include <algorithm>

#include "common/contact.h"
#include "common/contact_items.h"
#include "common/contact_system.h"

// Characters may share a bit: codes 1 and 65 both set bit 1. The test can thus let a text through
// that lacks a character, but never turns away one that holds it; an empty text gives 0, which
// lies within every set.
std::uint64_t CharacterBits(std::wstring_view text) {
    std::uint64_t bits = 0;
    for (const wchar_t c : text) {
        bits |= std::uint64_t{1} << (static_cast<std::uint32_t>(c) % 64);
    }
    return bits;
}

namespace {

// The letters of the readings must be in the set too: a name in Chinese characters holds none of
// the letters typed for it and would be turned away before the matcher sees it.
std::uint64_t NameCharacters(const contact_search::NameReadings& name) {
    std::uint64_t bits = CharacterBits(name.name);
    for (const contact_search::ReadingPiece& piece : name.heads) {
        for (const std::wstring& reading : piece.readings) {
            bits |= CharacterBits(reading);
        }
    }
    for (const std::vector<std::wstring>& alternatives : name.readings) {
        for (const std::wstring& reading : alternatives) {
            bits |= CharacterBits(reading);
        }
    }
    return bits;
}

}  // namespace

ContactSearchQuery::ContactSearchQuery(const std::wstring& query)
    : query_(query), characters_(CharacterBits(query)), matcher_(query) {}

bool ContactSearchQuery::Matches(const ContactSearchEntry& entry) {
    if ((characters_ & ~entry.nameCharacters) == 0 && matcher_.Matches(entry.name)) {
        return true;
    }
    // The set covers all numbers together, so it only filters: with numbers 12 and 34 the query 13
    // passes it, and the search in each number then fails.
    return (characters_ & ~entry.numberCharacters) == 0 &&
           std::any_of(entry.numbers.begin(), entry.numbers.end(), [&](const std::wstring& number) {
               return number.find(query_) != std::wstring::npos;
           });
}

bool ContactSearchIndex::Build(vexa::TContactSystem* contacts, const std::function<bool()>& stop) {
    Clear();
    if (!contacts) {
        return true;
    }
    const int count = contacts->GetContactCount(vexa::contact_store_all);
    entries_.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
    for (int i = 0; i < count; ++i) {
        if (stop()) {
            // Drops the partial list; contacts_ is still null here, so Fits answers false until a
            // later Build completes.
            Clear();
            return false;
        }
        vexa::Contact* contact = contacts->GetContact(vexa::contact_store_all, i);
        if (!contact) {
            continue;
        }
        ContactSearchEntry entry;
        entry.contact = contact;
        entry.name = contact_search::NameReadings::Of(contact->GetFullName());
        for (int p = 0; p < contact->GetPhoneCount(); ++p) {
            const vexa::PhoneItem* phone = contact->GetPhone(p);
            const wchar_t* number = phone ? phone->GetNumber() : nullptr;
            // A missing number is kept as an empty text, so positions in numbers stay those of the
            // contact's phones.
            entry.numbers.emplace_back(number ? number : L"");
            entry.numberCharacters |= CharacterBits(entry.numbers.back());
        }
        entry.nameCharacters = NameCharacters(entry.name);
        entries_.push_back(std::move(entry));
    }
    contacts_ = contacts;
    builtCount_ = count;
    return true;
}

void ContactSearchIndex::Clear() {
    contacts_ = nullptr;
    builtCount_ = 0;
    entries_.clear();
}

bool ContactSearchIndex::Fits(vexa::TContactSystem* contacts) const {
    if (!contacts || contacts != contacts_) {
        return false;
    }
    // Only the count is compared: a contact edited in place leaves this true, and the caller has
    // to ask for a new Build itself.
    return contacts->GetContactCount(vexa::contact_store_all) == builtCount_;
}
