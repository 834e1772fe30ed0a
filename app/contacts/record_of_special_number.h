// The call records of one phone number, as the call-record view lists them and the contact
// search groups its hits: the contact whose number it is (or none), the records newest first,
// the number text, the records of one class of calls and the contact's name. The contact is
// kept by its id and name, never as a pointer into the contact cache, which a reload frees;
// the detail pane finds it in the cache again when it shows it.
#pragma once

#include <cstdint>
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
    // The contact's full name as it was when the contact was found; empty without one.
    std::wstring GetContactName() const { return m_strName; }
    bool HasContact() const { return m_contactId != 0; }
    // Remembers the contact (its id and name); null forgets it.
    void SetContact(vexa::Contact* contact);
    // The contact in the cache of the contact system now, or null when the cache no longer
    // holds it (or there is none).
    vexa::Contact* FindCachedContact(vexa::TContactSystem* contacts) const;
    // The name the phone stored in the first record.
    std::wstring GetRecordName() const;
    // Takes the session's first contact with exactly this number; unchanged without one.
    void FindContact(const std::wstring& number);
    // Drops a record from the records and from the class list.
    void RemoveRecord(vexa::CallRecord* record);

    // The phone's id of the contact, 0 for none.
    std::uint64_t m_contactId = 0;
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
