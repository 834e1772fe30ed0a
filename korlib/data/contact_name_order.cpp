/*
 * Sorts contacts by display name through keys that are built first and then compared. A
 * ContactNameKey strips leading white space and strings together the pinyin reading of each
 * character, taken from a ReadingCache that calls the library once for each different character.
 * Compare walks two keys position by position; ContactNameLess and SortContactsByName both rest on
 * it, so a single test and a full sort agree. The cache is needed while keys are built, not while
 * they are compared.
 */
#include "korlib/data/contact_name_order.h"

#include <algorithm>
#include <cwctype>
#include <numeric>

#include "common/contact.h"
#include "pinyin/KW.h"

namespace {

// The buffer the reading of one character is written into.
constexpr int kReadingBufferSize = 100;
// The reading of a character that has none.
constexpr std::wstring_view kNoReading = L"?";

std::wstring WithoutLeadingWhiteSpace(std::wstring name) {
    const auto first = std::find_if(name.begin(), name.end(), [](wchar_t c) {
        return std::iswspace(static_cast<wint_t>(c)) == 0;
    });
    name.erase(name.begin(), first);
    return name;
}

int Sign(int value) {
    return (value > 0) - (value < 0);
}

}  // namespace

const std::wstring& ContactNameKey::ReadingCache::Of(wchar_t c) {
    const auto [found, added] = readings_.try_emplace(c);
    if (added) {
        // Zeroed, so that the reading is empty when the library writes nothing.
        wchar_t buffer[kReadingBufferSize] = {};
        const wchar_t text[2] = {c, L'\0'};
        LKW_GetStringPinYin(text, buffer, kReadingBufferSize);
        found->second = buffer;
    }
    return found->second;
}

ContactNameKey::ContactNameKey(std::wstring name, ReadingCache& readings)
    : name_(WithoutLeadingWhiteSpace(std::move(name))) {
    ends_.reserve(name_.size());
    for (const wchar_t c : name_) {
        readings_ += readings.Of(c);
        // Readings of 3 and 2 characters give ends 3 and 5, so Reading(1) takes 2 characters from
        // offset 3. An empty reading repeats the last end.
        ends_.push_back(static_cast<std::uint32_t>(readings_.size()));
    }
}

std::wstring_view ContactNameKey::Reading(std::size_t i) const {
    const std::uint32_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::wstring_view(readings_).substr(begin, ends_[i] - begin);
}

int ContactNameKey::Compare(const ContactNameKey& a, const ContactNameKey& b) {
    const std::size_t shorter = std::min(a.name_.size(), b.name_.size());
    for (std::size_t i = 0; i < shorter; ++i) {
        const std::wstring_view readingA = a.Reading(i);
        const std::wstring_view readingB = b.Reading(i);
        // Two characters without reading are told apart by the whole names.
        const int order = readingA == kNoReading && readingB == kNoReading
                              ? a.name_.compare(b.name_)
                              : readingA.compare(readingB);
        if (order != 0) {
            return Sign(order);
        }
    }
    // Reached when no shared position decided: the shorter name, counted in characters, goes
    // first. Names of equal length give 0 even when their characters differ but have the same
    // readings.
    return a.name_.size() < b.name_.size() ? -1 : a.name_.size() > b.name_.size() ? 1 : 0;
}

bool ContactNameLess(vexa::Contact& a, vexa::Contact& b) {
    ContactNameKey::ReadingCache readings;
    return ContactNameKey::Compare(ContactNameKey(a.GetFullName(), readings),
                                   ContactNameKey(b.GetFullName(), readings)) < 0;
}

void SortContactsByName(std::vector<vexa::Contact*>& contacts) {
    if (contacts.size() < 2) {
        return;
    }
    ContactNameKey::ReadingCache readings;
    std::vector<ContactNameKey> keys;
    keys.reserve(contacts.size());
    for (vexa::Contact* contact : contacts) {
        keys.emplace_back(contact->GetFullName(), readings);
    }
    std::vector<std::uint32_t> order(contacts.size());
    std::iota(order.begin(), order.end(), 0u);
    // Indices are sorted in place of the keys, whose strings would otherwise be moved about.
    // std::sort gives no fixed order to names that compare equal.
    std::sort(order.begin(), order.end(), [&keys](std::uint32_t a, std::uint32_t b) {
        return ContactNameKey::Compare(keys[a], keys[b]) < 0;
    });
    std::vector<vexa::Contact*> sorted;
    sorted.reserve(contacts.size());
    for (const std::uint32_t i : order) {
        sorted.push_back(contacts[i]);
    }
    contacts = std::move(sorted);
}
