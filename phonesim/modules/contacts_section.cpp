/*
 * Keeps contacts and groups in two maps keyed by id and applies the changes that arrive from the
 * PC. AddContact and UpdateContact both pass rows through StoreRows and MergeMemberships, while
 * UpdateContact also uses MergeRows for kinds that list their removals; both finish by rebuilding
 * the display name. Row ids for photos, data rows and memberships come from one shared counter.
 * Memberships hold the group's id as text, so the code that changes groups must keep contacts in
 * step. Save and Load turn the whole state, counters included, into JSON and back.
 */
#include "phonesim/modules/contacts_section.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace vexa::phonesim {
namespace {

// What a column means depends on the kind of row: column 1 is the group id in a membership but the
// display name in a name row.
constexpr int kGroupIdColumn = 1;
constexpr int kDisplayNameColumn = 1;
constexpr int kGivenNameColumn = 2;
constexpr int kFamilyNameColumn = 3;
constexpr int kMiddleNameColumn = 5;
// The storage bytes a contact can have: phone memory and two SIM cards.
constexpr std::uint8_t kLastStorage = 2;

// Kinds whose removals the PC reports: an update merges them.
constexpr std::array kMergedKinds = {kRowPhone, kRowEmail, kRowIm, kRowAddress, kRowWeb};
// Kinds an update replaces whole.
constexpr std::array kReplacedKinds = {kRowName, kRowNickname, kRowOrganisation, kRowNote,
                                       kRowEvent};

// Names of the kinds in the saved file, by kind from kRowName.
constexpr std::array<const char*, kContactRowKinds> kKindNames = {
    "name",         "nickname", "phone",      "email", "im",   "address",
    "organisation", "web",      "membership", "note",  "event"};

// The row the PC sends for a row it removed: nothing but the row id.
bool IsRemovalRow(const ContactRow& row) {
    // The row id must be set, so an entirely empty row without one is not a removal; MergeRows
    // adds it as a new row.
    return row.rowId != 0 && row.type == 0 && row.label.empty() &&
           std::all_of(row.data.begin(), row.data.end(),
                       [](const std::string& text) { return text.empty(); });
}

// Text without a leading number gives 0. AddGroup hands out ids from 1, so such a row normally
// matches no group.
std::int64_t GroupIdOf(const ContactRow& row) {
    return std::strtoll(row.Data(kGroupIdColumn).c_str(), nullptr, 10);
}

bool IsAscii(const std::string& text) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative there and pass
    // the test.
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The phone's display name of a contact: family name first for Chinese names.
void UpdateDisplayName(PhoneContact& contact) {
    std::vector<ContactRow>& names = contact.Rows(kRowName);
    if (names.empty()) {
        return;
    }
    ContactRow& name = names.front();
    // These are references into the name row, and the display name is written to a different
    // column only after they have been read. Family 王 and given 伟 give 王伟; James and Smith give
    // James Smith, with no double space for the empty middle name.
    const std::string& given = name.Data(kGivenNameColumn);
    const std::string& middle = name.Data(kMiddleNameColumn);
    const std::string& family = name.Data(kFamilyNameColumn);
    std::string display;
    if (!IsAscii(given) || !IsAscii(family)) {
        display = family + middle + given;
    } else {
        for (const std::string* part : {&given, &middle, &family}) {
            if (!part->empty()) {
                display += (display.empty() ? "" : " ") + *part;
            }
        }
    }
    // Whatever display name the PC sent is overwritten, so this column always follows from the
    // other name parts.
    name.Data(kDisplayNameColumn) = display;
}

std::string ToHex(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char byte : bytes) {
        // Without the cast a byte such as 0x89 could be negative and index outside kDigits. As
        // unsigned it splits into 8 and 9 and gives the text 89.
        const auto value = static_cast<unsigned char>(byte);
        hex += kDigits[value >> 4];
        hex += kDigits[value & 15];
    }
    return hex;
}

bool FromHex(const std::string& hex, std::string& bytes) {
    const auto digit = [](char c) {
        // Accepts lower-case digits only, matching what ToHex writes; 8F is refused.
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    // Two digits make one byte, so an odd length cannot be valid. Empty text is valid and gives no
    // bytes. After a failure in the loop, bytes may hold the part already decoded.
    if (hex.size() % 2 != 0) {
        return false;
    }
    bytes.clear();
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = digit(hex[i]);
        const int low = digit(hex[i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        bytes += static_cast<char>(high << 4 | low);
    }
    return true;
}

// ---- the saved form

Json::Value SaveRow(const ContactRow& row) {
    Json::Value out(Json::objectValue);
    out["id"] = Json::Int64(row.rowId);
    out["type"] = row.type;
    if (!row.label.empty()) {
        out["label"] = row.label;
    }
    Json::Value data(Json::objectValue);
    // Empty columns are left out to keep the file small; LoadRow leaves a column that is not named
    // as the new row has it. The contact's id is not written either, since the row is saved inside
    // its contact.
    for (int column = 1; column <= kContactRowColumns; ++column) {
        if (!row.Data(column).empty()) {
            data[std::to_string(column)] = row.Data(column);
        }
    }
    out["data"] = data;
    return out;
}

bool LoadRow(const Json::Value& in, std::int64_t contactId, ContactRow& row) {
    if (!in.isObject() || !in["id"].isInt64() || !in["type"].isUInt() ||
        in["type"].asUInt() > 255 || !in["data"].isObject()) {
        return false;
    }
    row.rowId = in["id"].asInt64();
    row.contactId = contactId;
    row.type = static_cast<std::uint8_t>(in["type"].asUInt());
    row.label = in.get("label", "").asString();
    for (const std::string& column : in["data"].getMemberNames()) {
        // A column name that is not a number becomes 0 and is refused with the other out-of-range
        // ones, before the number is used to reach a column.
        const int number = std::atoi(column.c_str());
        if (number < 1 || number > kContactRowColumns || !in["data"][column].isString()) {
            return false;
        }
        row.Data(number) = in["data"][column].asString();
    }
    return true;
}

Json::Value SaveContact(const PhoneContact& contact) {
    Json::Value out(Json::objectValue);
    out["id"] = Json::Int64(contact.id);
    // The photo key is written even for an empty photo, because LoadContact takes the presence of
    // that key as the sign that there is one.
    if (contact.hasPhoto) {
        out["photoRowId"] = Json::Int64(contact.photoRowId);
        out["photo"] = ToHex(contact.photo);
    }
    out["ring"] = contact.ring;
    out["favourite"] = contact.favourite;
    out["storage"] = contact.storage;
    out["voiceMail"] = contact.voiceMail;
    Json::Value rows(Json::objectValue);
    for (int kind = kRowName; kind <= kRowEvent; ++kind) {
        const auto& held = contact.Rows(static_cast<ContactRowKind>(kind));
        if (held.empty()) {
            continue;
        }
        Json::Value list(Json::arrayValue);
        for (const ContactRow& row : held) {
            list.append(SaveRow(row));
        }
        // Kinds count from kRowName, which is 1, while the names array starts at 0. LoadContact
        // uses the same shift, so the order of kKindNames must follow the order of the kinds.
        rows[kKindNames[kind - 1]] = list;
    }
    out["rows"] = rows;
    return out;
}

bool LoadFlagByte(const Json::Value& in, std::uint8_t& value) {
    // A missing key reads as null, which is not an unsigned number, so it fails here just like a
    // value above 255 that would be cut off by the cast.
    if (!in.isUInt() || in.asUInt() > 255) {
        return false;
    }
    value = static_cast<std::uint8_t>(in.asUInt());
    return true;
}

bool LoadContact(const Json::Value& in, PhoneContact& contact) {
    if (!in.isObject() || !in["id"].isInt64() || !in["rows"].isObject() || !in["ring"].isString() ||
        !LoadFlagByte(in["favourite"], contact.favourite) ||
        !LoadFlagByte(in["storage"], contact.storage) ||
        !LoadFlagByte(in["voiceMail"], contact.voiceMail)) {
        return false;
    }
    contact.id = in["id"].asInt64();
    contact.ring = in["ring"].asString();
    contact.hasPhoto = in.isMember("photo");
    if (contact.hasPhoto && (!in["photoRowId"].isInt64() || !in["photo"].isString() ||
                             !FromHex(in["photo"].asString(), contact.photo))) {
        return false;
    }
    contact.photoRowId = contact.hasPhoto ? in["photoRowId"].asInt64() : 0;
    for (int kind = kRowName; kind <= kRowEvent; ++kind) {
        const Json::Value& list = in["rows"][kKindNames[kind - 1]];
        // A missing kind is normal, as SaveContact skips empty ones; a value that is present but
        // is not a list makes the whole load fail.
        if (list.isNull()) {
            continue;
        }
        if (!list.isArray()) {
            return false;
        }
        for (const Json::Value& saved : list) {
            ContactRow row;
            if (!LoadRow(saved, contact.id, row)) {
                return false;
            }
            contact.Rows(static_cast<ContactRowKind>(kind)).push_back(std::move(row));
        }
    }
    return true;
}

Json::Value SaveGroup(const PhoneGroup& group) {
    Json::Value out(Json::objectValue);
    out["id"] = Json::Int64(group.id);
    out["name"] = group.name;
    out["icon"] = ToHex(group.icon);
    out["builtIn"] = group.builtIn;
    return out;
}

bool LoadGroup(const Json::Value& in, PhoneGroup& group) {
    if (!in.isObject() || !in["id"].isInt64() || !in["name"].isString() || !in["icon"].isString() ||
        !in["builtIn"].isBool()) {
        return false;
    }
    group.id = in["id"].asInt64();
    group.name = in["name"].asString();
    group.builtIn = in["builtIn"].asBool();
    return FromHex(in["icon"].asString(), group.icon);
}

}  // namespace

// ---- saving and loading

void ContactsSection::Save(Json::Value& out) const {
    out = Json::Value(Json::objectValue);
    // The counters are saved because they cannot be worked out from the contents. If contact 3 was
    // the newest and has been deleted, the next id must be 4, while the highest stored id would
    // suggest 3.
    out["nextContactId"] = Json::Int64(nextContactId_);
    out["nextRowId"] = Json::Int64(nextRowId_);
    out["nextGroupId"] = Json::Int64(nextGroupId_);
    Json::Value groups(Json::arrayValue);
    for (const auto& [id, group] : groups_) {
        groups.append(SaveGroup(group));
    }
    out["groups"] = groups;
    Json::Value contacts(Json::arrayValue);
    for (const auto& [id, contact] : contacts_) {
        contacts.append(SaveContact(contact));
    }
    out["contacts"] = contacts;
}

bool ContactsSection::Load(const Json::Value& in) {
    if (!in.isObject() || !in["nextContactId"].isInt64() || !in["nextRowId"].isInt64() ||
        !in["nextGroupId"].isInt64() || !in["groups"].isArray() || !in["contacts"].isArray()) {
        return false;
    }
    // Everything is read into local maps first, so a bad entry anywhere returns false with the
    // section still as it was. Of two entries with the same id, the later one stays.
    std::map<std::int64_t, PhoneGroup> groups;
    for (const Json::Value& saved : in["groups"]) {
        PhoneGroup group;
        if (!LoadGroup(saved, group)) {
            return false;
        }
        groups[group.id] = std::move(group);
    }
    std::map<std::int64_t, PhoneContact> contacts;
    for (const Json::Value& saved : in["contacts"]) {
        PhoneContact contact;
        if (!LoadContact(saved, contact)) {
            return false;
        }
        contacts[contact.id] = std::move(contact);
    }
    groups_ = std::move(groups);
    contacts_ = std::move(contacts);
    nextContactId_ = in["nextContactId"].asInt64();
    nextRowId_ = in["nextRowId"].asInt64();
    nextGroupId_ = in["nextGroupId"].asInt64();
    return true;
}

void ContactsSection::FillSample(std::uint32_t seed) {
    *this = ContactsSection();
    struct SampleGroup {
        const char* name;
        bool builtIn;
    };
    // The counters were just reset, so these groups get ids 1 to 6, the built-in ones being 1 to
    // 3. They must be added before the contacts, which pick their memberships from them.
    for (const SampleGroup& group :
         {SampleGroup{"Coworkers", true}, SampleGroup{"Family", true}, SampleGroup{"Friends", true},
          SampleGroup{"同学", false}, SampleGroup{"客户", false}, SampleGroup{"VIP", false}}) {
        PhoneGroup added;
        added.name = group.name;
        added.builtIn = group.builtIn;
        AddGroup(std::move(added));
    }
    AddSampleContacts(*this, seed, kSampleContacts);
}

// ---- contacts

const PhoneContact* ContactsSection::FindContact(std::int64_t id) const {
    // The pointer leads into the map and stays valid until that contact is erased or the map is
    // replaced; adding other contacts does not move it.
    const auto found = contacts_.find(id);
    return found != contacts_.end() ? &found->second : nullptr;
}

void ContactsSection::StoreRows(PhoneContact& contact, ContactRowKind kind,
                                std::vector<ContactRow> rows, const std::vector<ContactRow>* kept) {
    for (ContactRow& row : rows) {
        // A row keeps its id only if a row in kept already has it. An unknown id from the PC is
        // replaced, so it cannot collide with one given out elsewhere. With kept null, each row
        // gets a new id.
        const bool keepsId =
            kept && row.rowId != 0 &&
            std::any_of(kept->begin(), kept->end(),
                        [&row](const ContactRow& held) { return held.rowId == row.rowId; });
        if (!keepsId) {
            row.rowId = NewRowId();
        }
        row.contactId = contact.id;
    }
    contact.Rows(kind) = std::move(rows);
}

std::optional<ContactRow> ContactsSection::MembershipRow(std::int64_t contactId,
                                                         const ContactRow& row) {
    const std::int64_t groupId = GroupIdOf(row);
    if (!groups_.contains(groupId)) {
        return std::nullopt;
    }
    ContactRow membership = row;
    membership.contactId = contactId;
    // The id is written back in plain form, so a row sent with 07 is stored with 7.
    membership.Data(kGroupIdColumn) = std::to_string(groupId);
    return membership;
}

const PhoneContact& ContactsSection::AddContact(PhoneContact contact) {
    // Ids are given in a fixed order: photo, then the rows by kind, then memberships. In an empty
    // section, a contact with a photo, a name, two phone numbers and one valid membership gets row
    // ids 1, 2, 3 and 4, and 5.
    contact.id = nextContactId_++;
    contact.photoRowId = contact.hasPhoto ? NewRowId() : 0;
    if (!contact.hasPhoto) {
        contact.photo.clear();
    }
    if (contact.storage > kLastStorage) {
        contact.storage = 0;
    }
    for (const ContactRowKind kind : kMergedKinds) {
        // A new contact has nothing to remove.
        std::erase_if(contact.Rows(kind), IsRemovalRow);
    }
    for (int kind = kRowName; kind <= kRowEvent; ++kind) {
        if (kind != kRowMembership) {
            const auto rowKind = static_cast<ContactRowKind>(kind);
            StoreRows(contact, rowKind, std::move(contact.Rows(rowKind)), nullptr);
        }
    }
    const std::vector<ContactRow> asked = std::move(contact.Rows(kRowMembership));
    // MergeMemberships adds to what the contact already holds, so the list must start empty or the
    // sent rows would count as stored and be taken for duplicates.
    contact.Rows(kRowMembership).clear();
    MergeMemberships(contact, asked);
    UpdateDisplayName(contact);
    const std::int64_t id = contact.id;
    return contacts_[id] = std::move(contact);
}

void ContactsSection::MergeRows(PhoneContact& stored, ContactRowKind kind,
                                const std::vector<ContactRow>& rows) {
    std::vector<ContactRow>& held = stored.Rows(kind);
    for (const ContactRow& row : rows) {
        // The search is repeated for each row because erasing or adding invalidates earlier
        // iterators. A row id of 0 never matches, so such a row is added as new.
        const auto found = std::find_if(held.begin(), held.end(), [&row](const ContactRow& h) {
            return row.rowId != 0 && h.rowId == row.rowId;
        });
        if (IsRemovalRow(row)) {
            // Removing a row that is already gone is not an error; the rest of the update still
            // applies.
            if (found != held.end()) {
                held.erase(found);
            }
            continue;
        }
        ContactRow changed = row;
        changed.contactId = stored.id;
        if (found != held.end()) {
            *found = std::move(changed);
        } else {
            // An id that matched nothing is replaced by a fresh one. A row that did match keeps
            // its id, since that is the id it was found by.
            changed.rowId = NewRowId();
            held.push_back(std::move(changed));
        }
    }
}

void ContactsSection::MergeMemberships(PhoneContact& stored, const std::vector<ContactRow>& rows) {
    std::vector<ContactRow>& held = stored.Rows(kRowMembership);
    for (const ContactRow& row : rows) {
        if (IsRemovalRow(row)) {
            // The row id of a removed membership is the group's id.
            std::erase_if(held, [&row](const ContactRow& h) { return GroupIdOf(h) == row.rowId; });
            continue;
        }
        std::optional<ContactRow> membership = MembershipRow(stored.id, row);
        // Skips groups that do not exist and groups the contact is already in. Rows added earlier
        // in this loop count too, so naming group 4 twice stores one membership and uses one row
        // id.
        if (!membership || std::any_of(held.begin(), held.end(), [&](const ContactRow& h) {
                return GroupIdOf(h) == GroupIdOf(*membership);
            })) {
            continue;
        }
        membership->rowId = NewRowId();
        held.push_back(std::move(*membership));
    }
}

const PhoneContact* ContactsSection::UpdateContact(const PhoneContact& changes) {
    const auto found = contacts_.find(changes.id);
    if (found == contacts_.end()) {
        return nullptr;
    }
    PhoneContact& stored = found->second;
    if (changes.hasPhoto) {
        // The photo row keeps its id only when the PC names the one stored; otherwise the picture
        // counts as a new row. An update without a photo removes the stored one.
        const bool samePhotoRow = stored.hasPhoto && changes.photoRowId == stored.photoRowId;
        stored.photoRowId = samePhotoRow ? stored.photoRowId : NewRowId();
        stored.hasPhoto = true;
        stored.photo = changes.photo;
    } else {
        stored.hasPhoto = false;
        stored.photoRowId = 0;
        stored.photo.clear();
    }
    for (const ContactRowKind kind : kReplacedKinds) {
        // The rows as they were tell StoreRows which ids it may keep. A stored row the update does
        // not name is dropped, so an update without notes clears them.
        const std::vector<ContactRow> before = stored.Rows(kind);
        StoreRows(stored, kind, changes.Rows(kind), &before);
    }
    for (const ContactRowKind kind : kMergedKinds) {
        MergeRows(stored, kind, changes.Rows(kind));
    }
    MergeMemberships(stored, changes.Rows(kRowMembership));
    stored.ring = changes.ring;
    stored.favourite = changes.favourite;
    stored.voiceMail = changes.voiceMail;
    // Must come after the name rows are replaced, as it reads the new name parts.
    UpdateDisplayName(stored);
    return &stored;
}

std::optional<PhoneContact> ContactsSection::DeleteContact(std::int64_t id) {
    const auto found = contacts_.find(id);
    if (found == contacts_.end()) {
        return std::nullopt;
    }
    // The contact is moved out before its entry is erased, so the caller owns the result and it
    // stays valid after the store changes.
    PhoneContact deleted = std::move(found->second);
    contacts_.erase(found);
    return deleted;
}

void ContactsSection::DeleteAllContacts() {
    // The id counters are left alone, so contacts added afterwards continue the numbering.
    contacts_.clear();
}

bool ContactsSection::SetFavourite(std::int64_t id, bool favourite) {
    const auto found = contacts_.find(id);
    if (found == contacts_.end()) {
        return false;
    }
    found->second.favourite = favourite ? 1 : 0;
    return true;
}

// ---- groups

std::optional<PhoneGroup> ContactsSection::AddGroup(PhoneGroup group) {
    // Checked before the counter moves, so a refused group uses up no id.
    if (group.name.empty()) {
        return std::nullopt;
    }
    group.id = nextGroupId_++;
    return groups_[group.id] = std::move(group);
}

std::optional<PhoneGroup> ContactsSection::UpdateGroup(const PhoneGroup& changes) {
    const auto found = groups_.find(changes.id);
    // The builtIn flag is tested on the stored group. The one in changes is ignored, so an update
    // cannot alter it.
    if (found == groups_.end() || found->second.builtIn || changes.name.empty()) {
        return std::nullopt;
    }
    found->second.name = changes.name;
    found->second.icon = changes.icon;
    return found->second;
}

std::optional<PhoneGroup> ContactsSection::DeleteGroup(std::int64_t id) {
    const auto found = groups_.find(id);
    if (found == groups_.end() || found->second.builtIn) {
        return std::nullopt;
    }
    PhoneGroup deleted = std::move(found->second);
    groups_.erase(found);
    // Contacts refer to a group only by the number in their membership rows, so every contact has
    // to be searched; otherwise rows naming the deleted group would remain.
    for (auto& [contactId, contact] : contacts_) {
        std::erase_if(contact.Rows(kRowMembership),
                      [id](const ContactRow& row) { return GroupIdOf(row) == id; });
    }
    return deleted;
}

}  // namespace vexa::phonesim
