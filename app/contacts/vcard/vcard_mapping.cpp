/*
 * Converts between the phone's contact and a vCard contact, in both directions. ContactToVCard
 * runs the Write functions one after another and stops at the first entry the card cannot give.
 * VCardToContact hands the opposite way to one VCardReading, which fills the contact inside an
 * import item and gathers group names and refused values beside it. The Add...Types functions and
 * the ...TypeOf functions are the two halves of one type mapping, so a change to one usually needs
 * the other.
 */
#include "app/contacts/vcard/vcard_mapping.h"

#include <cwchar>
#include <string>
#include <utility>

#include "app/contacts/csv/contact_import_values.h"
#include "common/contact.h"
#include "common/contact_group.h"
#include "common/contact_system.h"
#include "outside/brisk/brisk.h"
#include "platform/base/text_compare.h"

namespace {

// Turns null into empty text for calls that are to be given a string.
const wchar_t* OrEmpty(const wchar_t* text) {
    return text ? text : L"";
}

// Null and empty text count as the same "no value" in both directions.
bool IsEmpty(const wchar_t* text) {
    return !text || !*text;
}

// ---- writing ----

// The type functions below add a type's parameters to the entry (none when it is null, to
// ask only) and answer whether entries of that type are written.
void AddTypes(VCardEntry* entry, std::initializer_list<const wchar_t*> types) {
    // With a null entry the loop does nothing, which is what lets WriteItems and WriteAddresses
    // ask about a type before they write it.
    for (const wchar_t* type : types) {
        if (entry) {
            entry->AddParam(type, 0);
        }
    }
}

// A fax number takes two parameters, for example WORK and FAX for phone_work_fax, and PhoneTypeOf
// needs both to tell it from a plain work number.
bool AddPhoneTypes(VCardEntry* entry, int type) {
    switch (type) {
        case vexa::phone_mobile:
            AddTypes(entry, {L"CELL"});
            return true;
        case vexa::phone_home:
            AddTypes(entry, {L"HOME"});
            return true;
        case vexa::phone_work:
            AddTypes(entry, {L"WORK"});
            return true;
        case vexa::phone_work_fax:
            AddTypes(entry, {L"WORK", L"FAX"});
            return true;
        case vexa::phone_home_fax:
            AddTypes(entry, {L"HOME", L"FAX"});
            return true;
        case vexa::phone_car:
            AddTypes(entry, {L"CAR"});
            return true;
        case vexa::phone_isdn:
            AddTypes(entry, {L"ISDN"});
            return true;
        // True without parameters: the number itself is still written, just with no type beside
        // it.
        case vexa::phone_custom:  // a custom label is not written
        case vexa::phone_other:
            return true;
        // An unlisted type makes WriteItems leave that one entry without a value; the export goes
        // on.
        default:
            return false;
    }
}

// Custom and other addresses are written without a parameter. EmailTypeOf gives email_other for an
// entry that has neither a known parameter nor a non-standard type.
bool AddEmailTypes(VCardEntry* entry, int type) {
    switch (type) {
        case vexa::email_home:
            AddTypes(entry, {L"HOME"});
            return true;
        case vexa::email_work:
            AddTypes(entry, {L"WORK"});
            return true;
        case vexa::email_custom:
        case vexa::email_other:
            return true;
        default:
            return false;
    }
}

// HOME stands for the homepage here, and WebTypeOf turns it back into web_homepage.
bool AddWebTypes(VCardEntry* entry, int type) {
    switch (type) {
        case vexa::web_homepage:
            AddTypes(entry, {L"HOME"});
            return true;
        case vexa::web_blog:
            AddTypes(entry, {L"BLOG"});
            return true;
        case vexa::web_work:
            AddTypes(entry, {L"WORK"});
            return true;
        case vexa::web_custom:
        case vexa::web_other:
            return true;
        default:
            return false;
    }
}

bool AddAddressTypes(VCardEntry* entry, int type) {
    switch (type) {
        case vexa::address_home:
            AddTypes(entry, {L"HOME"});
            return true;
        case vexa::address_work:
            AddTypes(entry, {L"WORK"});
            return true;
        case vexa::address_custom:
        case vexa::address_other:
            return true;
        default:
            return false;
    }
}

// The list of each instant-messaging protocol that is written.
bool ImListOf(int protocol, VCardListKind& list) {
    // The position is the protocol number, so protocol 3 gives vcard_im_skype. A new order would
    // put accounts into the wrong lists. ReadIms pairs lists and protocols by name and does not
    // depend on this order.
    static constexpr VCardListKind kLists[] = {vcard_im_aim,   vcard_im_msn,   vcard_im_yahoo,
                                               vcard_im_skype, vcard_im_qq,    vcard_im_google_talk,
                                               vcard_im_icq,   vcard_im_jabber};
    // Keeps the index inside the eight lists; the bound has to grow with the table. For another
    // number `list` stays unset, so the caller may use it only after true.
    if (protocol < 0 || protocol > 7) {
        return false;
    }
    list = kLists[protocol];
    return true;
}

// Works from one filled name structure. False means that the card gave no entry, and
// ContactToVCard then writes nothing more.
bool WriteNames(vexa::Contact* contact, VCardContact* card) {
    vexa::tagCONTACT_FORMATED_NAME name;
    contact->GetformatedName(&name);
    VCardEntry* entry = card->GetName();
    if (!entry) {
        return false;
    }
    // The five parts are set even when they are empty, unlike the company and department below,
    // which are left out.
    entry->SetPart(vcard_name_family, name.familyName.c_str());
    entry->SetPart(vcard_name_given, name.givenName.c_str());
    entry->SetPart(vcard_name_additional, name.middleName.c_str());
    entry->SetPart(vcard_name_prefix, name.prefix.c_str());
    entry->SetPart(vcard_name_suffix, name.suffix.c_str());
    VCardEntry* given = card->GetPhoneticGivenName();
    if (!given) {
        return false;
    }
    given->SetValue(name.phoneticGivenName.c_str());
    VCardEntry* family = card->GetPhoneticFamilyName();
    if (!family) {
        return false;
    }
    family->SetValue(name.phoneticFamilyName.c_str());

    if (!IsEmpty(contact->GetNickname())) {
        // The nickname is enabled before its entry is asked for, and only when the contact has
        // one.
        card->EnableNickname(1);
        VCardEntry* nickname = card->GetNickname();
        if (!nickname) {
            return false;
        }
        nickname->SetValue(contact->GetNickname());
    }
    return true;
}

bool WriteOrganisation(vexa::Contact* contact, VCardContact* card) {
    std::wstring company, position, department;
    contact->GetOrganize(&company, &position, &department);
    // The organisation entry is asked for only when there is something to put in it. A contact
    // with just a position gets a title and no organisation.
    if (!company.empty() || !department.empty()) {
        VCardEntry* org = card->GetOrganization();
        if (!org) {
            return false;
        }
        if (!company.empty()) {
            org->SetPart(vcard_org_name, company.c_str());
        }
        if (!department.empty()) {
            org->SetPart(vcard_org_unit, department.c_str());
        }
    }
    if (!position.empty()) {
        VCardEntry* title = card->GetTitle();
        if (!title) {
            return false;
        }
        title->SetValue(position.c_str());
    }
    return true;
}

// Appends one entry per item; the value and types are set only for a non-empty value of a
// type that is written. False when an append fails.
template <typename Item, typename Value, typename Types>
bool WriteItems(VCardContact* card, VCardListKind list, int count, Item item, Value value,
                Types addTypes) {
    for (int i = 0; i < count; ++i) {
        // The entry is appended before the value is looked at, so the card gets as many entries as
        // the contact has items. Of three phones with an empty second one, the second entry stays
        // without value and types.
        VCardEntry* entry = card->Append(list);
        if (!entry) {
            return false;
        }
        const wchar_t* text = value(item(i));
        // The first call has no entry and only asks whether the type is written; the second, after
        // the value is set, adds the parameters. Asking first keeps a value of an unlisted type
        // out of the card.
        if (!IsEmpty(text) && addTypes(nullptr, item(i)->GetType())) {
            entry->SetValue(text);
            addTypes(entry, item(i)->GetType());
        }
    }
    return true;
}

bool WriteAddresses(vexa::Contact* contact, VCardContact* card) {
    for (int i = 0; i < contact->GetAddressCount(); ++i) {
        VCardEntry* entry = card->Append(vcard_address);
        if (!entry) {
            return false;
        }
        const vexa::AddressItem* address = contact->GetAddress(i);
        // One filled field is enough: an address with only a city is written, with empty text for
        // the other four parts.
        const bool filled = !IsEmpty(address->GetStreet()) || !IsEmpty(address->GetCity()) ||
                            !IsEmpty(address->GetState()) || !IsEmpty(address->GetPostalCode()) ||
                            !IsEmpty(address->GetCountry());
        // The entry is already appended at this point, so a skipped address leaves one without
        // parts. ReadAddresses ignores an entry whose fields are all empty.
        if (!filled || !AddAddressTypes(nullptr, address->GetType())) {
            continue;
        }
        // The street goes out as a single part. The extended part is not written, though
        // ReadAddresses joins it to the street when a card has one.
        entry->SetPart(vcard_adr_street, OrEmpty(address->GetStreet()));
        entry->SetPart(vcard_adr_locality, OrEmpty(address->GetCity()));
        entry->SetPart(vcard_adr_region, OrEmpty(address->GetState()));
        entry->SetPart(vcard_adr_postal_code, OrEmpty(address->GetPostalCode()));
        entry->SetPart(vcard_adr_country, OrEmpty(address->GetCountry()));
        AddAddressTypes(entry, address->GetType());
    }
    return true;
}

bool WriteIms(vexa::Contact* contact, VCardContact* card) {
    for (int i = 0; i < contact->GetIMCount(); ++i) {
        const vexa::ImItem* im = contact->GetIM(i);
        VCardListKind list;
        // The protocol picks the list, so it must be known before the append. An account of an
        // unlisted protocol therefore leaves no entry at all, unlike a phone of an unlisted type.
        if (!ImListOf(im->GetType(), list)) {
            continue;
        }
        VCardEntry* entry = card->Append(list);
        if (!entry) {
            return false;
        }
        entry->SetValue(im->GetNumber());
    }
    return true;
}

bool WriteRest(vexa::Contact* contact, VCardContact* card) {
    VCardEntry* birthday = card->GetBirthday();
    if (!birthday) {
        return false;
    }
    // The contact's own text is passed on without a change of form. ReadBirthday understands year,
    // month and day with or without hyphens.
    birthday->SetValue(OrEmpty(contact->GetBirthday()));
    for (int i = 0; i < contact->GetRemarkCount(); ++i) {
        // Checked before the append, so an empty note leaves no entry behind.
        if (IsEmpty(contact->GetRemark(i))) {
            continue;
        }
        VCardEntry* note = card->Append(vcard_note);
        if (!note) {
            return false;
        }
        note->SetValue(contact->GetRemark(i));
    }
    for (int i = 0; i < contact->GetGroupCount(); ++i) {
        VCardEntry* group = card->Append(vcard_group);
        if (!group) {
            return false;
        }
        // Only the group's name travels in the card. On reading, the names are collected in the
        // import item and the contact is not put into a group there.
        group->SetValue(contact->GetGroup(i)->GetName());
    }
    // Both the bytes and a size above zero are needed before the photo entry is asked for.
    // ReadNotesAndPhoto fetches the data with the same kVCardPhotoRawBytes kind.
    if (contact->GetIcon() && contact->GetIconSize() > 0) {
        VCardEntry* photo = card->GetPhoto();
        if (!photo) {
            return false;
        }
        photo->SetData(kVCardPhotoRawBytes, contact->GetIcon(), contact->GetIconSize());
    }
    return true;
}

// ---- reading ----

// The label of a non-standard type, without a leading "X-" in any case.
std::wstring LabelOf(const VCardEntry* entry) {
    // Gives "Friend" for "x-Friend" and leaves "Friend" as it is. A bare "X-" gives an empty
    // label, as does an entry without such a type, so callers have to expect one.
    const wchar_t* type = entry->GetXType();
    if (!type) {
        return {};
    }
    std::wstring label = type;
    if (vexa::text::StartsWithIgnoringCase(label, L"X-")) {
        label.erase(0, 2);
    }
    return label;
}

// The order of the tests decides when an entry has several parameters: CELL with WORK is a mobile
// number, and HOME with FAX a home fax. `label` is filled only for phone_custom.
int PhoneTypeOf(const VCardEntry* entry, std::wstring& label) {
    const bool fax = entry->HasParam(L"FAX");
    if (entry->HasParam(L"CELL")) {
        return vexa::phone_mobile;
    }
    if (entry->HasParam(L"HOME")) {
        return fax ? vexa::phone_home_fax : vexa::phone_home;
    }
    if (entry->HasParam(L"WORK")) {
        return fax ? vexa::phone_work_fax : vexa::phone_work;
    }
    // Reached only without CELL, HOME and WORK: a fax of no stated place counts as a work fax. It
    // comes before CAR and ISDN, so FAX with CAR is a fax too.
    if (fax) {
        return vexa::phone_work_fax;
    }
    if (entry->HasParam(L"CAR")) {
        return vexa::phone_car;
    }
    if (entry->HasParam(L"ISDN")) {
        return vexa::phone_isdn;
    }
    // The non-standard type is looked at last, so HOME together with an own label stays a home
    // number and the label is not used.
    if (entry->GetXType()) {
        label = LabelOf(entry);
        return vexa::phone_custom;
    }
    return vexa::phone_other;
}

// The first match wins. An address marked only INTERNET or PREF becomes email_home, not
// email_other.
int EmailTypeOf(const VCardEntry* entry, std::wstring& label) {
    if (entry->HasParam(L"HOME") || entry->HasParam(L"PREF") || entry->HasParam(L"INTERNET")) {
        return vexa::email_home;
    }
    if (entry->HasParam(L"WORK")) {
        return vexa::email_work;
    }
    if (entry->GetXType()) {
        label = LabelOf(entry);
        return vexa::email_custom;
    }
    return vexa::email_other;
}

// Undoes AddWebTypes, and in addition turns a non-standard type into web_custom with its label.
int WebTypeOf(const VCardEntry* entry, std::wstring& label) {
    if (entry->HasParam(L"HOME")) {
        return vexa::web_homepage;
    }
    if (entry->HasParam(L"BLOG")) {
        return vexa::web_blog;
    }
    if (entry->HasParam(L"WORK")) {
        return vexa::web_work;
    }
    if (entry->GetXType()) {
        label = LabelOf(entry);
        return vexa::web_custom;
    }
    return vexa::web_other;
}

// `label` stays as the caller gave it unless the result is address_custom, so callers pass an
// empty string and look at it only for that type.
int AddressTypeOf(const VCardEntry* entry, std::wstring& label) {
    if (entry->HasParam(L"HOME")) {
        return vexa::address_home;
    }
    if (entry->HasParam(L"WORK")) {
        return vexa::address_work;
    }
    if (entry->GetXType()) {
        label = LabelOf(entry);
        return vexa::address_custom;
    }
    return vexa::address_other;
}

// One reading: `taken` records whether the contact changed; `broken` whether the vCard
// contact failed to give an entry, which ends the reading.
class VCardReading {
  public:
    // Keeps a plain pointer to the contact that the item owns. The item must therefore have a
    // contact, which VCardToContact checks, and must keep the same one during the reading.
    VCardReading(VCardContact* card, ContactImportItem* item)
        : card_(card), item_(item), contact_(item->contact.get()) {}

    bool Run() {
        // Comes first so that these refusals are in the item even when a later step ends the
        // reading.
        NoteRefusals();
        // A step returns false only when the card failed to give an entry; a value the contact
        // refuses does not stop the others. Values taken before a failure stay in the contact
        // although the result is false. A card that holds nothing but group names also gives
        // false, because ReadGroupNames does not count as a change.
        if (!ReadNames() || !ReadGroupNames() || !ReadOrganisation() || !ReadPhones() ||
            !ReadEmails() || !ReadWebs() || !ReadAddresses() || !ReadBirthday() ||
            !ReadNotesAndPhoto() || !ReadIms()) {
            return false;
        }
        return taken_;
    }

  private:
    // Goes from false to true and never back, so one accepted value is enough for the whole card.
    void Take(bool changed) { taken_ = taken_ || changed; }
    // Takes a value the contact may refuse; a refusal is noted in the item.
    void TakeOrNote(bool changed, ImportField field, const wchar_t* value) {
        // The contact has already been asked when this runs: `changed` is its answer. The value is
        // passed along only for the note, and null becomes empty text.
        Take(item_->Note(changed, field, OrEmpty(value)));
    }

    // What the vCard library refused of the card goes into the item's refusals (a photo
    // without a value to show).
    void NoteRefusals() {
        // Names are compared whole and with case, so N does not match NOTE. Several names may
        // share a field, as ORG and TITLE do.
        static constexpr std::pair<std::string_view, ImportField> kFields[] = {
            {"TEL", ImportField::number},       {"EMAIL", ImportField::email},
            {"URL", ImportField::web},          {"X-URL", ImportField::web},
            {"ADR", ImportField::address},      {"BDAY", ImportField::birthday},
            {"NOTE", ImportField::note},        {"PHOTO", ImportField::photo},
            {"N", ImportField::name},           {"FN", ImportField::name},
            {"ORG", ImportField::organisation}, {"TITLE", ImportField::organisation}};
        for (const VCardRefusal& refusal : card_->Refusals()) {
            // This is the kind for names the table lacks: an unlisted X- name counts as instant
            // messaging, the rest as other. X-URL starts with X- as well, but its table row
            // replaces im with web.
            ImportField field =
                refusal.name.rfind("X-", 0) == 0 ? ImportField::im : ImportField::other;
            for (const auto& [name, kind] : kFields) {
                if (refusal.name == name) {
                    field = kind;
                }
            }
            // Keeps at most kShownRefusal characters of the refused text; a shorter one is kept
            // whole.
            item_->refused.push_back({field, refusal.start.substr(0, kShownRefusal)});
        }
    }

    // Calls `use` for every present entry of the list; false when an entry is missing.
    template <typename Use>
    bool ForEach(VCardListKind list, Use use) {
        // Absent entries are passed over, while a null one ends the loop with false, after `use`
        // has already run for those before it. An empty list gives true. `use` is called only
        // inside the loop, so the callbacks may refer to local data.
        for (int i = 0; i < card_->GetCount(list); ++i) {
            const VCardEntry* entry = card_->GetAt(list, i);
            if (!entry) {
                return false;
            }
            if (entry->IsPresent()) {
                use(entry);
            }
        }
        return true;
    }

    bool ReadNames() {
        const VCardEntry* name = card_->GetName();
        if (!name) {
            return false;
        }
        bool anyName = false;
        const std::pair<int, vexa::NameType> parts[] = {{vcard_name_family, vexa::name_family},
                                                        {vcard_name_given, vexa::name_given},
                                                        {vcard_name_additional, vexa::name_middle},
                                                        {vcard_name_prefix, vexa::name_prefix},
                                                        {vcard_name_suffix, vexa::name_suffix}};
        for (const auto& [part, type] : parts) {
            const wchar_t* text = name->GetPart(part);
            if (!IsEmpty(text)) {
                // Set before the contact answers, so a name part that is refused still keeps the
                // formatted name from being used.
                anyName = true;
                TakeOrNote(contact_->SetName(type, text), ImportField::name, text);
            }
        }
        // Both entries are fetched before the loop, but each is checked in its own turn: the given
        // name may be taken before a missing family entry ends the reading.
        const std::pair<VCardEntry*, vexa::NameType> phonetics[] = {
            {card_->GetPhoneticGivenName(), vexa::name_phonetic_given},
            {card_->GetPhoneticFamilyName(), vexa::name_phonetic_family}};
        for (const auto& [entry, type] : phonetics) {
            if (!entry) {
                return false;
            }
            if (entry->IsPresent() && !IsEmpty(entry->GetValue())) {
                anyName = true;
                TakeOrNote(contact_->SetName(type, entry->GetValue()), ImportField::name,
                           entry->GetValue());
            }
        }
        const VCardEntry* formatted = card_->GetFormattedName();
        if (!formatted) {
            return false;
        }
        // The formatted name is a fallback for a card with neither name parts nor phonetic names.
        // It is not split: "Ann Lee" goes into the given name as a whole.
        if (!anyName && formatted->IsPresent() && !IsEmpty(formatted->GetValue())) {
            TakeOrNote(contact_->SetName(vexa::name_given, formatted->GetValue()),
                       ImportField::name, formatted->GetValue());
        }
        return true;
    }

    // Leaves the contact alone and only lists the names in card order, with repeated names kept.
    bool ReadGroupNames() {
        return ForEach(vcard_group, [this](const VCardEntry* entry) {
            item_->groupNames.emplace_back(entry->GetValue());
        });
    }

    bool ReadOrganisation() {
        const VCardEntry* org = card_->GetOrganization();
        const VCardEntry* title = card_->GetTitle();
        // Both entries must be there before either is used, so a missing title also stops the
        // company from being read.
        if (!org || !title) {
            return false;
        }
        // Company and department are taken independently; a card may have either one alone.
        if (org->HasPart(vcard_org_name) && !IsEmpty(org->GetPart(vcard_org_name))) {
            TakeOrNote(contact_->SetOrgCompany(org->GetPart(vcard_org_name)),
                       ImportField::organisation, org->GetPart(vcard_org_name));
        }
        if (org->HasPart(vcard_org_unit) && !IsEmpty(org->GetPart(vcard_org_unit))) {
            TakeOrNote(contact_->SetOrgDepartment(org->GetPart(vcard_org_unit)),
                       ImportField::organisation, org->GetPart(vcard_org_unit));
        }
        if (title->IsPresent() && !IsEmpty(title->GetValue())) {
            TakeOrNote(contact_->SetOrgPosition(title->GetValue()), ImportField::organisation,
                       title->GetValue());
        }
        // The nickname is read in this step, but a refusal is noted under the name field, not
        // under organisation.
        const VCardEntry* nickname = card_->GetNickname();
        if (!nickname) {
            return false;
        }
        if (nickname->IsPresent() && !IsEmpty(nickname->GetValue())) {
            TakeOrNote(contact_->SetNickname(nickname->GetValue()), ImportField::name,
                       nickname->GetValue());
        }
        return true;
    }

    bool ReadPhones() {
        return ForEach(vcard_tel, [this](const VCardEntry* entry) {
            if (IsEmpty(entry->GetValue())) {
                // Leaves the callback only, so one number without text is skipped and the next
                // entry is still read.
                return;
            }
            std::wstring label;
            const int type = PhoneTypeOf(entry, label);
            // A custom phone needs a label. A type of just "X-" gives an empty one in LabelOf, and
            // the number is then skipped.
            if (type == vexa::phone_custom && label.empty()) {
                return;
            }
            // Gets the whole item, not just the contact, and its answer goes straight to Take
            // without a note being made here. The label pointer refers to the local string and is
            // null for the standard types.
            Take(AddImportedPhone(*item_, static_cast<vexa::PhoneType>(type),
                                  type == vexa::phone_custom ? label.c_str() : nullptr,
                                  entry->GetValue()));
        });
    }

    bool ReadEmails() {
        return ForEach(vcard_email, [this](const VCardEntry* entry) {
            if (IsEmpty(entry->GetValue())) {
                return;
            }
            std::wstring label;
            const int type = EmailTypeOf(entry, label);
            // Unlike a phone, a custom address with an empty label is still offered to the
            // contact, and a refusal is noted.
            TakeOrNote(contact_->AddEmail(static_cast<vexa::EmailType>(type),
                                          type == vexa::email_custom ? label.c_str() : nullptr,
                                          entry->GetValue(), nullptr),
                       ImportField::email, entry->GetValue());
        });
    }

    bool ReadWebs() {
        // Web addresses come from two lists, and this first one carries types.
        const bool listed = ForEach(vcard_url, [this](const VCardEntry* entry) {
            if (IsEmpty(entry->GetValue())) {
                return;
            }
            std::wstring label;
            const int type = WebTypeOf(entry, label);
            TakeOrNote(contact_->AddWeb(static_cast<vexa::WebType>(type),
                                        type == vexa::web_custom ? label.c_str() : nullptr,
                                        entry->GetValue(), nullptr),
                       ImportField::web, entry->GetValue());
        });
        // The second list is read only when the first gave all its entries. Its types are not
        // looked at: each address becomes web_other with an empty label.
        return listed && ForEach(vcard_url2, [this](const VCardEntry* entry) {
                   if (!IsEmpty(entry->GetValue())) {
                       TakeOrNote(
                           contact_->AddWeb(vexa::web_other, L"", entry->GetValue(), nullptr),
                           ImportField::web, entry->GetValue());
                   }
               });
    }

    bool ReadAddresses() {
        return ForEach(vcard_address, [this](const VCardEntry* entry) {
            // Street and extended part become one line: "Main St 1" and "Flat 2" give "Main St
            // 1,Flat 2".
            std::wstring street = entry->GetPart(vcard_adr_street);
            if (!IsEmpty(entry->GetPart(vcard_adr_extended))) {
                street += L",";
                street += entry->GetPart(vcard_adr_extended);
            }
            // Removes the comma left in front when the street itself is empty, so ",Flat 2"
            // becomes "Flat 2". With nothing but commas the search finds no position and erase
            // clears the whole text, which the next test then sees as an empty street.
            street.erase(0, street.find_first_not_of(L','));
            const wchar_t* city = entry->GetPart(vcard_adr_locality);
            const wchar_t* state = entry->GetPart(vcard_adr_region);
            const wchar_t* postalCode = entry->GetPart(vcard_adr_postal_code);
            const wchar_t* country = entry->GetPart(vcard_adr_country);
            // Needs one filled field, the same measure as in WriteAddresses, so the blank entries
            // written there do not come back as addresses.
            if (street.empty() && IsEmpty(city) && IsEmpty(state) && IsEmpty(postalCode) &&
                IsEmpty(country)) {
                return;
            }
            std::wstring label;
            const int type = AddressTypeOf(entry, label);
            // The same rule as for phones: a custom type without a label is skipped, and no
            // refusal is noted.
            if (type == vexa::address_custom && label.empty()) {
                return;
            }
            // A refused address is shown by its street, or by its city when there is no street.
            // The city may be missing too, and TakeOrNote then notes empty text.
            TakeOrNote(
                contact_->AddAddress(static_cast<vexa::AddressType>(type),
                                     type == vexa::address_custom ? label.c_str() : nullptr,
                                     street.c_str(), city, state, postalCode, country, nullptr),
                ImportField::address, street.empty() ? city : street.c_str());
        });
    }

    bool ReadBirthday() {
        const VCardEntry* birthday = card_->GetBirthday();
        if (!birthday) {
            return false;
        }
        // No birthday is a normal case and noted nowhere; one that is present but not understood
        // is.
        if (!birthday->IsPresent()) {
            return true;
        }
        // "%04d-%02d-%02d", else "%04d%02d%02d"; anything else is no date and noted.
        std::wstring text;
        for (const wchar_t* form : {L"%04d-%02d-%02d", L"%04d%02d%02d"}) {
            // The numbers start at zero for each form, so what a failed first form has read does
            // not reach the second.
            int year = 0, month = 0, day = 0;
            // All three numbers must be read. "19900517" gives only 1990 with the first form, as
            // the hyphen does not match, and 1990, 5 and 17 with the second. "1990-05-17" fits the
            // first, and once it has given a text the second is not tried. Anything after the day
            // is ignored.
            if (text.empty() &&
                std::swscanf(birthday->GetValue(), form, &year, &month, &day) == 3) {
                text = BirthdayText(year, month, day);
            }
        }
        // The contact is asked only when a date was made. The note holds the text as it stood in
        // the card, not the rebuilt date.
        TakeOrNote(!text.empty() && contact_->SetBirthday(text.c_str()), ImportField::birthday,
                   birthday->GetValue());
        return true;
    }

    bool ReadNotesAndPhoto() {
        const bool notes = ForEach(vcard_note, [this](const VCardEntry* entry) {
            if (!IsEmpty(entry->GetValue())) {
                TakeOrNote(contact_->AddRemark(entry->GetValue()), ImportField::note,
                           entry->GetValue());
            }
        });
        // A missing note entry ends the step before the photo is touched.
        if (!notes) {
            return false;
        }
        const VCardEntry* photo = card_->GetPhoto();
        if (!photo) {
            return false;
        }
        if (photo->IsPresent()) {
            unsigned size = 0;
            const unsigned char* bytes = photo->GetData(kVCardPhotoRawBytes, &size);
            // A photo without bytes is passed over without a note.
            if (bytes && size > 0) {
                contact_->SetIcon(bytes, size);
                // The icon's size is asked afterwards, and this decides whether the photo counts
                // as taken.
                Take(contact_->GetIconSize() > 0);
            }
        }
        return true;
    }

    bool ReadIms() {
        // The accounts are added in this order, protocol by protocol, which need not be the order
        // they had in the contact that was written.
        static constexpr std::pair<VCardListKind, vexa::ImType> kLists[] = {
            {vcard_im_qq, vexa::im_qq},       {vcard_im_msn, vexa::im_msn},
            {vcard_im_skype, vexa::im_skype}, {vcard_im_google_talk, vexa::im_google_talk},
            {vcard_im_aim, vexa::im_aim},     {vcard_im_yahoo, vexa::im_yahoo},
            {vcard_im_icq, vexa::im_icq},     {vcard_im_jabber, vexa::im_jabber}};
        for (const auto& [list, protocol] : kLists) {
            // The capture makes a copy under the same name because C++17 does not let a lambda
            // capture a structured binding directly.
            const bool read = ForEach(list, [this, protocol = protocol](const VCardEntry* entry) {
                if (!IsEmpty(entry->GetValue())) {
                    TakeOrNote(contact_->AddIM(protocol, entry->GetValue(), nullptr),
                               ImportField::im, entry->GetValue());
                }
            });
            if (!read) {
                return false;
            }
        }
        return true;
    }

    // The three pointers are borrowed: the card and the item belong to the caller, and the contact
    // to the item.
    VCardContact* card_;
    ContactImportItem* item_;
    vexa::Contact* contact_;
    bool taken_ = false;
};

}  // namespace

// Does nothing for a null contact or card. The steps run in a fixed order and each needs the one
// before to succeed; what was written before a failure stays in the card.
void ContactToVCard(vexa::Contact* contact, VCardContact* card) {
    if (!contact || !card || !WriteNames(contact, card) || !WriteOrganisation(contact, card)) {
        return;
    }
    // The three kinds differ only in their getters and type functions, which the lambdas supply.
    // The && keeps e-mails from being written after a failed phone, and web addresses after a
    // failed e-mail.
    const bool items = WriteItems(
                           card, vcard_tel, contact->GetPhoneCount(),
                           [contact](int i) { return contact->GetPhone(i); },
                           [](const vexa::PhoneItem* p) { return p->GetNumber(); },
                           [](VCardEntry* e, int type) { return AddPhoneTypes(e, type); }) &&
                       WriteItems(
                           card, vcard_email, contact->GetEmailCount(),
                           [contact](int i) { return contact->GetEmail(i); },
                           [](const vexa::EmailItem* e) { return e->GetEmail(); },
                           [](VCardEntry* e, int type) { return AddEmailTypes(e, type); }) &&
                       WriteItems(
                           card, vcard_url, contact->GetWebCount(),
                           [contact](int i) { return contact->GetWeb(i); },
                           [](const vexa::WebItem* w) { return w->GetUrl(); },
                           [](VCardEntry* e, int type) { return AddWebTypes(e, type); });
    if (items && WriteAddresses(contact, card) && WriteIms(contact, card)) {
        // The result is not needed, since no step follows.
        WriteRest(contact, card);
    }
}

// False has three causes: a missing argument or contact, an entry the card failed to give, or a
// card from which the contact took nothing. In the last two the item may still have gained
// refusals and group names.
bool VCardToContact(VCardContact* card, ContactImportItem* item) {
    if (!card || !item || !item->contact) {
        return false;
    }
    return VCardReading(card, item).Run();
}

std::unique_ptr<ContactImportItem> VCardToImportItem(VCardContact* card,
                                                     vexa::TContactSystem* contacts) {
    auto item = std::make_unique<ContactImportItem>();
    // The contact system makes the contact when there is one; otherwise a plain one is used. The
    // item owns it from here on, so giving up the item below gives up the contact too.
    item->contact.reset(contacts ? contacts->NewContact() : new vexa::Contact());
    if (!VCardToContact(card, item.get())) {
        // The item's refusals and group names are dropped with it, so a caller that wants them for
        // a card with nothing to take must use VCardToContact with its own item.
        return nullptr;
    }
    return item;
}
