/*
 * Contacts are turned into flat synchronisation records and records are merged back into contacts.
 * Small tables pair each contact item type with a record field, and both directions walk the same
 * tables, so a new type needs only a new row. Towards the record, several items are squeezed into
 * single fields, with surplus phone numbers and all notes joined into one text by a separator.
 * Towards the contact, those texts are split at the same separators, and each item is added only
 * if a Holds function does not find it. Applying the same record twice is therefore meant to add
 * nothing the second time.
 */
#include "app/contacts/outlook/sync_record_mapping.h"

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "app/contacts/contact_name_typing.h"
#include "common/contact.h"
#include "common/contact_items.h"
#include "common/contact_system.h"
#include "korlib/text/contact_char_rules.h"
#include "outside/merrow/card_record.h"

namespace {

using F = TSyncPhoneBook;
using namespace vexa;

// Pairs a phone type with the index that TSyncPhoneBook::Text takes.
struct PhoneField {
    PhoneType type;
    int field;
};
// The order matters when a record is applied: a number that stands in both the mobile and the work
// field is added as phone_mobile, and the later row then finds it already held.
constexpr PhoneField kPhoneFields[] = {{phone_mobile, F::mobile},
                                       {phone_home, F::home_phone},
                                       {phone_work, F::work_phone},
                                       {phone_work_fax, F::work_fax},
                                       {phone_home_fax, F::home_fax}};
struct EmailField {
    EmailType type;
    int field;
};
// Here too the first row wins: an address given as both other and home is added as email_other.
constexpr EmailField kEmailFields[] = {
    {email_other, F::email_other}, {email_work, F::email_work}, {email_home, F::email_home}};
struct WebField {
    WebType type;
    int field;
};
constexpr WebField kWebFields[] = {{web_homepage, F::web_homepage}, {web_work, F::web_work}};
// The rows below are filled by position, so the order of these members must not change without
// them.
struct AddressFields {
    AddressType type;
    int street, city, state, country, postalCode;
};
constexpr AddressFields kAddressFields[] = {{address_home, F::home_street, F::home_city,
                                             F::home_state, F::home_country, F::home_postal_code},
                                            {address_work, F::work_street, F::work_city,
                                             F::work_state, F::work_country, F::work_postal_code}};

// The contact's getters answer null for a text never set.
std::wstring Str(const wchar_t* text) {
    return text != nullptr ? text : L"";
}

// Builds the list that ApplySyncRecord splits at the comma: 111 and then 222 give "111,222", with
// no comma at either end.
void AppendOther(TSyncPhoneBook& record, const std::wstring& number) {
    std::wstring& others = record.Text(F::other_phones);
    if (!others.empty()) {
        others += L",";
    }
    others += number;
}

// The first number of a type takes the type's field and later ones overflow: mobiles 111 and 222
// give mobile = 111 and other_phones = 222. Other, car and ISDN numbers go straight to the
// overflow list. A number of a type neither in the table nor among these three is left out of the
// record.
void PhonesToRecord(Contact& contact, TSyncPhoneBook& record) {
    for (int i = 0; i < contact.GetPhoneCount(); ++i) {
        const PhoneItem* phone = contact.GetPhone(i);
        const std::wstring number = Str(phone->GetNumber());
        if (number.empty()) {
            continue;
        }
        auto typed = std::find_if(std::begin(kPhoneFields), std::end(kPhoneFields),
                                  [&](const PhoneField& f) { return f.type == phone->GetType(); });
        if (typed != std::end(kPhoneFields) && record.Text(typed->field).empty()) {
            record.Text(typed->field) = number;
        } else if (typed != std::end(kPhoneFields) || phone->GetType() == phone_other ||
                   phone->GetType() == phone_car || phone->GetType() == phone_isdn) {
            AppendOther(record, number);
        }
    }
}

// Declared early because AddPhoneOnce uses it before its definition.
bool HoldsPhone(Contact& contact, const std::wstring& number);

// The number is reduced before it is compared and stored, and dropped if nothing is left of it. As
// each addition lands in the contact at once, a repeat later in the same record is caught as well.
void AddPhoneOnce(Contact* contact, PhoneType type, const std::wstring& text) {
    const std::wstring number = ReducePhoneNumber(text);
    if (!number.empty() && !HoldsPhone(*contact, number)) {
        contact->AddPhone(type, nullptr, number.c_str(), nullptr);
    }
}

// Both sides are compared by their NumberKey, not by their spelling. The type plays no part: a
// number held as work is not added again as mobile.
bool HoldsPhone(Contact& contact, const std::wstring& number) {
    const std::wstring key = merrow::NumberKey(number);
    for (int i = 0; i < contact.GetPhoneCount(); ++i) {
        if (merrow::NumberKey(Str(contact.GetPhone(i)->GetNumber())) == key) {
            return true;
        }
    }
    return false;
}

// Compares the exact text, so addresses that differ only in upper and lower case count as two. The
// type is not looked at.
bool HoldsEmail(Contact& contact, const std::wstring& email) {
    for (int i = 0; i < contact.GetEmailCount(); ++i) {
        if (email == Str(contact.GetEmail(i)->GetEmail())) {
            return true;
        }
    }
    return false;
}

bool HoldsWeb(Contact& contact, const std::wstring& url) {
    for (int i = 0; i < contact.GetWebCount(); ++i) {
        if (url == Str(contact.GetWeb(i)->GetUrl())) {
            return true;
        }
    }
    return false;
}

// All five parts must match, a null part counting as empty. An address that differs in one part is
// not amended; the record's address is added beside it.
bool HoldsAddress(Contact& contact, const TSyncPhoneBook& record, const AddressFields& f) {
    for (int i = 0; i < contact.GetAddressCount(); ++i) {
        const AddressItem* a = contact.GetAddress(i);
        if (record.Text(f.street) == Str(a->GetStreet()) &&
            record.Text(f.city) == Str(a->GetCity()) &&
            record.Text(f.state) == Str(a->GetState()) &&
            record.Text(f.country) == Str(a->GetCountry()) &&
            record.Text(f.postalCode) == Str(a->GetPostalCode())) {
            return true;
        }
    }
    return false;
}

bool HoldsRemark(Contact& contact, const std::wstring& note) {
    for (int i = 0; i < contact.GetRemarkCount(); ++i) {
        if (note == Str(contact.GetRemark(i))) {
            return true;
        }
    }
    return false;
}

// An empty value leaves the contact's text as it is, so a record cannot clear a nickname or a
// company.
void SetIfGiven(const std::wstring& value, bool (Contact::*set)(const wchar_t*), Contact* contact) {
    if (!value.empty()) {
        (contact->*set)(value.c_str());
    }
}

// The record's name: the card's parts where it has them, else its full name taken as the
// contact editor takes a typed name. No family name survives that the new name lacks.
void ApplyName(const TSyncPhoneBook& record, Contact* contact) {
    tagCONTACT_FORMATED_NAME name;
    // Starts from the contact's present name, so whatever is not assigned below stays as it was.
    contact->GetformatedName(&name);
    // All five parts are assigned, empty ones too: a record with only the given name Ann clears an
    // old family name.
    if (record.HasNameParts()) {
        name.familyName = record.nameParts[F::family];
        name.givenName = record.nameParts[F::given];
        name.middleName = record.nameParts[F::middle];
        name.prefix = record.nameParts[F::prefix];
        name.suffix = record.nameParts[F::suffix];
    } else {
        TakeTypedName(name, record.Text(F::full_name));
    }
    contact->SetformatedName(&name);
}

}  // namespace

// The record keeps the bare contact pointer, so the contact has to outlive every use of it.
TSyncPhoneBook* ContactToSyncRecord(Contact* contact) {
    auto* record = new TSyncPhoneBook();
    record->contact = contact;
    record->Text(F::full_name) = contact->GetFullName();
    tagCONTACT_FORMATED_NAME name;
    if (contact->GetformatedName(&name)) {
        record->nameParts[F::family] = name.familyName;
        record->nameParts[F::given] = name.givenName;
        record->nameParts[F::middle] = name.middleName;
        record->nameParts[F::prefix] = name.prefix;
        record->nameParts[F::suffix] = name.suffix;
    }
    record->Text(F::nickname) = Str(contact->GetNickname());
    std::wstring company, position, department;
    if (contact->GetOrganize(&company, &position, &department)) {
        record->Text(F::company) = company;
        record->Text(F::title) = position;
        record->Text(F::department) = department;
    }
    record->Text(F::birthday) = Str(contact->GetBirthday());
    PhonesToRecord(*contact, *record);
    // Unlike phones, a second e-mail of the same type has no overflow list: the last one that is
    // not empty fills the field. Web addresses below work the same way.
    for (int i = 0; i < contact->GetEmailCount(); ++i) {
        const EmailItem* email = contact->GetEmail(i);
        for (const EmailField& f : kEmailFields) {
            if (f.type == email->GetType() && !Str(email->GetEmail()).empty()) {
                record->Text(f.field) = Str(email->GetEmail());
            }
        }
    }
    for (int i = 0; i < contact->GetWebCount(); ++i) {
        const WebItem* web = contact->GetWeb(i);
        for (const WebField& f : kWebFields) {
            if (f.type == web->GetType() && !Str(web->GetUrl()).empty()) {
                record->Text(f.field) = Str(web->GetUrl());
            }
        }
    }
    for (int i = 0; i < contact->GetAddressCount(); ++i) {
        const AddressItem* a = contact->GetAddress(i);
        for (const AddressFields& f : kAddressFields) {
            // The five parts are copied together, empty ones included, so that two addresses of
            // one type never mix; the later one replaces the earlier as a whole.
            if (f.type == a->GetType()) {
                record->Text(f.street) = Str(a->GetStreet());
                record->Text(f.city) = Str(a->GetCity());
                record->Text(f.state) = Str(a->GetState());
                record->Text(f.country) = Str(a->GetCountry());
                record->Text(f.postalCode) = Str(a->GetPostalCode());
            }
        }
    }
    // Every note ends with the separator that ApplySyncRecord splits at: notes a and b become
    // "a\r\nb\r\n".
    for (int i = 0; i < contact->GetRemarkCount(); ++i) {
        record->Text(F::notes) += merrow::NoteText(Str(contact->GetRemark(i))) + L"\r\n";
    }
    return record;
}

// The contact must not be null. It is changed in memory through its own setters; nothing here
// saves it.
void ApplySyncRecord(const TSyncPhoneBook& record, Contact* contact) {
    if (!record.Text(F::full_name).empty() || record.HasNameParts()) {
        ApplyName(record, contact);
    }
    SetIfGiven(record.Text(F::nickname), &Contact::SetNickname, contact);
    SetIfGiven(record.Text(F::company), &Contact::SetOrgCompany, contact);
    SetIfGiven(record.Text(F::department), &Contact::SetOrgDepartment, contact);
    SetIfGiven(record.Text(F::title), &Contact::SetOrgPosition, contact);
    // Typed numbers go before the overflow list, so a number in both keeps its specific type.
    for (const PhoneField& f : kPhoneFields) {
        AddPhoneOnce(contact, f.type, record.Text(f.field));
    }
    for (const std::wstring& number : merrow::SplitField(record.Text(F::other_phones), L",")) {
        AddPhoneOnce(contact, phone_other, number);
    }
    for (const EmailField& f : kEmailFields) {
        const std::wstring& email = record.Text(f.field);
        if (!email.empty() && !HoldsEmail(*contact, email)) {
            contact->AddEmail(f.type, nullptr, email.c_str(), nullptr);
        }
    }
    for (const WebField& f : kWebFields) {
        const std::wstring& url = record.Text(f.field);
        if (!url.empty() && !HoldsWeb(*contact, url)) {
            contact->AddWeb(f.type, nullptr, url.c_str(), nullptr);
        }
    }
    for (const AddressFields& f : kAddressFields) {
        // One filled part is enough for an address to be added; with all five empty there is none.
        const bool any = !record.Text(f.street).empty() || !record.Text(f.city).empty() ||
                         !record.Text(f.state).empty() || !record.Text(f.country).empty() ||
                         !record.Text(f.postalCode).empty();
        if (any && !HoldsAddress(*contact, record, f)) {
            // AddAddress takes the postal code before the country, the reverse of the order in
            // AddressFields.
            contact->AddAddress(f.type, nullptr, record.Text(f.street).c_str(),
                                record.Text(f.city).c_str(), record.Text(f.state).c_str(),
                                record.Text(f.postalCode).c_str(), record.Text(f.country).c_str(),
                                nullptr);
        }
    }
    SetIfGiven(record.Text(F::birthday), &Contact::SetBirthday, contact);
    for (const std::wstring& note : merrow::SplitField(record.Text(F::notes), L"\r\n")) {
        if (!HoldsRemark(*contact, note)) {
            contact->AddRemark(note.c_str());
        }
    }
}

// Without a store the contact is a plain one made with new, which belongs to the caller. The
// result is filled but not saved.
Contact* SyncRecordToNewContact(TContactSystem* contacts, const TSyncPhoneBook& record) {
    Contact* contact = contacts != nullptr ? contacts->NewContact() : new Contact();
    if (contact != nullptr) {
        ApplySyncRecord(record, contact);
    }
    return contact;
}
