// The call records of one phone number, as the call-record view lists them and the contact
// search groups its hits: the contact whose number it is (or none), the records newest first
// and the number text.
#pragma once

#include <string>
#include <vector>

namespace vexa {
class CallRecord;
class Contact;
class TContactSystem;
}  // namespace vexa

class CRecordOfSpecialNumber {
  public:
    // The number of the first record; empty while the group holds none.
    std::wstring KeyNumber() const;

    vexa::Contact* m_pContact = nullptr;
    // Records of the session's call-record cache, not owned.
    std::vector<vexa::CallRecord*> m_records;
    std::wstring m_strNumber;
};

// Sets the group's contact to the first contact of all storages, in cache order, with a phone
// number exactly equal to `number`; leaves it unchanged when there is none or no contacts.
void FindContactOfGroupNumber(CRecordOfSpecialNumber& group, const std::wstring& number,
                              vexa::TContactSystem* contacts);

// True when a's date is later than b's.
bool IsCallRecordNewer(const vexa::CallRecord* a, const vexa::CallRecord* b);
