#include "outside/merrow/card_record.h"

#include <cwctype>
#include <utility>

#include "outside/brisk/brisk.h"

namespace merrow {

namespace {

using F = TSyncPhoneBook;

struct TypedField {
    int field;
    std::vector<const wchar_t*> types;  // all must be present
};

// In order of precedence: a fax before a plain home or work number.
const std::vector<TypedField> kPhoneFields = {
    {F::work_fax, {L"WORK", L"FAX"}}, {F::home_fax, {L"HOME", L"FAX"}}, {F::mobile, {L"CELL"}},
    {F::home_phone, {L"HOME"}},       {F::work_phone, {L"WORK"}},
};
const std::vector<TypedField> kEmailFields = {
    {F::email_home, {L"HOME"}}, {F::email_work, {L"WORK"}}, {F::email_other, {}}};
const std::vector<TypedField> kWebFields = {{F::web_work, {L"WORK"}}, {F::web_homepage, {}}};

int FieldOf(const VCardEntry& entry, const std::vector<TypedField>& fields) {
    for (const TypedField& typed : fields) {
        bool all = true;
        for (const wchar_t* type : typed.types) {
            all = all && entry.HasParam(type);
        }
        if (all) {
            return typed.field;
        }
    }
    return 0;
}

void AppendJoined(std::wstring& field, const std::wstring& value, const wchar_t* separator) {
    if (!field.empty()) {
        field += separator;
    }
    field += value;
}

void ReadPhones(VCardContact& card, F& record) {
    for (int i = 0; i < card.GetCount(vcard_tel); ++i) {
        const std::wstring number = card.GetAt(vcard_tel, i)->GetValue();
        if (number.empty()) {
            continue;
        }
        const int field = FieldOf(*card.GetAt(vcard_tel, i), kPhoneFields);
        if (field != 0 && record.Text(field).empty()) {
            record.Text(field) = number;
        } else {
            AppendJoined(record.Text(F::other_phones), number, L",");
        }
    }
}

void ReadTyped(VCardContact& card, VCardListKind kind, const std::vector<TypedField>& fields,
               F& record) {
    for (int i = 0; i < card.GetCount(kind); ++i) {
        const VCardEntry& entry = *card.GetAt(kind, i);
        const int field = FieldOf(entry, fields);
        if (field != 0 && record.Text(field).empty() && *entry.GetValue()) {
            record.Text(field) = entry.GetValue();
        }
    }
}

constexpr int kHomeAddress[] = {F::home_street, F::home_city, F::home_state, F::home_country,
                                F::home_postal_code};
constexpr int kWorkAddress[] = {F::work_street, F::work_city, F::work_state, F::work_country,
                                F::work_postal_code};
constexpr int kAddressParts[] = {vcard_adr_street, vcard_adr_locality, vcard_adr_region,
                                 vcard_adr_country, vcard_adr_postal_code};

void ReadAddresses(VCardContact& card, F& record) {
    for (int i = 0; i < card.GetCount(vcard_address); ++i) {
        const VCardEntry& entry = *card.GetAt(vcard_address, i);
        const int* fields = entry.HasParam(L"WORK") ? kWorkAddress : kHomeAddress;
        bool empty = true;
        for (int p = 0; p < 5; ++p) {
            empty = empty && record.Text(fields[p]).empty();
        }
        if (!empty) {
            continue;
        }
        for (int p = 0; p < 5; ++p) {
            record.Text(fields[p]) = entry.GetPart(kAddressParts[p]);
        }
    }
}

std::wstring FullNameOf(VCardContact& card) {
    if (const VCardEntry* formatted = card.Find(VCardContact::Single::formatted_name);
        formatted != nullptr && *formatted->GetValue()) {
        return formatted->GetValue();
    }
    const VCardEntry* name = card.Find(VCardContact::Single::name);
    if (name == nullptr) {
        return {};
    }
    // Chinese names read family name first; a space between Latin parts only.
    std::wstring family = name->GetPart(vcard_name_family);
    std::wstring given = name->GetPart(vcard_name_given);
    const bool latin =
        !family.empty() && !given.empty() && family.back() < 0x2E80 && given.front() < 0x2E80;
    return latin ? given + L" " + family : family + given;
}

void AddTyped(VCardContact& card, VCardListKind kind, const std::wstring& value,
              std::initializer_list<const wchar_t*> types) {
    if (value.empty()) {
        return;
    }
    VCardEntry* entry = card.Append(kind);
    if (entry == nullptr) {
        return;
    }
    entry->SetValue(value.c_str());
    for (const wchar_t* type : types) {
        entry->AddParam(type, 0);
    }
}

void AddAddress(VCardContact& card, const F& record, const int* fields, const wchar_t* type) {
    bool any = false;
    for (int p = 0; p < 5; ++p) {
        any = any || !record.Text(fields[p]).empty();
    }
    VCardEntry* entry = any ? card.Append(vcard_address) : nullptr;
    if (entry == nullptr) {
        return;
    }
    entry->AddParam(type, 0);
    for (int p = 0; p < 5; ++p) {
        entry->SetPart(kAddressParts[p], record.Text(fields[p]).c_str());
    }
}

void SetSingle(VCardEntry* entry, const std::wstring& value) {
    if (entry != nullptr && !value.empty()) {
        entry->SetValue(value.c_str());
    }
}

}  // namespace

std::vector<std::wstring> SplitField(const std::wstring& text, const std::wstring& separator) {
    std::vector<std::wstring> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = text.find(separator, start);
        const std::wstring piece =
            text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (!piece.empty()) {
            pieces.push_back(piece);
        }
        if (end == std::wstring::npos) {
            break;
        }
        start = end + separator.size();
    }
    return pieces;
}

std::wstring NumberKey(const std::wstring& number) {
    std::wstring key;
    for (wchar_t c : number) {
        if ((c >= L'0' && c <= L'9') || c == L'+') {
            key += c;
        }
    }
    return key;
}

std::vector<std::wstring> RecordNumberKeys(const TSyncPhoneBook& record) {
    std::vector<std::wstring> keys;
    for (int field : {F::mobile, F::home_phone, F::work_phone, F::work_fax, F::home_fax}) {
        if (std::wstring key = NumberKey(record.Text(field)); !key.empty()) {
            keys.push_back(std::move(key));
        }
    }
    for (const std::wstring& number : SplitField(record.Text(F::other_phones), L",")) {
        if (std::wstring key = NumberKey(number); !key.empty()) {
            keys.push_back(std::move(key));
        }
    }
    return keys;
}

void CardToRecord(VCardContact& card, TSyncPhoneBook& record) {
    record.Text(F::full_name) = FullNameOf(card);
    if (const VCardEntry* nickname = card.Find(VCardContact::Single::nickname)) {
        record.Text(F::nickname) = nickname->GetValue();
    }
    if (const VCardEntry* title = card.Find(VCardContact::Single::title)) {
        record.Text(F::title) = title->GetValue();
    }
    if (const VCardEntry* org = card.Find(VCardContact::Single::org)) {
        record.Text(F::company) = org->GetPart(vcard_org_name);
        record.Text(F::department) = org->GetPart(vcard_org_unit);
    }
    if (const VCardEntry* birthday = card.Find(VCardContact::Single::birthday)) {
        record.Text(F::birthday) = birthday->GetValue();
    }
    ReadPhones(card, record);
    ReadTyped(card, vcard_email, kEmailFields, record);
    ReadTyped(card, vcard_url, kWebFields, record);
    ReadAddresses(card, record);
    for (int i = 0; i < card.GetCount(vcard_note); ++i) {
        for (const std::wstring& line : SplitField(card.GetAt(vcard_note, i)->GetValue(), L"\n")) {
            std::wstring note = line;
            if (!note.empty() && note.back() == L'\r') {
                note.pop_back();
            }
            if (!note.empty()) {
                record.Text(F::notes) += note + L"\r\n";
            }
        }
    }
}

void RecordToCard(const TSyncPhoneBook& record, VCardContact& card) {
    const std::wstring& fullName = record.Text(F::full_name);
    SetSingle(card.GetFormattedName(), fullName);
    if (VCardEntry* name = card.GetName(); name != nullptr && !fullName.empty()) {
        name->SetPart(vcard_name_given, fullName.c_str());
    }
    if (!record.Text(F::nickname).empty()) {
        card.EnableNickname(1);
        SetSingle(card.GetNickname(), record.Text(F::nickname));
    }
    SetSingle(card.GetTitle(), record.Text(F::title));
    if (!record.Text(F::company).empty() || !record.Text(F::department).empty()) {
        VCardEntry* org = card.GetOrganization();
        if (org != nullptr) {
            org->SetPart(vcard_org_name, record.Text(F::company).c_str());
            org->SetPart(vcard_org_unit, record.Text(F::department).c_str());
        }
    }
    SetSingle(card.GetBirthday(), record.Text(F::birthday));
    AddTyped(card, vcard_tel, record.Text(F::mobile), {L"CELL"});
    AddTyped(card, vcard_tel, record.Text(F::home_phone), {L"HOME", L"VOICE"});
    AddTyped(card, vcard_tel, record.Text(F::work_phone), {L"WORK", L"VOICE"});
    AddTyped(card, vcard_tel, record.Text(F::work_fax), {L"WORK", L"FAX"});
    AddTyped(card, vcard_tel, record.Text(F::home_fax), {L"HOME", L"FAX"});
    for (const std::wstring& number : SplitField(record.Text(F::other_phones), L",")) {
        AddTyped(card, vcard_tel, number, {L"VOICE"});
    }
    AddTyped(card, vcard_email, record.Text(F::email_home), {L"HOME", L"INTERNET"});
    AddTyped(card, vcard_email, record.Text(F::email_work), {L"WORK", L"INTERNET"});
    AddTyped(card, vcard_email, record.Text(F::email_other), {L"INTERNET"});
    AddTyped(card, vcard_url, record.Text(F::web_homepage), {});
    AddTyped(card, vcard_url, record.Text(F::web_work), {L"WORK"});
    AddAddress(card, record, kHomeAddress, L"HOME");
    AddAddress(card, record, kWorkAddress, L"WORK");
    for (const std::wstring& note : SplitField(record.Text(F::notes), L"\r\n")) {
        AddTyped(card, vcard_note, note, {});
    }
}

}  // namespace merrow
