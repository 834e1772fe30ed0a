// The call records of one phone number, as the call-record view lists them and the contact
// search groups its hits: the contact whose number it is (or none), the records newest first,
// the number text, the records of one class of calls and the last contact name shown.
#pragma once

#include <string>
#include <vector>

namespace vexa {
class CallRecord;
class Contact;
class TContactSystem;
}  // namespace vexa

// The classes of calls the call log shows; any other value selects no call at all.
namespace call_log_class {
inline constexpr int kAll = -3;
inline constexpr int kMissed = -4;
inline constexpr int kReceived = -5;
inline constexpr int kDialled = -6;
// The call type a class selects (0, which no call has, for an unknown class).
int CallTypeOf(int callClass);
}  // namespace call_log_class

class CRecordOfSpecialNumber {
  public:
    // The number of the first record; empty while the group holds none.
    std::wstring KeyNumber() const;
    std::wstring GetNumber() const { return KeyNumber(); }

    int CountOfType(int callType) const;
    int CountOfClass(int callClass) const;
    // The records of the class in record order (the records themselves for all calls).
    std::vector<vexa::CallRecord*>& RecordsOfClass(int callClass);
    vexa::CallRecord* FirstOfClass(int callClass) const;
    // The contact's full name (also kept as the group's name); empty without a contact.
    std::wstring GetContactName();
    // The name the phone stored in the first record.
    std::wstring GetRecordName() const;
    // Takes the session's first contact with exactly this number; unchanged without one.
    void FindContact(const std::wstring& number);
    // Drops a record from the records and from the class list.
    void RemoveRecord(vexa::CallRecord* record);

    vexa::Contact* m_pContact = nullptr;
    // Records of the session's call-record cache, not owned.
    std::vector<vexa::CallRecord*> m_records;
    std::wstring m_strNumber;
    std::vector<vexa::CallRecord*> m_filtered;
    std::wstring m_strName;
};

// Sets the group's contact to the first contact of all storages, in cache order, with a phone
// number exactly equal to `number`; leaves it unchanged when there is none or no contacts.
void FindContactOfGroupNumber(CRecordOfSpecialNumber& group, const std::wstring& number,
                              vexa::TContactSystem* contacts);

// True when a's date is later than b's.
bool IsCallRecordNewer(const vexa::CallRecord* a, const vexa::CallRecord* b);
