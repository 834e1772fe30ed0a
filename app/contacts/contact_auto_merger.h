// Same-name contacts of the phone memory and the automatic merge of two of them: one is
// merged into the other when, field kind by field kind (phones, e-mail, web, postal
// addresses, instant messaging, groups, birthday, remarks), the entries of one are contained
// in the other's as a multiset, compared exactly. The union takes the larger side of every
// kind, the first contact's names, organisation, nickname, favourite flag and ring, and the
// second contact's photo when both have one.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace vexa {
class Contact;
class TContactSystem;
}  // namespace vexa

// Phone-memory contacts with equal full names (trailing white space cut), in cache order;
// the contacts belong to the contact system's cache.
using SameNameGroup = std::vector<vexa::Contact*>;

// The groups of two or more, in the order their names first occur.
std::vector<SameNameGroup> FindSameNameGroups(vexa::TContactSystem& contacts);

// One comparable value of a field: a type code and seven texts.
struct MergeEntry {
    int type = 0;
    std::array<std::wstring, 7> texts;
    bool operator==(const MergeEntry&) const = default;
};

class ContactAutoMerger {
  public:
    // Fills `merged` (a new contact) with the union when one contact contains the other.
    explicit ContactAutoMerger(vexa::Contact& merged) : m_merged(merged) {}
    bool Merge(vexa::Contact& first, vexa::Contact& second);

    // Whether the shorter list (the second when both are as long) is contained in the longer
    // one as a multiset.
    static bool IsIncluded(std::vector<MergeEntry> first, std::vector<MergeEntry> second);

  private:
    vexa::Contact& m_merged;
};
