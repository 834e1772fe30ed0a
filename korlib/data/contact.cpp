/*
 * Implements a contact as an editable object over one ContactRecord that it owns. Names, nickname,
 * birthday, notes and group memberships are plain data rows, while phones, emails, messengers,
 * addresses, organisations and web pages are item objects that know their contact. Edits stay in
 * memory: removing a stored item or leaving a stored group also notes an id, so that the phone can
 * be told later. Serialize and the two Deserialize methods move the contact through a stream.
 * Pointers to texts and items lead into the record and last only as long as the entry behind them.
 */
#include "common/contact.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <utility>

#include "common/contact_group.h"
#include "common/kor_last_error.h"
#include "korlib/data/contact_display_name.h"
#include "korlib/data/contact_record.h"
#include "korlib/data/contact_records.h"
#include "korlib/data/contact_text_rules.h"
#include "korlib/data/current_session_groups.h"
#include "korlib/data/record_reader.h"

namespace vexa {
namespace {

// Columns of the name row (data1, the display name, is the phone's alone).
constexpr int kGivenNameColumn = 2;
constexpr int kFamilyNameColumn = 3;
constexpr int kPrefixColumn = 4;
constexpr int kMiddleNameColumn = 5;
constexpr int kSuffixColumn = 6;
constexpr int kPhoneticGivenNameColumn = 7;
constexpr int kPhoneticFamilyNameColumn = 9;
// The text of a nickname, note or event row, and the group id of a membership row.
constexpr int kTextColumn = 1;

// Name types 1 to 8 set data2 to data9.
int NameColumn(NameType type) {
    // The sum fits only the structured name types; SetName sends the nickname and organisation
    // types elsewhere before it gets here. Column 8 can be set this way although
    // FormattedNameColumns has no entry for it.
    return static_cast<int>(type) + 1;
}

// The row carries the contact's id of this moment, which is 0 for a contact not stored yet.
std::unique_ptr<ContactDataRow> NewRow(std::uint64_t contactId, std::wstring_view text = {}) {
    auto row = std::make_unique<ContactDataRow>();
    row->contactId = contactId;
    row->MutableData(kTextColumn).assign(text);
    return row;
}

// Creates the name row on first use, so callers always get a row. This is why even the name
// getters are not const: asking a new contact for its name adds an empty row to it.
ContactDataRow& FirstNameRow(ContactRecord& record) {
    if (record.names.empty()) {
        record.names.push_back(NewRow(record.id));
    }
    return *record.names.front();
}

// Null means that there is no row, while a row with cleared text gives an empty string; callers
// have to handle both.
const wchar_t* FirstRowText(const ContactRowList& rows) {
    return rows.empty() ? nullptr : rows.front()->Data(kTextColumn).c_str();
}

template <typename T>
T* ElementAt(const std::vector<std::unique_ptr<T>>& list, int i) {
    // Any index outside the list, negative ones included, gives null, so the public getters need
    // no range check of their own.
    return i >= 0 && static_cast<std::size_t>(i) < list.size() ? list[i].get() : nullptr;
}

// Makes an item, lets `fill` set its fields and appends it only when every field was taken.
template <typename Item, typename Fill>
bool AddItem(Contact* owner, ContactItemList<Item>& items, Item** out, Fill fill) {
    // Until the last step the item belongs to this function, so a refused field frees it and
    // leaves both the list and the caller's pointer untouched.
    auto item = std::make_unique<Item>(owner);
    if (!fill(*item)) {
        return false;
    }
    if (out) {
        *out = item.get();
    }
    // The list holds pointers, so the address given out stays good when the list grows or other
    // items are deleted.
    items.push_back(std::move(item));
    return true;
}

// Frees the item; a stored one is remembered for the phone to delete.
template <typename Item>
bool DeleteItem(ContactItemList<Item>& items, Item* item, std::vector<std::uint64_t>& removed) {
    // The search compares addresses only, so a pointer that is not in this list is never followed.
    const auto found = std::find_if(items.begin(), items.end(),
                                    [item](const auto& held) { return held.get() == item; });
    if (found == items.end()) {
        return false;
    }
    // The id has to be read before the erase, which destroys the item.
    const std::uint64_t rowId = item->GetId();
    items.erase(found);
    // An item with row id 0 is unknown to the phone, so nothing is noted for deletion. The result
    // is false although the item is gone, so false does not mean that the pointer may still be
    // used.
    if (rowId == 0) {
        return false;
    }
    removed.push_back(rowId);
    return true;
}

// Matches by the address of the group object, not by its id, so two groups that both still have id
// 0 stay distinct. A null group could match a row without a group, so callers test for null
// themselves.
ContactRowList::iterator FindMembership(ContactRowList& rows, const Group* group) {
    return std::find_if(rows.begin(), rows.end(),
                        [group](const auto& row) { return row->group == group; });
}

// Makes copies that belong to `owner` and carry `contactId`, so that no copied item points back to
// the contact it came from.
template <typename Item>
ContactItemList<Item> CloneItems(const ContactItemList<Item>& items, Contact* owner,
                                 std::uint64_t contactId) {
    ContactItemList<Item> clones;
    clones.reserve(items.size());
    for (const auto& item : items) {
        clones.emplace_back(item->Clone(owner));
        ContactItemAccess::Record(*clones.back()).row.contactId = contactId;
    }
    return clones;
}

// The row counterpart of CloneItems; the contact id is set after the copy so that the given one
// holds in any case.
ContactRowList CopyRows(const ContactRowList& rows, std::uint64_t contactId) {
    ContactRowList copies;
    copies.reserve(rows.size());
    for (const auto& row : rows) {
        copies.push_back(CopyRowForNewOwner(*row));
        copies.back()->contactId = contactId;
    }
    return copies;
}

}  // namespace

Contact::Contact() : record_(new ContactRecord) {}

Contact::~Contact() {
    delete record_;
}

// ---- identity, photo, ring and flags

std::uint64_t Contact::GetId() const {
    return record_->id;
}
void Contact::SetId(std::uint64_t id) {
    record_->id = id;
}
bool Contact::IsTransient() const {
    return record_->id == 0;
}

std::uint64_t Contact::GetIconId() const {
    return record_->photoRowId;
}
void Contact::SetIconId(std::uint64_t rowId) {
    record_->photoRowId = rowId;
}
const unsigned char* Contact::GetIcon() const {
    return record_->photo.Data();
}
unsigned Contact::GetIconSize() const {
    return record_->photo.Size();
}
bool Contact::SetIcon(const unsigned char* bytes, unsigned size) {
    // Replacing a picture drops the id of its photo row, while a first picture leaves an id set
    // earlier as it is. Callers that want to keep an id across a replacement must set it again
    // afterwards.
    if (!record_->photo.Empty()) {
        record_->photoRowId = 0;
    }
    record_->photo.AssignPicture(bytes, size);
    return true;
}

const wchar_t* Contact::GetRing() const {
    return record_->ring.c_str();
}
bool Contact::SetRing(const wchar_t* path) {
    // A null path counts as empty text and so clears the ring. A path of exactly kMaxContactText
    // characters is still accepted.
    const std::wstring_view text = TextOrEmpty(path);
    if (text.size() > kMaxContactText) {
        return RefuseWith(err_text_too_long);
    }
    record_->ring.assign(text);
    return true;
}

bool Contact::IsFavorite() const {
    return record_->favourite;
}
bool Contact::SetFavorite(bool favorite) {
    // True reports a change, not success: setting the flag on a contact that lacks it gives true,
    // and setting it again gives false.
    return std::exchange(record_->favourite, favorite) != favorite;
}
bool Contact::IsVoiceMail() const {
    return record_->voiceMail;
}
bool Contact::SetVoiceMail(bool voiceMail) {
    return std::exchange(record_->voiceMail, voiceMail) != voiceMail;
}
unsigned char Contact::GetStorage() const {
    return record_->storage;
}
void Contact::SetStorage(unsigned char storage) {
    record_->storage = storage;
}
bool Contact::IsLoadDetail() const {
    return record_->detailsLoaded;
}
void Contact::SetLoadDetail(bool loaded) {
    record_->detailsLoaded = loaded;
}

// ---- names

const wchar_t* Contact::GetFirstName() {
    // The result is never null; a contact without a name gives an empty string.
    return FirstNameRow(*record_).Data(kGivenNameColumn).c_str();
}

const wchar_t* Contact::GetLastName() {
    return FirstNameRow(*record_).Data(kFamilyNameColumn).c_str();
}

bool Contact::SetName(NameType type, const wchar_t* text) {
    // The length is tested before the type, so a text that is too long with an unknown type
    // reports err_text_too_long.
    const std::wstring_view value = TextOrEmpty(text);
    if (value.size() > kMaxContactText) {
        return RefuseWith(err_text_too_long);
    }
    switch (type) {
        case name_given:
        case name_family:
        case name_prefix:
        case name_middle:
        case name_suffix:
        case name_phonetic_given:
        case name_phonetic_middle:
        case name_phonetic_family:
            AssignWhenDifferent(FirstNameRow(*record_).MutableData(NameColumn(type)), value);
            return true;
        // These types live outside the name row, so their own setters take over, including the
        // choice between a new entry and the first existing one.
        case name_nickname:
            return SetNickname(text);
        case name_org_company:
            return SetOrgCompany(text);
        case name_org_position:
            return SetOrgPosition(text);
        case name_org_department:
            return SetOrgDepartment(text);
    }
    // Reached only by a value that matches no case above, such as a number cast to NameType.
    return RefuseWith(err_unknown_name_type);
}

namespace {

// The structured name's parts with the name row's columns, in the structure's order.
std::array<std::pair<std::wstring tagCONTACT_FORMATED_NAME::*, int>, 7> FormattedNameColumns() {
    using Name = tagCONTACT_FORMATED_NAME;
    // Reading and writing the structured name both loop over this one table, so a new part needs a
    // single entry here and cannot end up in different columns.
    return {{{&Name::familyName, kFamilyNameColumn},
             {&Name::givenName, kGivenNameColumn},
             {&Name::prefix, kPrefixColumn},
             {&Name::middleName, kMiddleNameColumn},
             {&Name::suffix, kSuffixColumn},
             {&Name::phoneticFamilyName, kPhoneticFamilyNameColumn},
             {&Name::phoneticGivenName, kPhoneticGivenNameColumn}}};
}

}  // namespace

bool Contact::GetformatedName(tagCONTACT_FORMATED_NAME* name) {
    if (!name) {
        return false;
    }
    // A contact without a name row gets an empty one here, so the caller's structure is filled
    // with empty texts instead of keeping old ones.
    const ContactDataRow& row = FirstNameRow(*record_);
    for (const auto& [part, column] : FormattedNameColumns()) {
        name->*part = row.Data(column);
    }
    return true;
}

bool Contact::SetformatedName(tagCONTACT_FORMATED_NAME* name) {
    if (!name) {
        return false;
    }
    // All parts are measured before the first is written, so one part that is too long leaves the
    // whole name unchanged. Unlike SetName, this path sets no error code itself.
    const auto columns = FormattedNameColumns();
    const bool tooLong = std::any_of(columns.begin(), columns.end(), [name](const auto& entry) {
        return (name->*entry.first).size() > kMaxContactText;
    });
    if (tooLong) {
        return false;
    }
    ContactDataRow& row = FirstNameRow(*record_);
    for (const auto& [part, column] : columns) {
        AssignWhenDifferent(row.MutableData(column), name->*part);
    }
    return true;
}

std::wstring Contact::GetFullName() {
    const ContactDataRow& row = FirstNameRow(*record_);
    // Made once per change of the name row: the order rule converts to the ANSI code page,
    // and searches and sorts ask for every contact's name again and again.
    DisplayNameCache& cache = record_->displayName;
    {
        // The mutex is shared by all contacts and guards the cached text and its version, not the
        // name row. The lock is held just long enough to compare and copy.
        std::lock_guard lock(DisplayNameCache::mutex);
        if (cache.rowVersion == row.Version()) {
            return cache.text;
        }
    }
    // The name is composed without the lock, so a slow conversion for one contact does not hold up
    // the others. Two threads may both do the work for the same row; the later one simply stores
    // its result over the first.
    std::wstring text = ContactDisplayName({row.Data(kGivenNameColumn), row.Data(kMiddleNameColumn),
                                            row.Data(kFamilyNameColumn), row.Data(kSuffixColumn)});
    std::lock_guard lock(DisplayNameCache::mutex);
    // Text and version change under one lock, so a reader cannot pair a new version with an old
    // text. The caller gets its own copy, which later renames do not touch.
    cache.text = text;
    cache.rowVersion = row.Version();
    return text;
}

const wchar_t* Contact::GetNickname() const {
    return FirstRowText(record_->nicknames);
}

bool Contact::SetNickname(const wchar_t* nickname) {
    const std::wstring_view text = TextOrEmpty(nickname);
    if (text.size() > kMaxContactText) {
        return RefuseWith(err_text_too_long);
    }
    // The first call adds the row, even for an empty text; from then on GetNickname gives an empty
    // string instead of null.
    if (record_->nicknames.empty()) {
        record_->nicknames.push_back(NewRow(record_->id, text));
    } else {
        AssignWhenDifferent(record_->nicknames.front()->MutableData(kTextColumn), text);
    }
    return true;
}

// ---- organisation

bool Contact::GetOrganize(std::wstring* company, std::wstring* position,
                          std::wstring* department) const {
    // Without an organisation the output strings keep what they held. With one, the first entry is
    // read and null outputs are skipped, so callers can ask for a single field.
    if (record_->orgas.empty()) {
        return false;
    }
    const OrgaItem& orga = *record_->orgas.front();
    if (company) {
        *company = orga.GetCompany();
    }
    if (position) {
        *position = orga.GetPosition();
    }
    if (department) {
        *department = orga.GetDepartment();
    }
    return true;
}

bool Contact::SetOrganize(const wchar_t* company, const wchar_t* position,
                          const wchar_t* department) {
    // All three texts are checked before any is stored, so a refusal leaves the organisation as it
    // was.
    for (const wchar_t* text : {company, position, department}) {
        if (TextOrEmpty(text).size() > kMaxContactText) {
            return RefuseWith(err_text_too_long);
        }
    }
    if (record_->orgas.empty()) {
        return AddOrga(orga_work, nullptr, company, position, department, nullptr);
    }
    // Only the first organisation changes, and its type and label stay as they are.
    OrgaItem& orga = *record_->orgas.front();
    orga.SetCompany(company);
    orga.SetPosition(position);
    orga.SetDepartment(department);
    return true;
}

// Sets one field of the first organisation and leaves the others alone. With none present it adds
// an entry of type orga_work holding just this field, so calling the three single setters in turn
// fills one entry instead of making three. SetOrgPosition and SetOrgDepartment work the same way.
bool Contact::SetOrgCompany(const wchar_t* company) {
    if (TextOrEmpty(company).size() > kMaxContactText) {
        return RefuseWith(err_text_too_long);
    }
    if (record_->orgas.empty()) {
        return AddOrga(orga_work, nullptr, company, nullptr, nullptr, nullptr);
    }
    return record_->orgas.front()->SetCompany(company);
}

bool Contact::SetOrgPosition(const wchar_t* position) {
    if (TextOrEmpty(position).size() > kMaxContactText) {
        return RefuseWith(err_text_too_long);
    }
    if (record_->orgas.empty()) {
        return AddOrga(orga_work, nullptr, nullptr, position, nullptr, nullptr);
    }
    return record_->orgas.front()->SetPosition(position);
}

bool Contact::SetOrgDepartment(const wchar_t* department) {
    if (TextOrEmpty(department).size() > kMaxContactText) {
        return RefuseWith(err_text_too_long);
    }
    if (record_->orgas.empty()) {
        return AddOrga(orga_work, nullptr, nullptr, nullptr, department, nullptr);
    }
    return record_->orgas.front()->SetDepartment(department);
}

// ---- birthday and notes

const wchar_t* Contact::GetBirthday() const {
    return FirstRowText(record_->events);
}

bool Contact::SetBirthday(const wchar_t* birthday) {
    const std::wstring_view text = TextOrEmpty(birthday);
    // Empty text means no birthday and skips the format check. An existing row is kept with its
    // text cleared, and no row is made just to hold nothing.
    if (text.empty()) {
        if (!record_->events.empty()) {
            record_->events.front()->MutableData(kTextColumn).clear();
        }
        return true;
    }
    if (!IsBirthdayText(text)) {
        return RefuseWith(err_invalid_format);
    }
    // Only the first event row serves as the birthday; further rows are left alone.
    if (record_->events.empty()) {
        record_->events.push_back(NewRow(record_->id, text));
    } else {
        AssignWhenDifferent(record_->events.front()->MutableData(kTextColumn), text);
    }
    return true;
}

int Contact::GetRemarkCount() const {
    return static_cast<int>(record_->notes.size());
}

const wchar_t* Contact::GetRemark(int i) const {
    const ContactDataRow* row = ElementAt(record_->notes, i);
    return row ? row->Data(kTextColumn).c_str() : nullptr;
}

bool Contact::AddRemark(const wchar_t* text) {
    // A null text adds an empty note, so the count grows by one in either case.
    const std::wstring_view value = TextOrEmpty(text);
    if (value.size() > kMaxContactText) {
        return RefuseWith(err_text_too_long);
    }
    record_->notes.push_back(NewRow(record_->id, value));
    return true;
}

bool Contact::RemoveRemark(int i) {
    if (!ElementAt(record_->notes, i)) {
        return false;
    }
    // Later notes move down by one: after removing note 0 of three, the former note 1 is note 0. A
    // loop that removes several should therefore run from the end.
    record_->notes.erase(record_->notes.begin() + i);
    return true;
}

bool Contact::SetRemark(const wchar_t* text, int i) {
    const std::wstring_view value = TextOrEmpty(text);
    if (value.size() > kMaxContactText) {
        return RefuseWith(err_text_too_long);
    }
    // An index without a note changes nothing, and the result is still true; only a text that is
    // too long is refused.
    if (ContactDataRow* row = ElementAt(record_->notes, i)) {
        AssignWhenDifferent(row->MutableData(kTextColumn), value);
    }
    return true;
}

// ---- items

int Contact::GetPhoneCount() const {
    return static_cast<int>(record_->phones.size());
}
PhoneItem* Contact::GetPhone(int i) const {
    return ElementAt(record_->phones, i);
}
bool Contact::AddPhone(PhoneType type, const wchar_t* label, const wchar_t* number,
                       PhoneItem** out) {
    // The fields are set in order and the first refusal stops the chain, upon which AddItem
    // discards the item. The other Add methods for items follow this pattern.
    return AddItem(this, record_->phones, out, [&](PhoneItem& item) {
        return item.SetType(type, label) && item.SetNumber(number);
    });
}
// Frees the item, so pointers from GetPhone or AddPhone to it must not be used afterwards.
bool Contact::DeletePhone(PhoneItem* item) {
    return DeleteItem(record_->phones, item, record_->removed.phones);
}

int Contact::GetEmailCount() const {
    return static_cast<int>(record_->emails.size());
}
EmailItem* Contact::GetEmail(int i) const {
    return ElementAt(record_->emails, i);
}
bool Contact::AddEmail(EmailType type, const wchar_t* label, const wchar_t* email,
                       EmailItem** out) {
    return AddItem(this, record_->emails, out, [&](EmailItem& item) {
        return item.SetType(type, label) && item.SetEmail(email);
    });
}
bool Contact::DeleteEmail(EmailItem* item) {
    return DeleteItem(record_->emails, item, record_->removed.emails);
}

int Contact::GetIMCount() const {
    return static_cast<int>(record_->ims.size());
}
ImItem* Contact::GetIM(int i) const {
    return ElementAt(record_->ims, i);
}
// Messenger entries take a protocol without a label, unlike the other item kinds.
bool Contact::AddIM(ImType protocol, const wchar_t* account, ImItem** out) {
    return AddItem(this, record_->ims, out,
                   [&](ImItem& item) { return item.SetType(protocol) && item.SetNumber(account); });
}
bool Contact::DeleteIM(ImItem* item) {
    return DeleteItem(record_->ims, item, record_->removed.ims);
}

int Contact::GetAddressCount() const {
    return static_cast<int>(record_->addresses.size());
}
AddressItem* Contact::GetAddress(int i) const {
    return ElementAt(record_->addresses, i);
}
bool Contact::AddAddress(AddressType type, const wchar_t* label, const wchar_t* street,
                         const wchar_t* city, const wchar_t* state, const wchar_t* postalCode,
                         const wchar_t* country, AddressItem** out) {
    return AddItem(this, record_->addresses, out, [&](AddressItem& item) {
        // A refused country discards the address even though the street and city were accepted; a
        // half-filled entry never reaches the list.
        return item.SetType(type, label) && item.SetStreet(street) && item.SetCity(city) &&
               item.SetState(state) && item.SetPostalCode(postalCode) && item.SetCountry(country);
    });
}
bool Contact::DeleteAddress(AddressItem* item) {
    return DeleteItem(record_->addresses, item, record_->removed.addresses);
}

int Contact::GetOrgaCount() const {
    return static_cast<int>(record_->orgas.size());
}
OrgaItem* Contact::GetOrga(int i) const {
    return ElementAt(record_->orgas, i);
}
bool Contact::AddOrga(OrgaType type, const wchar_t* label, const wchar_t* company,
                      const wchar_t* position, const wchar_t* department, OrgaItem** out) {
    // The organisation setters above also come through here when the contact has no entry yet,
    // with null for the fields they do not set.
    return AddItem(this, record_->orgas, out, [&](OrgaItem& item) {
        return item.SetType(type, label) && item.SetCompany(company) &&
               item.SetPosition(position) && item.SetDepartment(department);
    });
}
bool Contact::DeleteOrga(OrgaItem* item) {
    return DeleteItem(record_->orgas, item, record_->removed.orgas);
}

int Contact::GetWebCount() const {
    return static_cast<int>(record_->webs.size());
}
WebItem* Contact::GetWeb(int i) const {
    return ElementAt(record_->webs, i);
}
bool Contact::AddWeb(WebType type, const wchar_t* label, const wchar_t* url, WebItem** out) {
    return AddItem(this, record_->webs, out,
                   [&](WebItem& item) { return item.SetType(type, label) && item.SetUrl(url); });
}
bool Contact::DeleteWeb(WebItem* item) {
    return DeleteItem(record_->webs, item, record_->removed.webs);
}

// ---- groups

int Contact::GetGroupCount() const {
    return static_cast<int>(record_->memberships.size());
}

Group* Contact::GetGroup(int i) const {
    const ContactDataRow* row = ElementAt(record_->memberships, i);
    // Null stands for an index out of range as well as for a membership row that has no group
    // object attached.
    return row ? row->group : nullptr;
}

bool Contact::AssignToGroup(Group* group) {
    // A contact can be in a group only once; a second assignment gives false and adds no row.
    if (!group || FindMembership(record_->memberships, group) != record_->memberships.end()) {
        return false;
    }
    // The row stores the group's id as decimal text, so id 12 becomes "12". The text is fixed at
    // this moment: a group that has no id yet is written as "0".
    auto row = NewRow(record_->id, std::to_wstring(group->GetId()));
    // The contact only borrows the group, so the group object must live as long as the membership
    // refers to it.
    row->group = group;
    record_->memberships.push_back(std::move(row));
    return true;
}

bool Contact::RemoveFromGroup(Group* group) {
    const auto found = FindMembership(record_->memberships, group);
    // The null test has to come before the erase, because a row without a group object would match
    // a null group.
    if (!group || found == record_->memberships.end()) {
        return false;
    }
    record_->memberships.erase(found);
    // The membership is already gone here; false only says that there is nothing to tell the phone
    // about a group with id 0.
    if (group->GetId() == 0) {
        return false;
    }
    // What is noted is the id of the group, not that of the membership row, in contrast to the row
    // ids that DeleteItem collects.
    record_->removed.memberships.push_back(group->GetId());
    record_->removedGroups.push_back(group);
    return true;
}

// Drops the membership without noting it for the phone, whereas RemoveFromGroup records both the
// id and the group.
void Contact::RemoveGroup(Group* group) {
    const auto found = FindMembership(record_->memberships, group);
    if (group && found != record_->memberships.end()) {
        record_->memberships.erase(found);
    }
}

int Contact::GetDeledGroupCount() const {
    return static_cast<int>(record_->removedGroups.size());
}

Group* Contact::GetDeledGroup(int i) const {
    // These pointers are borrowed too and stay in the list until ClearDeledGroupList, so the
    // groups must outlive that call.
    const auto& groups = record_->removedGroups;
    return i >= 0 && static_cast<std::size_t>(i) < groups.size() ? groups[i] : nullptr;
}

void Contact::ClearDeledGroupList() {
    // Clears the group pointers alone; the matching ids in removed.memberships are emptied
    // separately by ClearDelCache.
    record_->removedGroups.clear();
}

// ---- bookkeeping, copies and records

void Contact::ClearDelCache() {
    RemovedRowIds& removed = record_->removed;
    for (auto* list : {&removed.phones, &removed.emails, &removed.ims, &removed.addresses,
                       &removed.webs, &removed.memberships}) {
        list->clear();
    }
}

void Contact::CopyFrom(Contact* other) {
    // Copying a contact onto itself has to stop here, since the end of the method replaces the
    // very record it reads from.
    if (!other || other == this) {
        return;
    }
    const ContactRecord& source = *other->record_;
    // The copy is built aside and moved in at the end, so a failed allocation on the way leaves
    // this contact intact. The final move frees the old items and rows, and with them the pointers
    // handed out earlier.
    ContactRecord copy;
    copy.id = source.id;
    // The photo row id travels with the bytes, so that the next full record names the
    // phone's photo row instead of asking for a new one.
    copy.photoRowId = source.photoRowId;
    // The bytes are copied, so either contact can change or lose its picture without affecting the
    // other.
    copy.photo.Assign(source.photo.Data(), source.photo.Size());
    copy.names = CopyRows(source.names, source.id);
    copy.nicknames = CopyRows(source.nicknames, source.id);
    // The items are given this contact as owner rather than the temporary record, so they remain
    // valid after the move.
    copy.phones = CloneItems(source.phones, this, source.id);
    copy.emails = CloneItems(source.emails, this, source.id);
    copy.addresses = CloneItems(source.addresses, this, source.id);
    copy.ims = CloneItems(source.ims, this, source.id);
    copy.webs = CloneItems(source.webs, this, source.id);
    copy.orgas = CloneItems(source.orgas, this, source.id);
    copy.memberships = CopyRows(source.memberships, source.id);
    copy.events = CopyRows(source.events, source.id);
    copy.notes = CopyRows(source.notes, source.id);
    copy.ring = source.ring;
    copy.favourite = source.favourite;
    copy.storage = source.storage;
    copy.voiceMail = source.voiceMail;
    // Groups this contact has left are still waiting to be handled, so its own list is kept; that
    // of the source is not copied.
    copy.removedGroups = std::move(record_->removedGroups);
    *record_ = std::move(copy);
}

std::uint32_t Contact::Serialize(ISerializeStream* stream) {
    // Writes the full form, which Deserialize reads back; DeserializeSimple expects the short one.
    // A null stream writes nothing and gives 0.
    return stream ? WriteFullContactRecord(*stream, *this) : 0;
}

bool Contact::Deserialize(ISerializeStream* stream) {
    if (!stream) {
        return false;
    }
    RecordReader reader(*stream);
    // Groups are looked up in the current session, so the right session has to be current when a
    // stream is read.
    return ReadFullContactRecord(reader, *this, CurrentSessionGroups());
}

bool Contact::DeserializeSimple(ISerializeStream* stream) {
    if (!stream) {
        return false;
    }
    RecordReader reader(*stream);
    return ReadShortContactRecord(reader, *this, CurrentSessionGroups());
}

}  // namespace vexa
