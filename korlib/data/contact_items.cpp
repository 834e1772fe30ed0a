// The six item classes of a contact. They share one record layout and the helpers below;
// each class only names its columns and its rules.
#include <algorithm>
#include <cwchar>

#include "common/contact_items.h"
#include "common/kor_last_error.h"
#include "korlib/data/contact_record.h"
#include "korlib/data/contact_text_rules.h"
#include "korlib/data/record_reader.h"

namespace vexa {
namespace {

// The type of a new phone, e-mail, address or web item: equal to no real type.
constexpr std::uint8_t kNoTypeChosen = 85;
// The protocol of a new instant-messaging item: QQ.
constexpr const wchar_t* kNewImProtocol = L"4";

// Columns of each kind.
constexpr int kNumberColumn = 1;    // phone number, e-mail address, IM account, URL
constexpr int kProtocolColumn = 5;  // IM protocol
constexpr int kStreetColumn = 4;
constexpr int kCityColumn = 7;
constexpr int kStateColumn = 8;
constexpr int kPostalCodeColumn = 9;
constexpr int kCountryColumn = 10;
// Column numbers repeat between kinds: 4 is the street of an address but the position of an
// organisation, and 5 the protocol or the department. Each item holds the row of one kind, so they
// do not meet.
constexpr int kCompanyColumn = 1;
constexpr int kPositionColumn = 4;
constexpr int kDepartmentColumn = 5;

// The thread's buffer of OrgaItem::GetCombinedName, in characters with the terminator.
constexpr std::size_t kCombinedNameBuffer = 512;

std::uint64_t IdOf(const Contact* owner) {
    return owner ? owner->GetId() : 0;
}

// The caller owns the record. With `takeOwnerId` false the contact id starts at 0, as for e-mail
// items; SerializeItem sets it afresh in either case.
ContactItemRecord* NewRecord(Contact* owner, std::uint8_t type, bool takeOwnerId) {
    auto* record = new ContactItemRecord;
    record->owner = owner;
    record->row.type = type;
    record->row.contactId = takeOwnerId ? IdOf(owner) : 0;
    return record;
}

template <typename Item>
ContactDataRow& RowOf(Item& item) {
    return ContactItemAccess::Record(item).row;
}

template <typename Item>
const ContactDataRow& RowOf(const Item& item) {
    return ContactItemAccess::Record(item).row;
}

template <typename Item>
Item* CloneItem(const Item& item, Contact* owner) {
    auto* clone = new Item(owner);
    ContactDataRow& row = RowOf(*clone);
    // The constructor has set the new owner and its kind's defaults; this assignment replaces the
    // default row, while the record's owner stays the new one.
    row = RowOf(item);
    row.contactId = 0;  // filled in when the clone is written
    return clone;
}

// Written with the owner's id as contact id.
template <typename Item>
std::uint32_t SerializeItem(Item& item, ISerializeStream* stream) {
    if (!stream) {
        return 0;
    }
    ContactItemRecord& record = ContactItemAccess::Record(item);
    // Taken at each write, because the owner may have received its id after the item was made. An
    // item without owner is written with contact id 0.
    record.row.contactId = IdOf(record.owner);
    return WriteDataRow(*stream, record.row);
}

// The row changes only when it was read whole.
template <typename Item>
bool DeserializeItem(Item& item, ISerializeStream* stream) {
    if (!stream) {
        return false;
    }
    RecordReader reader(*stream);
    ContactDataRow row;
    if (!ReadDataRow(reader, row)) {
        return false;
    }
    // Only membership rows cache a group, so an item's row holds none.
    row.group = nullptr;
    // Replaces the type, ids and texts together; the owner is kept outside the row and does not
    // change. Text pointers handed out earlier must not be used after this.
    RowOf(item) = std::move(row);
    return true;
}

// SetType of every item kind but instant messaging. A custom type (0) needs a label, at
// most `labelLimit` characters long when that is not 0.
bool SetRowType(ContactDataRow& row, int type, const wchar_t* label, std::size_t labelLimit) {
    if (type != 0) {
        // A change to a real type clears the old label: going from custom "Boat" to type 2 leaves
        // type 2 and an empty label. Setting type 2 again changes nothing.
        if (type != row.type) {
            row.type = static_cast<std::uint8_t>(type);
            row.MutableLabel().clear();
        }
        return true;
    }
    const std::wstring_view text = TextOrEmpty(label);
    if (text.empty()) {
        return RefuseWith(err_invalid_param);
    }
    // Phone, web and organisation items pass 0 and so set no limit; e-mail and address items pass
    // kMaxCustomLabel. Both refusals come before the row is touched, so the old type and label
    // remain.
    if (labelLimit != 0 && text.size() > labelLimit) {
        return RefuseWith(err_text_too_long);
    }
    row.type = 0;
    AssignWhenDifferent(row.MutableLabel(), text);
    return true;
}

// A text that must be there: 1 to 200 characters.
bool SetRequiredText(std::wstring& field, const wchar_t* text) {
    // Callers get `field` from MutableData before the checks run, so the column counts as present
    // even when the text is refused; its content is still unchanged then. Exactly 200 characters
    // pass, 201 do not.
    const std::wstring_view value = TextOrEmpty(text);
    if (value.empty()) {
        return RefuseWith(err_invalid_param);
    }
    if (value.size() > kMaxContactText) {
        return RefuseWith(err_text_too_long);
    }
    AssignWhenDifferent(field, value);
    return true;
}

// A text that may be empty: at most 200 characters.
bool SetOptionalText(std::wstring& field, const wchar_t* text) {
    // Differs from SetRequiredText in that an empty value is accepted and clears the column.
    const std::wstring_view value = TextOrEmpty(text);
    if (value.size() > kMaxContactText) {
        return RefuseWith(err_text_too_long);
    }
    AssignWhenDifferent(field, value);
    return true;
}

}  // namespace

// ---- PhoneItem

PhoneItem::PhoneItem(Contact* owner) : record_(NewRecord(owner, kNoTypeChosen, true)) {}
PhoneItem::~PhoneItem() {
    delete record_;
}
std::uint64_t PhoneItem::GetId() const {
    return record_->row.rowId;
}
// A new item gives kNoTypeChosen cast to the enum here, so code that switches over the types must
// be ready for a value that is none of them.
PhoneType PhoneItem::GetType() const {
    return static_cast<PhoneType>(record_->row.type);
}
// Valid until the label next changes or the item is deleted; copy the text to keep it longer.
const wchar_t* PhoneItem::GetLabel() const {
    return record_->row.Label().c_str();
}
bool PhoneItem::SetType(PhoneType type, const wchar_t* label) {
    return SetRowType(record_->row, type, label, 0);
}
const wchar_t* PhoneItem::GetNumber() const {
    return record_->row.Data(kNumberColumn).c_str();
}
bool PhoneItem::SetNumber(const wchar_t* number) {
    const std::wstring_view text = TextOrEmpty(number);
    // The checks run from empty through length to format, so a number that fails several reports
    // the first. The column is fetched only after all have passed, so a refused number leaves the
    // row untouched.
    if (text.empty()) {
        return RefuseWith(err_invalid_param);
    }
    if (text.size() > kMaxContactText) {
        return RefuseWith(err_text_too_long);
    }
    if (!IsPhoneNumberText(text)) {
        return RefuseWith(err_invalid_format);
    }
    AssignWhenDifferent(record_->row.MutableData(kNumberColumn), text);
    return true;
}
PhoneItem* PhoneItem::Clone(Contact* owner) const {
    return CloneItem(*this, owner);
}
std::uint32_t PhoneItem::Serialize(ISerializeStream* stream) {
    return SerializeItem(*this, stream);
}
bool PhoneItem::Deserialize(ISerializeStream* stream) {
    return DeserializeItem(*this, stream);
}

// ---- EmailItem

EmailItem::EmailItem(Contact* owner) : record_(NewRecord(owner, kNoTypeChosen, false)) {}
EmailItem::~EmailItem() {
    delete record_;
}
std::uint64_t EmailItem::GetId() const {
    return record_->row.rowId;
}
EmailType EmailItem::GetType() const {
    return static_cast<EmailType>(record_->row.type);
}
const wchar_t* EmailItem::GetLabel() const {
    return record_->row.Label().c_str();
}
bool EmailItem::SetType(EmailType type, const wchar_t* label) {
    return SetRowType(record_->row, type, label, kMaxCustomLabel);
}
const wchar_t* EmailItem::GetEmail() const {
    return record_->row.Data(kNumberColumn).c_str();
}
bool EmailItem::SetEmail(const wchar_t* email) {
    return SetRequiredText(record_->row.MutableData(kNumberColumn), email);
}
EmailItem* EmailItem::Clone(Contact* owner) const {
    return CloneItem(*this, owner);
}
std::uint32_t EmailItem::Serialize(ISerializeStream* stream) {
    return SerializeItem(*this, stream);
}
bool EmailItem::Deserialize(ISerializeStream* stream) {
    return DeserializeItem(*this, stream);
}

// ---- ImItem

ImItem::ImItem(Contact* owner) : record_(NewRecord(owner, 0, true)) {
    // The protocol lives in its own column as decimal text; the row's type byte starts at 0 and
    // SetType does not touch it.
    record_->row.MutableData(kProtocolColumn) = kNewImProtocol;
}
ImItem::~ImItem() {
    delete record_;
}
std::uint64_t ImItem::GetId() const {
    return record_->row.rowId;
}
ImType ImItem::GetType() const {
    const std::wstring& protocol = record_->row.Data(kProtocolColumn);
    const std::uint64_t value = ParseDecimal(protocol);
    // The empty column is tested by itself, so it gives im_none whatever ParseDecimal makes of it;
    // so does a number above im_netmeeting. A new item holds "4" and gives protocol 4.
    return !protocol.empty() && value <= im_netmeeting ? static_cast<ImType>(value) : im_none;
}
bool ImItem::SetType(ImType protocol) {
    // Compares decoded values: when the column holds a number above im_netmeeting, GetType gives
    // im_none, and setting im_none leaves that text in place.
    if (protocol == GetType()) {
        return true;
    }
    std::wstring& column = record_->row.MutableData(kProtocolColumn);
    // Protocols below im_none are stored as their number, so value 4 becomes "4"; im_none and
    // anything above it clear the column, which GetType reads back as im_none.
    if (protocol < im_none) {
        column = std::to_wstring(static_cast<int>(protocol));
    } else {
        column.clear();
    }
    return true;
}
const wchar_t* ImItem::GetNumber() const {
    return record_->row.Data(kNumberColumn).c_str();
}
bool ImItem::SetNumber(const wchar_t* account) {
    return SetRequiredText(record_->row.MutableData(kNumberColumn), account);
}
ImItem* ImItem::Clone(Contact* owner) const {
    return CloneItem(*this, owner);
}
std::uint32_t ImItem::Serialize(ISerializeStream* stream) {
    return SerializeItem(*this, stream);
}
bool ImItem::Deserialize(ISerializeStream* stream) {
    return DeserializeItem(*this, stream);
}

// ---- AddressItem

AddressItem::AddressItem(Contact* owner) : record_(NewRecord(owner, kNoTypeChosen, true)) {}
AddressItem::~AddressItem() {
    delete record_;
}
std::uint64_t AddressItem::GetId() const {
    return record_->row.rowId;
}
AddressType AddressItem::GetType() const {
    return static_cast<AddressType>(record_->row.type);
}
const wchar_t* AddressItem::GetLabel() const {
    return record_->row.Label().c_str();
}
bool AddressItem::SetType(AddressType type, const wchar_t* label) {
    return SetRowType(record_->row, type, label, kMaxCustomLabel);
}
const wchar_t* AddressItem::GetStreet() const {
    return record_->row.Data(kStreetColumn).c_str();
}
const wchar_t* AddressItem::GetCity() const {
    return record_->row.Data(kCityColumn).c_str();
}
const wchar_t* AddressItem::GetState() const {
    return record_->row.Data(kStateColumn).c_str();
}
const wchar_t* AddressItem::GetPostalCode() const {
    return record_->row.Data(kPostalCodeColumn).c_str();
}
const wchar_t* AddressItem::GetCountry() const {
    return record_->row.Data(kCountryColumn).c_str();
}
// An empty street is accepted and clears the column, as in the three setters that follow.
bool AddressItem::SetStreet(const wchar_t* street) {
    return SetOptionalText(record_->row.MutableData(kStreetColumn), street);
}
bool AddressItem::SetCity(const wchar_t* city) {
    return SetOptionalText(record_->row.MutableData(kCityColumn), city);
}
bool AddressItem::SetState(const wchar_t* state) {
    return SetOptionalText(record_->row.MutableData(kStateColumn), state);
}
bool AddressItem::SetCountry(const wchar_t* country) {
    return SetOptionalText(record_->row.MutableData(kCountryColumn), country);
}
// Does not go through SetOptionalText because of the extra digit test; both checks come before
// MutableData, so a refused code leaves the row untouched.
bool AddressItem::SetPostalCode(const wchar_t* postalCode) {
    const std::wstring_view text = TextOrEmpty(postalCode);
    if (text.size() > kMaxContactText) {
        return RefuseWith(err_text_too_long);
    }
    if (!IsDigitText(text)) {
        return RefuseWith(err_invalid_format);
    }
    AssignWhenDifferent(record_->row.MutableData(kPostalCodeColumn), text);
    return true;
}
// Street "1 Main St", city "Rome", no state, code "00100" and country "Italy" give "1 Main St
// Rome, 00100 Italy". Street, state and code each bring their own space; the comma is put only
// when a street or city came before, so a country alone stays bare.
std::wstring AddressItem::GetCombinedName() const {
    const ContactDataRow& row = record_->row;
    std::wstring combined;
    if (!row.Data(kStreetColumn).empty()) {
        combined += row.Data(kStreetColumn) + L" ";
    }
    combined += row.Data(kCityColumn);
    if (!combined.empty()) {
        combined += L", ";
    }
    if (!row.Data(kStateColumn).empty()) {
        combined += row.Data(kStateColumn) + L" ";
    }
    if (!row.Data(kPostalCodeColumn).empty()) {
        combined += row.Data(kPostalCodeColumn) + L" ";
    }
    combined += row.Data(kCountryColumn);
    return combined;
}
AddressItem* AddressItem::Clone(Contact* owner) const {
    return CloneItem(*this, owner);
}
std::uint32_t AddressItem::Serialize(ISerializeStream* stream) {
    return SerializeItem(*this, stream);
}
bool AddressItem::Deserialize(ISerializeStream* stream) {
    return DeserializeItem(*this, stream);
}

// ---- OrgaItem

OrgaItem::OrgaItem(Contact* owner) : record_(NewRecord(owner, 0, true)) {}
OrgaItem::~OrgaItem() {
    delete record_;
}
std::uint64_t OrgaItem::GetId() const {
    return record_->row.rowId;
}
OrgaType OrgaItem::GetType() const {
    return static_cast<OrgaType>(record_->row.type);
}
const wchar_t* OrgaItem::GetLabel() const {
    return record_->row.Label().c_str();
}
bool OrgaItem::SetType(OrgaType type, const wchar_t* label) {
    return SetRowType(record_->row, type, label, 0);
}
const wchar_t* OrgaItem::GetCompany() const {
    return record_->row.Data(kCompanyColumn).c_str();
}
const wchar_t* OrgaItem::GetPosition() const {
    return record_->row.Data(kPositionColumn).c_str();
}
const wchar_t* OrgaItem::GetDepartment() const {
    return record_->row.Data(kDepartmentColumn).c_str();
}
// The organisation texts have neither a required value nor a length limit here, so this setter and
// the next two always give true; an empty text clears the column.
bool OrgaItem::SetCompany(const wchar_t* company) {
    AssignWhenDifferent(record_->row.MutableData(kCompanyColumn), TextOrEmpty(company));
    return true;
}
bool OrgaItem::SetPosition(const wchar_t* position) {
    AssignWhenDifferent(record_->row.MutableData(kPositionColumn), TextOrEmpty(position));
    return true;
}
bool OrgaItem::SetDepartment(const wchar_t* department) {
    AssignWhenDifferent(record_->row.MutableData(kDepartmentColumn), TextOrEmpty(department));
    return true;
}
// The result is shared by all organisation items on the thread: the next call, on any item,
// overwrites it. Copy it before asking for another.
const wchar_t* OrgaItem::GetCombinedName() const {
    // One buffer per thread, so that threads that show organisations side by side do not
    // overwrite each other's text.
    thread_local wchar_t buffer[kCombinedNameBuffer];
    const ContactDataRow& row = record_->row;
    // Both spaces are put even around empty parts: position "Lead", no department and company
    // "Shop" give "Lead" and "Shop" with two spaces between them.
    const std::wstring combined = row.Data(kPositionColumn) + L" " + row.Data(kDepartmentColumn) +
                                  L" " + row.Data(kCompanyColumn);
    // One place is kept for the terminator: 600 characters are cut to 511, and the zero goes to
    // index 511.
    const std::size_t length = std::min(combined.size(), kCombinedNameBuffer - 1);
    std::wmemcpy(buffer, combined.data(), length);
    // wmemcpy copies just the characters counted, and the buffer may still hold a longer text from
    // an earlier call.
    buffer[length] = L'\0';
    return buffer;
}
OrgaItem* OrgaItem::Clone(Contact* owner) const {
    return CloneItem(*this, owner);
}
std::uint32_t OrgaItem::Serialize(ISerializeStream* stream) {
    return SerializeItem(*this, stream);
}
bool OrgaItem::Deserialize(ISerializeStream* stream) {
    return DeserializeItem(*this, stream);
}

// ---- WebItem

WebItem::WebItem(Contact* owner) : record_(NewRecord(owner, kNoTypeChosen, true)) {}
WebItem::~WebItem() {
    delete record_;
}
std::uint64_t WebItem::GetId() const {
    return record_->row.rowId;
}
WebType WebItem::GetType() const {
    return static_cast<WebType>(record_->row.type);
}
const wchar_t* WebItem::GetLabel() const {
    return record_->row.Label().c_str();
}
bool WebItem::SetType(WebType type, const wchar_t* label) {
    return SetRowType(record_->row, type, label, 0);
}
const wchar_t* WebItem::GetUrl() const {
    return record_->row.Data(kNumberColumn).c_str();
}
// Takes any text of 1 to 200 characters; the form of the URL is not tested.
bool WebItem::SetUrl(const wchar_t* url) {
    return SetRequiredText(record_->row.MutableData(kNumberColumn), url);
}
WebItem* WebItem::Clone(Contact* owner) const {
    return CloneItem(*this, owner);
}
std::uint32_t WebItem::Serialize(ISerializeStream* stream) {
    return SerializeItem(*this, stream);
}
bool WebItem::Deserialize(ISerializeStream* stream) {
    return DeserializeItem(*this, stream);
}

}  // namespace vexa
