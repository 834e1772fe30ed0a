/*
 * Finds phone contacts that share a name and tries to unite two of them. Each field kind is turned
 * into MergeEntry lists, IsIncluded decides whether one side covers the other, and the larger side
 * is then copied into m_merged. The first kind that fails ends the merge. Names, organisation,
 * nickname, favourite flag, ring and photo are carried over without being compared.
 */
#include "app/contacts/contact_auto_merger.h"

#include <algorithm>
#include <cwctype>
#include <functional>
#include <map>

#include "common/contact.h"
#include "common/contact_group.h"
#include "common/contact_items.h"
#include "common/contact_system.h"

namespace {

// Makes a missing text equal to an empty one in comparisons.
std::wstring Text(const wchar_t* text) {
    return text ? text : L"";
}

// Cuts the end only: "Ann " and "Ann" become the same name, " Ann" stays a different one.
std::wstring TrimmedRight(std::wstring text) {
    while (!text.empty() && std::iswspace(static_cast<wint_t>(text.back()))) {
        text.pop_back();
    }
    return text;
}

MergeEntry Entry(int type, std::wstring first, std::wstring second) {
    MergeEntry entry;
    entry.type = type;
    entry.texts[0] = std::move(first);
    entry.texts[1] = std::move(second);
    return entry;
}

// One field kind: its entries and the copy of its items into the union.
struct FieldKind {
    std::function<std::vector<MergeEntry>(vexa::Contact&)> entries;
    std::function<void(vexa::Contact& from, vexa::Contact& to)> copy;
};

std::vector<MergeEntry> PhoneEntries(vexa::Contact& c) {
    std::vector<MergeEntry> out;
    for (int i = 0; i < c.GetPhoneCount(); ++i) {
        const vexa::PhoneItem* item = c.GetPhone(i);
        // The label counts for type 0 alone. For other types two items with different labels
        // compare as equal, and the label of the copied side survives. E-mail and web entries
        // follow the same rule.
        out.push_back(Entry(item->GetType(), item->GetType() == 0 ? Text(item->GetLabel()) : L"",
                            Text(item->GetNumber())));
    }
    return out;
}

std::vector<MergeEntry> EmailEntries(vexa::Contact& c) {
    std::vector<MergeEntry> out;
    for (int i = 0; i < c.GetEmailCount(); ++i) {
        const vexa::EmailItem* item = c.GetEmail(i);
        out.push_back(Entry(item->GetType(), item->GetType() == 0 ? Text(item->GetLabel()) : L"",
                            Text(item->GetEmail())));
    }
    return out;
}

std::vector<MergeEntry> WebEntries(vexa::Contact& c) {
    std::vector<MergeEntry> out;
    for (int i = 0; i < c.GetWebCount(); ++i) {
        const vexa::WebItem* item = c.GetWeb(i);
        out.push_back(Entry(item->GetType(), item->GetType() == 0 ? Text(item->GetLabel()) : L"",
                            Text(item->GetUrl())));
    }
    return out;
}

std::vector<MergeEntry> AddressEntries(vexa::Contact& c) {
    std::vector<MergeEntry> out;
    for (int i = 0; i < c.GetAddressCount(); ++i) {
        const vexa::AddressItem* item = c.GetAddress(i);
        // The parts take slots 2 to 6, and slots 0 and 1 stay empty, so addresses are compared by
        // type and parts without their label.
        MergeEntry entry = Entry(item->GetType(), L"", L"");
        entry.texts[2] = Text(item->GetStreet());
        entry.texts[3] = Text(item->GetCity());
        entry.texts[4] = Text(item->GetState());
        entry.texts[5] = Text(item->GetPostalCode());
        entry.texts[6] = Text(item->GetCountry());
        out.push_back(std::move(entry));
    }
    return out;
}

std::vector<MergeEntry> ImEntries(vexa::Contact& c) {
    std::vector<MergeEntry> out;
    for (int i = 0; i < c.GetIMCount(); ++i) {
        const vexa::ImItem* item = c.GetIM(i);
        out.push_back(Entry(item->GetType(), L"", Text(item->GetNumber())));
    }
    return out;
}

std::vector<MergeEntry> GroupEntries(vexa::Contact& c) {
    std::vector<MergeEntry> out;
    for (int i = 0; i < c.GetGroupCount(); ++i) {
        // Groups are compared by name, while the copy assigns the group object itself.
        out.push_back(Entry(0, L"", Text(c.GetGroup(i)->GetName())));
    }
    return out;
}

std::vector<MergeEntry> RemarkEntries(vexa::Contact& c) {
    std::vector<MergeEntry> out;
    for (int i = 0; i < c.GetRemarkCount(); ++i) {
        out.push_back(Entry(0, L"", Text(c.GetRemark(i))));
    }
    return out;
}

// Built once, on first use. Remarks are not in the table: Merge handles them after the birthday.
const std::vector<FieldKind>& ListKinds() {
    static const std::vector<FieldKind> kinds{
        {PhoneEntries,
         [](vexa::Contact& from, vexa::Contact& to) {
             for (int i = 0; i < from.GetPhoneCount(); ++i) {
                 const vexa::PhoneItem* item = from.GetPhone(i);
                 to.AddPhone(item->GetType(), item->GetLabel(), item->GetNumber(), nullptr);
             }
         }},
        {EmailEntries,
         [](vexa::Contact& from, vexa::Contact& to) {
             for (int i = 0; i < from.GetEmailCount(); ++i) {
                 const vexa::EmailItem* item = from.GetEmail(i);
                 to.AddEmail(item->GetType(), item->GetLabel(), item->GetEmail(), nullptr);
             }
         }},
        {WebEntries,
         [](vexa::Contact& from, vexa::Contact& to) {
             for (int i = 0; i < from.GetWebCount(); ++i) {
                 const vexa::WebItem* item = from.GetWeb(i);
                 to.AddWeb(item->GetType(), item->GetLabel(), item->GetUrl(), nullptr);
             }
         }},
        {AddressEntries,
         [](vexa::Contact& from, vexa::Contact& to) {
             for (int i = 0; i < from.GetAddressCount(); ++i) {
                 const vexa::AddressItem* item = from.GetAddress(i);
                 to.AddAddress(item->GetType(), item->GetLabel(), item->GetStreet(),
                               item->GetCity(), item->GetState(), item->GetPostalCode(),
                               item->GetCountry(), nullptr);
             }
         }},
        {ImEntries,
         [](vexa::Contact& from, vexa::Contact& to) {
             for (int i = 0; i < from.GetIMCount(); ++i) {
                 const vexa::ImItem* item = from.GetIM(i);
                 to.AddIM(item->GetType(), item->GetNumber(), nullptr);
             }
         }},
        {GroupEntries,
         [](vexa::Contact& from, vexa::Contact& to) {
             for (int i = 0; i < from.GetGroupCount(); ++i) {
                 to.AssignToGroup(from.GetGroup(i));
             }
         }},
    };
    return kinds;
}

}  // namespace

// Contacts whose name is empty after trimming share one key, so two or more of them form a group
// as well.
std::vector<SameNameGroup> FindSameNameGroups(vexa::TContactSystem& contacts) {
    std::vector<SameNameGroup> groups;
    std::map<std::wstring, std::size_t> byName;
    const int count = contacts.GetContactCount(vexa::contact_store_phone);
    for (int i = 0; i < count; ++i) {
        vexa::Contact* contact = contacts.GetContact(vexa::contact_store_phone, i);
        // The value stored for a new name is the index its group is about to get. Names A, B, A
        // give A index 0 and B index 1, and the third contact joins group 0.
        const auto [at, added] =
            byName.emplace(TrimmedRight(contact->GetFullName()), groups.size());
        if (added) {
            groups.push_back({contact});
        } else {
            groups[at->second].push_back(contact);
        }
    }
    // Left until the loop is over, because removing a group earlier would shift the indices kept
    // in byName. In the example B is dropped and one group remains.
    std::erase_if(groups, [](const SameNameGroup& group) { return group.size() < 2; });
    return groups;
}

// Takes copies because matches are struck out of the shorter list, each entry of the longer one
// using up at most one. {A, A} against {A, B, C} leaves one A over and gives false; {A, B} against
// {A, A, B} gives true. An empty list is contained in any other.
bool ContactAutoMerger::IsIncluded(std::vector<MergeEntry> first, std::vector<MergeEntry> second) {
    // At equal length nothing can be left over on one side alone, so the test amounts to equality
    // regardless of order.
    std::vector<MergeEntry>& longer = second.size() > first.size() ? second : first;
    std::vector<MergeEntry>& shorter = second.size() > first.size() ? first : second;
    for (const MergeEntry& entry : longer) {
        if (shorter.empty()) {
            return true;
        }
        if (const auto found = std::find(shorter.begin(), shorter.end(), entry);
            found != shorter.end()) {
            shorter.erase(found);
        }
    }
    return shorter.empty();
}

// Containment may run in opposite directions for different kinds: phones {P1} and {P1, P2} take
// the second contact's, e-mails {E1} and {} the first's. Kinds are copied as they pass, so after
// false m_merged may already hold some of them.
bool ContactAutoMerger::Merge(vexa::Contact& first, vexa::Contact& second) {
    const std::vector<FieldKind>& kinds = ListKinds();
    const auto merge = [&](const FieldKind& kind) {
        const std::vector<MergeEntry> a = kind.entries(first);
        const std::vector<MergeEntry> b = kind.entries(second);
        if (!IsIncluded(a, b)) {
            return false;
        }
        // Picks the side by the same size test as IsIncluded, so what is copied is the list that
        // contains the other.
        kind.copy(b.size() > a.size() ? second : first, m_merged);
        return true;
    };
    for (const FieldKind& kind : kinds) {
        if (!merge(kind)) {
            return false;
        }
    }
    const std::wstring birthday = Text(first.GetBirthday());
    // Birthdays have to be equal, not merely contained: a date on one side and none on the other
    // stops the merge.
    if (birthday != Text(second.GetBirthday())) {
        return false;
    }
    if (!birthday.empty()) {
        m_merged.SetBirthday(birthday.c_str());
    }
    const FieldKind remarks{RemarkEntries, [](vexa::Contact& from, vexa::Contact& to) {
                                for (int i = 0; i < from.GetRemarkCount(); ++i) {
                                    to.AddRemark(from.GetRemark(i));
                                }
                            }};
    if (!merge(remarks)) {
        return false;
    }
    // From here on nothing can fail. These values come from the first contact, and differing ones
    // of the second are dropped without notice.
    vexa::tagCONTACT_FORMATED_NAME name;
    first.GetformatedName(&name);
    m_merged.SetformatedName(&name);
    std::wstring company, position, department;
    first.GetOrganize(&company, &position, &department);
    // Set when at least one of the three texts is present; the others then go along empty.
    if (!company.empty() || !position.empty() || !department.empty()) {
        m_merged.SetOrganize(company.c_str(), position.c_str(), department.c_str());
    }
    if (first.GetNickname()) {
        m_merged.SetNickname(first.GetNickname());
    }
    m_merged.SetFavorite(first.IsFavorite());
    if (first.GetRing() && *first.GetRing()) {
        m_merged.SetRing(first.GetRing());
    }
    // The second contact comes last, so its photo replaces one set from the first; a contact
    // without picture data changes nothing.
    for (vexa::Contact* source : {&first, &second}) {
        if (source->GetIcon() && source->GetIconSize() > 0) {
            m_merged.SetIcon(source->GetIcon(), source->GetIconSize());
        }
    }
    return true;
}
