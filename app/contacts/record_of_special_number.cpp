#include "app/contacts/record_of_special_number.h"

#include "common/call_record.h"
#include "common/contact.h"
#include "common/contact_items.h"
#include "common/contact_system.h"

std::wstring CRecordOfSpecialNumber::KeyNumber() const {
    const wchar_t* number = m_records.empty() ? nullptr : m_records.front()->GetNumber();
    return number ? number : L"";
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
            if (text && number == text) {
                group.m_pContact = contact;
                return;
            }
        }
    }
}

bool IsCallRecordNewer(const vexa::CallRecord* a, const vexa::CallRecord* b) {
    return a->GetDateLong() > b->GetDateLong();
}
