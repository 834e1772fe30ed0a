/*
 * Answers questions about one number's calls from a single list of borrowed pointers, m_records.
 * The class queries turn a class code into a call type through CallTypeOf and scan that list, so
 * its order decides which record counts as first. A contact is matched by exact number text,
 * reduced by SetContact to its id and a copy of its name, and looked up again in the cache by
 * FindCachedContact when the object itself is needed.
 */
#include "app/contacts/record_of_special_number.h"

#include <algorithm>

#include "common/call_record.h"
#include "common/connection_manager.h"
#include "common/contact.h"
#include "common/contact_items.h"
#include "common/contact_system.h"
#include "common/korlib.h"
#include "common/session.h"

int call_log_class::CallTypeOf(int callClass) {
    switch (callClass) {
        case kMissed:
            return vexa::CallRecord::call_missed;
        case kReceived:
            return vexa::CallRecord::call_incoming;
        case kDialled:
            return vexa::CallRecord::call_outgoing;
        default:
            return vexa::CallRecord::call_unknown;
    }
}

std::wstring CRecordOfSpecialNumber::KeyNumber() const {
    // The number can be null even when a record exists; both cases give an empty string, since a
    // std::wstring must not be built from null.
    const wchar_t* number = m_records.empty() ? nullptr : m_records.front()->GetNumber();
    return number ? number : L"";
}

int CRecordOfSpecialNumber::CountOfType(int callType) const {
    return static_cast<int>(std::count_if(m_records.begin(), m_records.end(), [callType](auto* r) {
        return r->GetType() == callType;
    }));
}

int CRecordOfSpecialNumber::CountOfClass(int callClass) const {
    if (callClass == call_log_class::kAll) {
        return static_cast<int>(m_records.size());
    }
    return CountOfType(call_log_class::CallTypeOf(callClass));
}

std::vector<vexa::CallRecord*>& CRecordOfSpecialNumber::RecordsOfClass(int callClass) {
    if (callClass == call_log_class::kAll) {
        return m_records;
    }
    const int type = call_log_class::CallTypeOf(callClass);
    // The result lives in m_filtered, so the next call for a class other than kAll overwrites what
    // an earlier returned reference shows. Copy it to keep it.
    m_filtered.clear();
    std::copy_if(m_records.begin(), m_records.end(), std::back_inserter(m_filtered),
                 [type](auto* r) { return r->GetType() == type; });
    return m_filtered;
}

vexa::CallRecord* CRecordOfSpecialNumber::FirstOfClass(int callClass) const {
    if (callClass == call_log_class::kAll) {
        return m_records.empty() ? nullptr : m_records.front();
    }
    const int type = call_log_class::CallTypeOf(callClass);
    // The first match is the latest call only while m_records stays newest first.
    const auto found = std::find_if(m_records.begin(), m_records.end(),
                                    [type](auto* r) { return r->GetType() == type; });
    return found == m_records.end() ? nullptr : *found;
}

void CRecordOfSpecialNumber::SetContact(vexa::Contact* contact) {
    // Id and name change together, and id 0 means no contact, so null resets both.
    m_contactId = contact ? contact->GetId() : 0;
    m_strName = contact ? contact->GetFullName() : std::wstring();
}

vexa::Contact* CRecordOfSpecialNumber::FindCachedContact(vexa::TContactSystem* contacts) const {
    if (!contacts || m_contactId == 0) {
        return nullptr;
    }
    const int count = contacts->GetContactCount(vexa::contact_store_all);
    for (int i = 0; i < count; ++i) {
        vexa::Contact* contact = contacts->GetContact(vexa::contact_store_all, i);
        if (contact && contact->GetId() == m_contactId) {
            return contact;
        }
    }
    return nullptr;
}

std::wstring CRecordOfSpecialNumber::GetRecordName() const {
    const wchar_t* name = m_records.empty() ? nullptr : m_records.front()->GetName();
    return name ? name : L"";
}

void CRecordOfSpecialNumber::FindContact(const std::wstring& number) {
    vexa::IConnectionManager* bridge = korGetBridge();
    vexa::TSession* session = bridge ? bridge->GetSession() : nullptr;
    FindContactOfGroupNumber(*this, number, session ? session->GetContactSystem() : nullptr);
}

void CRecordOfSpecialNumber::RemoveRecord(vexa::CallRecord* record) {
    // Both lists drop the pointer so that neither can reach the record afterwards; the record
    // itself is not deleted here.
    std::erase(m_records, record);
    std::erase(m_filtered, record);
}

void FindContactOfGroupNumber(CRecordOfSpecialNumber& group, const std::wstring& number,
                              vexa::TContactSystem* contacts) {
    if (!contacts) {
        return;
    }
    const int count = contacts->GetContactCount(vexa::contact_store_all);
    for (int i = 0; i < count; ++i) {
        vexa::Contact* contact = contacts->GetContact(vexa::contact_store_all, i);
        if (!contact) {
            continue;
        }
        for (int p = 0; p < contact->GetPhoneCount(); ++p) {
            const vexa::PhoneItem* phone = contact->GetPhone(p);
            const wchar_t* text = phone ? phone->GetNumber() : nullptr;
            // The whole text must match: 10086 and +8610086 count as different numbers.
            if (text && number == text) {
                group.SetContact(contact);
                return;
            }
        }
    }
}

bool IsCallRecordNewer(const vexa::CallRecord* a, const vexa::CallRecord* b) {
    // Strictly greater, so two equal dates give false both ways, as std::sort demands of an
    // ordering.
    return a->GetDateLong() > b->GetDateLong();
}
