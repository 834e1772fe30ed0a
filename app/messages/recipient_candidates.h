// The recipients proposed while the user types into a recipient field: one candidate per phone
// number of every contact of the phone, in the contacts' order, with ids 0 to 4095 (more are
// dropped), and the rule that matches a typed query against them. The list is process-wide:
// the SMS edit dialog builds it when it opens and frees it when it goes; the recipient field
// and its completion pop-up read it on the user-interface thread.
#pragma once

#include <string>
#include <vector>

namespace vexa {
class TContactSystem;
}  // namespace vexa

struct RecipientCandidate {
    int id = 0;
    std::wstring name;
    std::wstring number;
};

struct RecipientCandidateList {
    static constexpr int kMaxCandidates = 4096;
    std::vector<RecipientCandidate> candidates;  // in the order they were added
};

// The process-wide list; null while no recipient field is open.
extern RecipientCandidateList* g_recipientCandidates;

// Makes the list when there is none, then appends one candidate per phone number of every
// contact of the current session (none without a session).
void BuildRecipientCandidates();
// The same from a given contact system (store selection "all").
void AddContactsAsCandidates(RecipientCandidateList& list, vexa::TContactSystem& contacts);
// Appends a candidate under the smallest free id; false (and nothing added) when all 4096 ids
// are taken.
bool AddRecipientCandidate(RecipientCandidateList& list, const std::wstring& name,
                           const std::wstring& number);
// Deletes the process-wide list and sets it to null.
void FreeRecipientCandidates();

// Whether the candidate matches the typed query: the query begins a combination of the name's
// pinyin initials or of its full pinyin readings, or begins the number (compared exactly).
bool RecipientCandidateMatches(const RecipientCandidate& candidate, const std::wstring& query);
// The ids of the matching candidates, in list order; their number. A null list matches none.
int MatchRecipientCandidates(const std::wstring& query, const RecipientCandidateList* list,
                             std::vector<int>& ids);
// The name and number of the candidate with that id; false when there is none.
bool FindRecipientCandidate(const RecipientCandidateList* list, int id, std::wstring& name,
                            std::wstring& number);
