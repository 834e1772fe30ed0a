// The list, contact and entry objects of libBrisk.
#include <new>

#include "outside/brisk/brisk.h"
#include "outside/brisk/vcard_text.h"
#include "platform/base/text_compare.h"

namespace {

// Type parameters the vCard standard defines, per kind of entry; every other type of such an
// entry is its non-standard type.
const std::vector<std::wstring_view>& StandardTypes(VCardEntry::Kind kind) {
    // The lists are built once, on first use, and handed out by reference. An empty list tells
    // GetXType that the kind has no standard types to compare with.
    static const std::vector<std::wstring_view> kTel{
        L"PREF", L"WORK",  L"HOME", L"VOICE", L"FAX",   L"MSG", L"CELL", L"PAGER",
        L"BBS",  L"MODEM", L"CAR",  L"ISDN",  L"VIDEO", L"PCS", L"TEXT", L"TEXTPHONE"};
    static const std::vector<std::wstring_view> kEmail{
        L"INTERNET", L"X400",      L"PREF",       L"HOME",    L"WORK",
        L"AOL",      L"APPLELINK", L"ATTMAIL",    L"CIS",     L"EWORLD",
        L"IBMMAIL",  L"MCIMAIL",   L"POWERSHARE", L"PRODIGY", L"TLX"};
    static const std::vector<std::wstring_view> kUrl{L"PREF", L"HOME", L"WORK"};
    static const std::vector<std::wstring_view> kAddress{L"DOM",  L"INTL", L"POSTAL", L"PARCEL",
                                                         L"HOME", L"WORK", L"PREF"};
    static const std::vector<std::wstring_view> kNone;
    switch (kind) {
        case VCardEntry::Kind::tel:
            return kTel;
        case VCardEntry::Kind::email:
            return kEmail;
        case VCardEntry::Kind::url:
            return kUrl;
        case VCardEntry::Kind::address:
            return kAddress;
        default:
            return kNone;
    }
}

// Fixes the number of parts for the life of an entry. Zero means the entry holds one plain value
// instead, and the reader chooses between SetParts and SetValue by it.
int PartCountOf(VCardEntry::Kind kind) {
    switch (kind) {
        case VCardEntry::Kind::name:
            return 5;
        case VCardEntry::Kind::address:
            return 7;
        case VCardEntry::Kind::org:
            return 2;
        default:
            return 0;
    }
}

// Both URL lists share one kind, and so one set of standard types; notes, groups and messenger
// names fall to plain text.
VCardEntry::Kind KindOf(VCardListKind kind) {
    switch (kind) {
        case vcard_tel:
            return VCardEntry::Kind::tel;
        case vcard_email:
            return VCardEntry::Kind::email;
        case vcard_url:
        case vcard_url2:
            return VCardEntry::Kind::url;
        case vcard_address:
            return VCardEntry::Kind::address;
        default:
            return VCardEntry::Kind::text;
    }
}

// The name and the organization need their own kinds because these carry parts, and the photo
// because it carries bytes.
VCardEntry::Kind KindOf(VCardContact::Single which) {
    switch (which) {
        case VCardContact::Single::name:
            return VCardEntry::Kind::name;
        case VCardContact::Single::org:
            return VCardEntry::Kind::org;
        case VCardContact::Single::photo:
            return VCardEntry::Kind::photo;
        default:
            return VCardEntry::Kind::text;
    }
}

// Lets the setters take null as empty text, since building a string view from a null pointer is
// undefined.
std::wstring_view TextOf(const wchar_t* text) {
    return text ? std::wstring_view(text) : std::wstring_view();
}

}  // namespace

// ---- VCardEntry ----

VCardEntry::VCardEntry(Kind kind)
    : kind_(kind), parts_(PartCountOf(kind)), partPresent_(PartCountOf(kind), false) {}

VCardEntry::~VCardEntry() = default;

// Marks the entry present even when the value is null or empty; HasContent is the test for
// something worth showing.
void VCardEntry::SetValue(const wchar_t* value) {
    value_ = TextOf(value);
    present_ = true;
}

// Null, empty and repeated types are dropped, with case ignored: after CELL, adding cell changes
// nothing. The second argument is not used.
void VCardEntry::AddParam(const wchar_t* type, int) {
    if (type && *type && !HasParam(type)) {
        params_.emplace_back(type);
    }
}

bool VCardEntry::HasParam(const wchar_t* type) const {
    for (const std::wstring& param : params_) {
        if (vexa::text::EqualsIgnoringCase(param, TextOf(type))) {
            return true;
        }
    }
    return false;
}

// Returns the first type, in the order added, that is not in the kind's standard list: CELL
// followed by X-DESK on a telephone gives X-DESK. The pointer leads into the entry's own string,
// so it must not be kept across changes to the parameters.
const wchar_t* VCardEntry::GetXType() const {
    const auto& standard = StandardTypes(kind_);
    if (standard.empty()) {
        return nullptr;
    }
    for (const std::wstring& param : params_) {
        bool known = false;
        for (std::wstring_view type : standard) {
            known = known || vexa::text::EqualsIgnoringCase(param, type);
        }
        if (!known) {
            return param.c_str();
        }
    }
    return nullptr;
}

// An index out of range gives empty text rather than null, so a caller can use the result
// directly.
const wchar_t* VCardEntry::GetPart(int index) const {
    return index >= 0 && index < PartCount() ? parts_[index].c_str() : L"";
}

// An index out of range changes nothing, not even the presence flags. A null text stores an empty
// part that still counts as present.
void VCardEntry::SetPart(int index, const wchar_t* text) {
    if (index >= 0 && index < PartCount()) {
        parts_[index] = TextOf(text);
        partPresent_[index] = true;
        present_ = true;
    }
}

// Tells a part set to empty text from one never set, which GetPart alone cannot do.
bool VCardEntry::HasPart(int index) const {
    return index >= 0 && index < PartCount() && partPresent_[index];
}

// The size is zeroed before the checks, so a null result goes with size 0. The bytes stay owned by
// the entry and the pointer lasts only until its data changes.
const unsigned char* VCardEntry::GetData(int form, unsigned* size) const {
    if (size) {
        *size = 0;
    }
    if (form != kVCardPhotoRawBytes || data_.empty()) {
        return nullptr;
    }
    if (size) {
        *size = static_cast<unsigned>(data_.size());
    }
    return reinterpret_cast<const unsigned char*>(data_.data());
}

// Copies the bytes. A null pointer counts as zero bytes whatever the size says, which empties the
// data, clears the presence flag and still returns true.
bool VCardEntry::SetData(int form, const unsigned char* bytes, unsigned size) {
    if (form != kVCardPhotoRawBytes) {
        return false;
    }
    try {
        data_.assign(reinterpret_cast<const char*>(bytes), bytes ? size : 0);
    } catch (const std::bad_alloc&) {
        data_.clear();
        return false;
    }
    present_ = !data_.empty();
    return true;
}

// Looks at what is stored and not at the presence flag, so an entry set to an empty value has no
// content.
bool VCardEntry::HasContent() const {
    if (!value_.empty() || !data_.empty()) {
        return true;
    }
    for (const std::wstring& part : parts_) {
        if (!part.empty()) {
            return true;
        }
    }
    return false;
}

// ---- VCardContact ----

VCardContact::VCardContact() = default;
VCardContact::~VCardContact() = default;

// Creates the entry on first request and keeps it in its slot, so later calls return the same
// object. A non-null result therefore does not mean the card had the property; callers need
// IsPresent for that.
VCardEntry* VCardContact::Make(Single which) {
    auto& slot = singles_[static_cast<int>(which)];
    if (!slot) {
        slot.reset(new (std::nothrow) VCardEntry(KindOf(which)));
    }
    return slot.get();
}

// Unlike Make, creates nothing, and gives null for an entry never requested.
VCardEntry* VCardContact::Find(Single which) const {
    return singles_[static_cast<int>(which)].get();
}

void VCardContact::AddRefusal(VCardRefusal refusal) {
    try {
        refusals_.push_back(std::move(refusal));
    } catch (const std::bad_alloc&) {
        // the refusal goes unnamed; the value stays refused
    }
}

VCardEntry* VCardContact::GetName() {
    return Make(Single::name);
}
VCardEntry* VCardContact::GetFormattedName() {
    return Make(Single::formatted_name);
}
// Stores the flag only; GetNickname hands out its entry whether it is set or not.
void VCardContact::EnableNickname(int enable) {
    nicknameEnabled_ = enable != 0;
}
VCardEntry* VCardContact::GetNickname() {
    return Make(Single::nickname);
}
VCardEntry* VCardContact::GetPhoneticGivenName() {
    return Make(Single::phonetic_given);
}
VCardEntry* VCardContact::GetPhoneticFamilyName() {
    return Make(Single::phonetic_family);
}
VCardEntry* VCardContact::GetTitle() {
    return Make(Single::title);
}
VCardEntry* VCardContact::GetBirthday() {
    return Make(Single::birthday);
}
VCardEntry* VCardContact::GetOrganization() {
    return Make(Single::org);
}
VCardEntry* VCardContact::GetPhoto() {
    return Make(Single::photo);
}

// The kind is checked before it is used as an array index, and an unknown one counts as an empty
// list.
int VCardContact::GetCount(VCardListKind kind) const {
    return kind >= 0 && kind < vcard_list_kind_count ? static_cast<int>(lists_[kind].size()) : 0;
}

// GetCount gives 0 for an unknown kind, so the index test covers a bad kind as well.
VCardEntry* VCardContact::GetAt(VCardListKind kind, int index) const {
    if (index < 0 || index >= GetCount(kind)) {
        return nullptr;
    }
    return lists_[kind][index].get();
}

// The contact owns the new entry. Each entry is held through its own pointer, so the returned
// address survives later appends.
VCardEntry* VCardContact::Append(VCardListKind kind) {
    if (kind < 0 || kind >= vcard_list_kind_count) {
        return nullptr;
    }
    try {
        lists_[kind].push_back(std::make_unique<VCardEntry>(KindOf(kind)));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return lists_[kind].back().get();
}

// ---- VCardList ----

VCardList::VCardList() = default;
VCardList::~VCardList() = default;

VCardContact* VCardList::GetAt(int index) const {
    return index >= 0 && index < GetCount() ? contacts_[index].get() : nullptr;
}

// Does not look at the contact limit; the reader applies that itself before it calls Adopt.
VCardContact* VCardList::AppendNew() {
    try {
        contacts_.push_back(std::make_unique<VCardContact>());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return contacts_.back().get();
}

// Takes over ownership. Running out of memory here throws, unlike in AppendNew, and ReadVCards
// catches it.
void VCardList::Adopt(std::unique_ptr<VCardContact> contact) {
    contacts_.push_back(std::move(contact));
}

extern "C" {

// Null when memory runs out. The list must be given back through LVCARD_FreeMultiContactVcard.
VCardList* LVCARD_NewMultiContactVcard() {
    return new (std::nothrow) VCardList();
}

// Frees the contacts and entries too, so pointers obtained from the list end with it. Null is
// accepted.
void LVCARD_FreeMultiContactVcard(VCardList* list) {
    delete list;
}
}
