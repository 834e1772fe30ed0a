/*
 * Holds a contact group's id, name, icon, built-in flag and member list in a record of its own,
 * and gives it stream forms for the PC and the phone. Each method that reads or changes the
 * members goes through SettledMembers, which lets the cache carry out its pending removals first.
 * The two stream layouts differ: Deserialize expects a flag byte at the end that Serialize does
 * not write.
 */
#include "common/contact_group.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/kor_last_error.h"
#include "korlib/data/contact_group_record.h"
#include "korlib/data/contact_name_order.h"
#include "korlib/data/contact_text_rules.h"
#include "korlib/data/record_reader.h"

namespace vexa {

Group::Group() : record_(new GroupRecord) {}

Group::~Group() {
    delete record_;
}

// The group deletes itself, so it must have been made with new and must not be touched after this
// call.
void Group::FinalRelease() {
    delete this;
}

std::uint64_t Group::GetId() const {
    return record_->id;
}
void Group::SetId(std::uint64_t id) {
    record_->id = id;
}
bool Group::IsTransient() const {
    return record_->id == 0;
}

const wchar_t* Group::GetName() const {
    return record_->name.c_str();
}

bool Group::SetName(const wchar_t* name) {
    const std::wstring_view text = TextOrEmpty(name);
    if (text.empty()) {
        return RefuseWith(err_invalid_param);
    }
    if (text.size() > kMaxContactText) {
        return RefuseWith(err_text_too_long);
    }
    record_->name.assign(text);
    return true;
}

const unsigned char* Group::GetIcon() const {
    return record_->icon.Data();
}
unsigned Group::GetIconSize() const {
    return record_->icon.Size();
}
bool Group::SetIcon(const unsigned char* bytes, unsigned size) {
    record_->icon.AssignPicture(bytes, size);
    return true;
}

bool Group::IsDefaultGrp() const {
    return record_->builtIn;
}
void Group::SetDefaultGrp(bool builtIn) {
    record_->builtIn = builtIn;
}

// The member list as it stands once the cache holding the group has settled what it owes.
static std::vector<Contact*>& SettledMembers(GroupRecord& record) {
    // A group outside a cache has no keeper, and its list is current as it stands. The reference
    // returned is to the live list, so changes through it stay in the record.
    if (record.keeper) {
        record.keeper->SettleMembers();
    }
    return record.members;
}

int Group::GetContactCount() const {
    return static_cast<int>(SettledMembers(*record_).size());
}

Contact* Group::GetContact(int i) const {
    const auto& members = SettledMembers(*record_);
    // The sign is tested before the cast, which would turn -1 into a huge index.
    return i >= 0 && static_cast<std::size_t>(i) < members.size() ? members[i] : nullptr;
}

void Group::AddContact(Contact* contact) {
    auto& members = SettledMembers(*record_);
    // The search keeps the rule that no contact is in the list twice; a null contact is ignored.
    if (contact && std::find(members.begin(), members.end(), contact) == members.end()) {
        members.push_back(contact);
    }
}

void Group::RemoveContact(Contact* contact) {
    std::erase(SettledMembers(*record_), contact);
}

void Group::ClearContacts() {
    SettledMembers(*record_).clear();
}

void Group::SortContacts() {
    SortContactsByName(SettledMembers(*record_));
}

// The PC's record: id, icon, name and two reserved texts, always empty.
std::uint32_t Group::Serialize(ISerializeStream* stream) {
    if (!stream) {
        return 0;
    }
    std::uint32_t written = stream->WriteInt64(static_cast<std::int64_t>(record_->id));
    written += stream->WriteBytes(record_->icon.Data(), record_->icon.Size());
    written += stream->WriteString(record_->name.c_str());
    written += stream->WriteString(L"");
    written += stream->WriteString(L"");
    return written;
}

// The phone's record adds the built-in flag. An empty name is refused by SetName (20021)
// and leaves the name as it was.
bool Group::Deserialize(ISerializeStream* stream) {
    if (!stream) {
        return false;
    }
    RecordReader reader(*stream);
    std::int64_t id = 0;
    std::unique_ptr<unsigned char[]> icon;
    std::uint32_t iconSize = 0;
    std::wstring name;
    std::wstring reserved;
    std::uint8_t builtIn = 0;
    // Everything goes into locals first, so a record that ends early leaves the group as it was.
    // Both reserved texts must be read to reach the flag.
    if (!reader.Int64(id) || !reader.Bytes(icon, iconSize) || !reader.Text(name) ||
        !reader.Text(reserved) || !reader.Text(reserved) || !reader.Byte(builtIn)) {
        return false;
    }
    record_->id = static_cast<std::uint64_t>(id);
    SetIcon(icon.get(), iconSize);
    // Cut before SetName, which would refuse a name over the limit instead of shortening it. Its
    // result is not passed on, so a refused name still ends in true.
    SetName(CutToContactLimit(std::move(name)).c_str());
    record_->builtIn = builtIn != 0;
    return true;
}

}  // namespace vexa
