/*
 * Converts contacts between sync records and vCard entries, and edits a card's text so that it
 * takes over a record's values. The tables at the top tie phone, e-mail, web, address and name
 * fields to vCard properties, types or parts. For a change in place, CardUpdate first reads the
 * card through CardToRecord, which yields both the present values and the entries they came from,
 * and then compares them with the target. A differing value goes to the line of its source entry,
 * or to a new line when there is none. A new card goes through RecordToCard, which fills an empty
 * card.
 */
#include "outside/merrow/card_record.h"

#include <algorithm>
#include <cwctype>
#include <utility>

#include "outside/brisk/brisk.h"
#include "outside/brisk/vcard_editor.h"

namespace merrow {

namespace {

using F = TSyncPhoneBook;

// One row of a reading table: an entry that carries the listed types belongs to this field.
// FieldOf takes the first row that fits, so a row with more types must stand before a row with a
// subset of them.
struct TypedField {
    int field;
    std::vector<const wchar_t*> types;  // all must be present
};

// In order of precedence: a fax before a plain home or work number.
const std::vector<TypedField> kPhoneFields = {
    {F::work_fax, {L"WORK", L"FAX"}}, {F::home_fax, {L"HOME", L"FAX"}}, {F::mobile, {L"CELL"}},
    {F::home_phone, {L"HOME"}},       {F::work_phone, {L"WORK"}},
};
// The last row asks for no type and so fits every entry; it has to stay last, or HOME and WORK
// addresses would end up in email_other.
const std::vector<TypedField> kEmailFields = {
    {F::email_home, {L"HOME"}}, {F::email_work, {L"WORK"}}, {F::email_other, {}}};
// A URL without WORK counts as the homepage, through the row without types.
const std::vector<TypedField> kWebFields = {{F::web_work, {L"WORK"}}, {F::web_homepage, {}}};

// How a value of a record is written into a card: the property and its types, in the order
// of a new card.
struct WrittenField {
    int field;
    const char* property;
    std::vector<std::wstring> types;
};
// The types of a row must lead FieldOf back to the same field when the card is read again. For
// example, HOME with VOICE fails the three fax and mobile rows and reads back as home_phone. If
// the two tables disagreed, a value just written would turn up under another field and differ
// again on the next run.
const std::vector<WrittenField> kWrittenFields = {
    {F::mobile, "TEL", {L"CELL"}},
    {F::home_phone, "TEL", {L"HOME", L"VOICE"}},
    {F::work_phone, "TEL", {L"WORK", L"VOICE"}},
    {F::work_fax, "TEL", {L"WORK", L"FAX"}},
    {F::home_fax, "TEL", {L"HOME", L"FAX"}},
    {F::email_home, "EMAIL", {L"HOME", L"INTERNET"}},
    {F::email_work, "EMAIL", {L"WORK", L"INTERNET"}},
    {F::email_other, "EMAIL", {L"INTERNET"}},
    {F::web_homepage, "URL", {}},
    {F::web_work, "URL", {L"WORK"}},
};
// VOICE alone fits no row of kPhoneFields, so a number written with it reads back into
// other_phones.
const std::vector<std::wstring> kOtherPhoneTypes = {L"VOICE"};

// The street stands first because the source entry of the whole address is filed under the first
// field of its list.
constexpr int kHomeAddress[] = {F::home_street, F::home_city, F::home_state, F::home_country,
                                F::home_postal_code};
constexpr int kWorkAddress[] = {F::work_street, F::work_city, F::work_state, F::work_country,
                                F::work_postal_code};
// Runs parallel to kHomeAddress and kWorkAddress: index p means the same part in all three, so
// their order may only be changed together.
constexpr int kAddressParts[] = {vcard_adr_street, vcard_adr_locality, vcard_adr_region,
                                 vcard_adr_country, vcard_adr_postal_code};
// Indexed by TSyncPhoneBook::NamePart, so the order must follow that enum.
constexpr int kNameParts[F::name_part_count] = {vcard_name_family, vcard_name_given,
                                                vcard_name_additional, vcard_name_prefix,
                                                vcard_name_suffix};

// Returns the field of the first row whose types are all on the entry, or 0 when none fits; 0 is
// free for this because text fields start at 2. An entry with CELL and HOME gives mobile, since
// that row comes before home_phone.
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

// Files each non-empty number under the field its types select. With two CELL entries the first
// becomes mobile and the second joins other_phones, so a number whose field is taken still reaches
// the record.
void ReadPhones(VCardContact& card, F& record, CardSources& sources) {
    for (int i = 0; i < card.GetCount(vcard_tel); ++i) {
        const VCardEntry& entry = *card.GetAt(vcard_tel, i);
        const std::wstring number = entry.GetValue();
        if (number.empty()) {
            continue;
        }
        const int field = FieldOf(entry, kPhoneFields);
        if (field != 0 && record.Text(field).empty()) {
            record.Text(field) = number;
            sources.fields[field] = &entry;
        } else {
            // No source is noted for these numbers, which is why CardUpdate can add to them but
            // has no line to rewrite.
            AppendJoined(record.Text(F::other_phones), number, L",");
        }
    }
}

// Unlike ReadPhones, this has no overflow field: a second HOME e-mail finds email_home taken and
// is left out of the record, without being tried as email_other. Having no source either, its line
// is not touched by CardUpdate.
void ReadTyped(VCardContact& card, VCardListKind kind, const std::vector<TypedField>& fields,
               F& record, CardSources& sources) {
    for (int i = 0; i < card.GetCount(kind); ++i) {
        const VCardEntry& entry = *card.GetAt(kind, i);
        const int field = FieldOf(entry, fields);
        if (field != 0 && record.Text(field).empty() && *entry.GetValue()) {
            record.Text(field) = entry.GetValue();
            sources.fields[field] = &entry;
        }
    }
}

// Takes the first address of each kind; one without WORK counts as home.
void ReadAddresses(VCardContact& card, F& record, CardSources& sources) {
    for (int i = 0; i < card.GetCount(vcard_address); ++i) {
        const VCardEntry& entry = *card.GetAt(vcard_address, i);
        const int* fields = entry.HasParam(L"WORK") ? kWorkAddress : kHomeAddress;
        // The test looks at the source and not at the text, because an address may have an empty
        // street and still hold other parts. Testing the text would let a later address overwrite
        // those.
        if (sources.fields[fields[0]] != nullptr) {
            continue;
        }
        for (int p = 0; p < 5; ++p) {
            record.Text(fields[p]) = entry.GetPart(kAddressParts[p]);
        }
        sources.fields[fields[0]] = &entry;
    }
}

// Prefers a non-empty formatted name and otherwise builds one from the structured name. Family
// "Smith" and given "Ann" give "Ann Smith", while 王 and 小明 give 王小明. With neither name on the card
// the result is empty.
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
    // Only the two characters that would meet at the join are looked at. With one part empty no
    // space is added, and the join below returns the other part alone.
    const bool latin =
        !family.empty() && !given.empty() && family.back() < 0x2E80 && given.front() < 0x2E80;
    return latin ? given + L" " + family : family + given;
}

// The structured name to write: the record's parts, else the full name as the given name.
std::vector<std::wstring> NamePartsToWrite(const F& record) {
    // Kept in NamePart order, so the caller still has to map each index through kNameParts when
    // setting parts on an entry.
    std::vector<std::wstring> parts(std::begin(record.nameParts), std::end(record.nameParts));
    if (!record.HasNameParts()) {
        parts[F::given] = record.Text(F::full_name);
    }
    return parts;
}

// Appends nothing for an empty value, so callers can pass each field of a record without testing
// it first.
void AddTyped(VCardContact& card, VCardListKind kind, const std::wstring& value,
              const std::vector<std::wstring>& types) {
    if (value.empty()) {
        return;
    }
    VCardEntry* entry = card.Append(kind);
    if (entry == nullptr) {
        return;
    }
    entry->SetValue(value.c_str());
    for (const std::wstring& type : types) {
        entry->AddParam(type.c_str(), 0);
    }
}

// Anything but TEL and EMAIL is taken as a URL, which holds for the three properties in
// kWrittenFields. A row with another property needs a case here. The string_view makes the
// comparison go by characters and not by pointer.
VCardListKind ListOf(const char* property) {
    const std::string_view name = property;
    return name == "TEL" ? vcard_tel : name == "EMAIL" ? vcard_email : vcard_url;
}

bool AnyAddress(const F& record, const int* fields) {
    return std::any_of(fields, fields + 5, [&](int f) { return !record.Text(f).empty(); });
}

// Builds the full ADR value in the order of the vcard_adr constants. The record has no field for
// the post office box and the extended address, so both are copied from the kept entry; otherwise
// rewriting the line would erase them.
std::vector<std::wstring> AddressPartsToWrite(const F& record, const int* fields,
                                              const VCardEntry* kept) {
    std::vector<std::wstring> parts(7);
    if (kept != nullptr) {
        parts[vcard_adr_pobox] = kept->GetPart(vcard_adr_pobox);
        parts[vcard_adr_extended] = kept->GetPart(vcard_adr_extended);
    }
    for (int p = 0; p < 5; ++p) {
        parts[kAddressParts[p]] = record.Text(fields[p]);
    }
    return parts;
}

void AddAddress(VCardContact& card, const F& record, const int* fields, const wchar_t* type) {
    // The address is tested before Append, so a record without one leaves no empty ADR entry on
    // the card.
    VCardEntry* entry = AnyAddress(record, fields) ? card.Append(vcard_address) : nullptr;
    if (entry == nullptr) {
        return;
    }
    entry->AddParam(type, 0);
    const std::vector<std::wstring> parts = AddressPartsToWrite(record, fields, nullptr);
    for (int p = 0; p < static_cast<int>(parts.size()); ++p) {
        if (!parts[p].empty()) {
            entry->SetPart(p, parts[p].c_str());
        }
    }
}

void SetSingle(VCardEntry* entry, const std::wstring& value) {
    if (entry != nullptr && !value.empty()) {
        entry->SetValue(value.c_str());
    }
}

// The keys must already be reduced by NumberKey, since only the number is reduced here. "+49 30 1"
// is found when the list holds "+49301".
bool HoldsKey(const std::vector<std::wstring>& keys, const std::wstring& number) {
    return std::find(keys.begin(), keys.end(), NumberKey(number)) != keys.end();
}

// Changes the card in the editor to read as the target.
class CardUpdate {
  public:
    // Reads the card once, before any edit. The sources are pointers to entries of the editor's
    // card, and both editor and target are held by reference, so they must outlive this object.
    CardUpdate(VCardEditor& editor, const F& target) : editor_(editor), target_(target) {
        CardToRecord(*editor.Card(), current_, &sources_);
    }

    // Each step compares the target with current_, which stays as it was read and does not take in
    // edits made by earlier steps.
    void Run() {
        UpdateName();
        UpdateSingle(F::nickname, "NICKNAME");
        UpdateSingle(F::title, "TITLE");
        UpdateSingle(F::birthday, "BDAY");
        UpdateOrganisation();
        for (const WrittenField& written : kWrittenFields) {
            UpdateTyped(written);
        }
        AddOtherPhones();
        UpdateAddress(kHomeAddress, L"HOME");
        UpdateAddress(kWorkAddress, L"WORK");
        AddNotes();
    }

  private:
    // A plain value: the line that gave it rewritten, or a new line.
    void SetOrAdd(const VCardEntry* source, const char* property,
                  const std::vector<std::wstring>& types, const std::wstring& value) {
        // An entry can be rewritten only if it covers a range of the source text; one with an
        // empty range is treated like a missing one and gets a new line.
        if (source != nullptr && source->SourceEnd() > source->SourceBegin()) {
            editor_.SetValue(*source, value);
        } else {
            editor_.AddValue(property, types, value);
        }
    }

    void SetOrAddParts(const VCardEntry* source, const char* property,
                       const std::vector<std::wstring>& types,
                       const std::vector<std::wstring>& parts) {
        if (source != nullptr && source->SourceEnd() > source->SourceBegin()) {
            editor_.SetParts(*source, parts);
        } else {
            editor_.AddParts(property, types, parts);
        }
    }

    // An empty text in the target is not a difference, so a value that only the card has does not
    // start a change by itself.
    bool Differs(int field) const {
        return !target_.Text(field).empty() && target_.Text(field) != current_.Text(field);
    }

    void UpdateName() {
        if (Differs(F::full_name)) {
            SetOrAdd(sources_.formattedName, "FN", {}, target_.Text(F::full_name));
        }
        const std::vector<std::wstring> parts = NamePartsToWrite(target_);
        const std::vector<std::wstring> now(std::begin(current_.nameParts),
                                            std::end(current_.nameParts));
        // Without this test a target that has only a full name would damage the structured name.
        // If the card holds family "Smith" and given "Ann" and the target says just "Ann Smith",
        // the full name is equal and N is kept. If the target says "Ann Jones", N is rewritten
        // with that as the given name.
        const bool partsGiven = target_.HasNameParts() || Differs(F::full_name);
        if (partsGiven && parts != now) {
            SetOrAddParts(sources_.name, "N", {}, parts);
        }
    }

    void UpdateSingle(int field, const char* property) {
        if (Differs(field)) {
            SetOrAdd(sources_.fields[field], property, {}, target_.Text(field));
        }
    }

    void UpdateOrganisation() {
        if (Differs(F::company) || Differs(F::department)) {
            // CardToRecord files the ORG entry under both fields, so looking it up under company
            // is enough even when only the department differs.
            SetOrAddParts(sources_.fields[F::company], "ORG", {},
                          {target_.Text(F::company), target_.Text(F::department)});
        }
    }

    void UpdateTyped(const WrittenField& written) {
        if (!Differs(written.field)) {
            return;
        }
        if (ListOf(written.property) == vcard_tel) {
            // A number already on the card elsewhere is not added again.
            if (sources_.fields[written.field] == nullptr &&
                HoldsKey(RecordNumberKeys(current_), target_.Text(written.field))) {
                return;
            }
        }
        SetOrAdd(sources_.fields[written.field], written.property, written.types,
                 target_.Text(written.field));
    }

    void AddOtherPhones() {
        // Starts from the numbers the card held when it was read, in single fields and
        // other_phones alike, so a number that merely moved between them is not added.
        std::vector<std::wstring> keys = RecordNumberKeys(current_);
        for (const std::wstring& number : SplitField(target_.Text(F::other_phones), L",")) {
            if (!HoldsKey(keys, number)) {
                editor_.AddValue("TEL", kOtherPhoneTypes, number);
                // Remembered at once, so that a number listed twice in the target, perhaps with
                // different spacing, is added a single time.
                keys.push_back(NumberKey(number));
            }
        }
    }

    void UpdateAddress(const int* fields, const wchar_t* type) {
        const bool differs = std::any_of(fields, fields + 5, [&](int f) { return Differs(f); });
        if (!differs) {
            return;
        }
        const VCardEntry* source = sources_.fields[fields[0]];
        // ADR is one line, so a difference in one part writes all of them; the source is passed
        // along for the two parts that the record cannot hold.
        SetOrAddParts(source, "ADR", {type}, AddressPartsToWrite(target_, fields, source));
    }

    void AddNotes() {
        const std::vector<std::wstring> held = SplitField(current_.Text(F::notes), L"\r\n");
        for (const std::wstring& note : SplitField(target_.Text(F::notes), L"\r\n")) {
            // Notes are compared as exact text. This works only if the target's notes have LF
            // inside them, as NoteText leaves them; a CR LF within a note would split it into two
            // pieces.
            if (std::find(held.begin(), held.end(), note) == held.end()) {
                editor_.AddValue("NOTE", {}, note);
            }
        }
    }

    VCardEditor& editor_;
    const F& target_;
    F current_;
    CardSources sources_;
};

}  // namespace

// Cuts at each separator and drops empty pieces, so "a,,b," gives "a" and "b". The separator must
// not be empty, because the search moves forward by its length.
std::vector<std::wstring> SplitField(const std::wstring& text, const std::wstring& separator) {
    std::vector<std::wstring> pieces;
    std::size_t start = 0;
    // After a trailing separator start equals the size, which substr still accepts; it gives an
    // empty piece that is dropped.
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

// Turns "+49 (30) 12-3" into "+4930123". Text without digits or "+" gives an empty key.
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
        // Empty keys are left out, because they would make any two values without digits look like
        // the same number.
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

std::wstring NoteText(std::wstring note) {
    // The search begins at the front each time, so CR CR LF also shrinks to a single LF. Pairs
    // must go before the lone CRs are replaced, or each CR LF would become two line ends.
    for (std::size_t at; (at = note.find(L"\r\n")) != std::wstring::npos;) {
        note.erase(at, 1);
    }
    std::replace(note.begin(), note.end(), L'\r', L'\n');
    return note;
}

// Expects a record with empty texts: phones, e-mails and web addresses fill only empty fields, and
// other numbers and notes are appended to what is there. The sources point into the card and are
// valid only as long as its entries are.
void CardToRecord(VCardContact& card, TSyncPhoneBook& record, CardSources* sources) {
    CardSources own;
    // With no sources asked for, a local set takes their place, since ReadAddresses and the other
    // readers use it in either case.
    CardSources& from = sources != nullptr ? *sources : own;
    record.Text(F::full_name) = FullNameOf(card);
    from.formattedName = card.Find(VCardContact::Single::formatted_name);
    if (const VCardEntry* name = card.Find(VCardContact::Single::name)) {
        from.name = name;
        for (int p = 0; p < F::name_part_count; ++p) {
            record.nameParts[p] = name->GetPart(kNameParts[p]);
        }
    }
    if (const VCardEntry* nickname = card.Find(VCardContact::Single::nickname)) {
        record.Text(F::nickname) = nickname->GetValue();
        from.fields[F::nickname] = nickname;
    }
    if (const VCardEntry* title = card.Find(VCardContact::Single::title)) {
        record.Text(F::title) = title->GetValue();
        from.fields[F::title] = title;
    }
    if (const VCardEntry* org = card.Find(VCardContact::Single::org)) {
        record.Text(F::company) = org->GetPart(vcard_org_name);
        record.Text(F::department) = org->GetPart(vcard_org_unit);
        from.fields[F::company] = from.fields[F::department] = org;
    }
    if (const VCardEntry* birthday = card.Find(VCardContact::Single::birthday)) {
        record.Text(F::birthday) = birthday->GetValue();
        from.fields[F::birthday] = birthday;
    }
    ReadPhones(card, record, from);
    ReadTyped(card, vcard_email, kEmailFields, record, from);
    ReadTyped(card, vcard_url, kWebFields, record, from);
    ReadAddresses(card, record, from);
    for (int i = 0; i < card.GetCount(vcard_note); ++i) {
        const std::wstring note = NoteText(card.GetAt(vcard_note, i)->GetValue());
        if (!note.empty()) {
            // The separator follows every note, the last one too; SplitField drops the empty piece
            // this leaves at the end.
            record.Text(F::notes) += note + L"\r\n";
        }
    }
}

void RecordToCard(const TSyncPhoneBook& record, VCardContact& card) {
    const std::wstring& fullName = record.Text(F::full_name);
    SetSingle(card.GetFormattedName(), fullName);
    if (VCardEntry* name = card.GetName(); name != nullptr) {
        const std::vector<std::wstring> parts = NamePartsToWrite(record);
        for (int p = 0; p < F::name_part_count; ++p) {
            if (!parts[p].empty()) {
                name->SetPart(kNameParts[p], parts[p].c_str());
            }
        }
    }
    if (!record.Text(F::nickname).empty()) {
        // Done only for a record that has a nickname, and before the entry is fetched.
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
    // The table is walked twice so that all numbers, including the other ones, come before e-mails
    // and web addresses on the card.
    for (const WrittenField& written : kWrittenFields) {
        if (ListOf(written.property) == vcard_tel) {
            AddTyped(card, vcard_tel, record.Text(written.field), written.types);
        }
    }
    for (const std::wstring& number : SplitField(record.Text(F::other_phones), L",")) {
        AddTyped(card, vcard_tel, number, kOtherPhoneTypes);
    }
    for (const WrittenField& written : kWrittenFields) {
        if (ListOf(written.property) != vcard_tel) {
            AddTyped(card, ListOf(written.property), record.Text(written.field), written.types);
        }
    }
    AddAddress(card, record, kHomeAddress, L"HOME");
    AddAddress(card, record, kWorkAddress, L"WORK");
    for (const std::wstring& note : SplitField(record.Text(F::notes), L"\r\n")) {
        AddTyped(card, vcard_note, note, {});
    }
}

// Returns an empty string when the list gives no new card.
std::string NewCardText(const TSyncPhoneBook& record) {
    VCardList list;
    std::string text;
    if (VCardContact* card = list.AppendNew()) {
        RecordToCard(record, *card);
        list.SaveText(text);
    }
    return text;
}

bool UpdateCardText(std::string_view text, const TSyncPhoneBook& target, std::string& updated) {
    VCardEditor editor;
    // On failure updated is left as the caller had it.
    if (!editor.Load(text)) {
        return false;
    }
    CardUpdate(editor, target).Run();
    // Without an edit the given text itself is handed back, so a caller can compare the two to see
    // whether the card needs writing.
    updated = editor.Changed() ? editor.Text() : std::string(text);
    return true;
}

}  // namespace merrow
