/*
 * Flattens the contacts of the current session into pairs of name and number and answers lookups
 * on them. The build walks from session to contact system to contacts to phones; a match on typed
 * text yields ids, and an id leads back to its name and number. An id is also the position in the
 * vector, so entries must not be removed or reordered. A second build without a free in between
 * appends the contacts again.
 */
#include "app/messages/recipient_candidates.h"

#include "common/contact.h"
#include "common/contact_items.h"
#include "common/contact_system.h"
#include "common/korlib.h"
#include "common/session.h"
#include "pinyin/KW.h"

RecipientCandidateList* g_recipientCandidates = nullptr;

namespace {

// The store selection of every contact.
constexpr unsigned kAllStores = 3;

}  // namespace

// A contact with three phones gives three candidates of the same name, one without phones gives
// none. A phone without a number still gives a candidate, with an empty number.
void AddContactsAsCandidates(RecipientCandidateList& list, vexa::TContactSystem& contacts) {
    const int count = contacts.GetContactCount(kAllStores);
    for (int i = 0; i < count; ++i) {
        vexa::Contact* contact = contacts.GetContact(kAllStores, i);
        if (!contact) {
            continue;
        }
        const std::wstring name = contact->GetFullName();
        for (int p = 0; p < contact->GetPhoneCount(); ++p) {
            const vexa::PhoneItem* phone = contact->GetPhone(p);
            const wchar_t* number = phone ? phone->GetNumber() : nullptr;
            AddRecipientCandidate(list, name, number ? number : L"");
        }
    }
}

void BuildRecipientCandidates() {
    if (!g_recipientCandidates) {
        g_recipientCandidates = new RecipientCandidateList;
    }
    vexa::IConnectionManager* bridge = korGetBridge();
    vexa::TSession* session = bridge ? bridge->GetSession() : nullptr;
    vexa::TContactSystem* contacts = session ? session->GetContactSystem() : nullptr;
    // Without a session the list exists but stays empty, so readers need not tell the two cases
    // apart.
    if (contacts) {
        AddContactsAsCandidates(*g_recipientCandidates, *contacts);
    }
}

bool AddRecipientCandidate(RecipientCandidateList& list, const std::wstring& name,
                           const std::wstring& number) {
    // Candidates are only ever appended, so the smallest free id is the count.
    const int id = static_cast<int>(list.candidates.size());
    if (id >= RecipientCandidateList::kMaxCandidates) {
        return false;
    }
    list.candidates.push_back(RecipientCandidate{id, name, number});
    return true;
}

void FreeRecipientCandidates() {
    delete g_recipientCandidates;
    g_recipientCandidates = nullptr;
}

// The number is compared from its first character: "138" does not find "+86138...". An empty query
// begins every number and so matches every candidate.
bool RecipientCandidateMatches(const RecipientCandidate& candidate, const std::wstring& query) {
    return LKW_MatchPinYinHead(candidate.name.c_str(), query.c_str(), LKW_MATCH_PREFIX) != 0 ||
           LKW_MatchPinYin(candidate.name.c_str(), query.c_str(), LKW_MATCH_PREFIX) != 0 ||
           candidate.number.starts_with(query);
}

int MatchRecipientCandidates(const std::wstring& query, const RecipientCandidateList* list,
                             std::vector<int>& ids) {
    // Cleared before the null check, so no earlier result survives a call without a list.
    ids.clear();
    if (!list) {
        return 0;
    }
    for (const RecipientCandidate& candidate : list->candidates) {
        if (RecipientCandidateMatches(candidate, query)) {
            ids.push_back(candidate.id);
        }
    }
    return static_cast<int>(ids.size());
}

bool FindRecipientCandidate(const RecipientCandidateList* list, int id, std::wstring& name,
                            std::wstring& number) {
    if (!list || id < 0 || id >= static_cast<int>(list->candidates.size())) {
        return false;
    }
    const RecipientCandidate& candidate = list->candidates[id];
    name = candidate.name;
    number = candidate.number;
    return true;
}
