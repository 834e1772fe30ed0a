// vexa::Contact: the PC-side image of one contact of the phone's contact store. A contact
// is a set of data rows (names, nicknames, group memberships, notes, events) and items
// (phone numbers, e-mail, instant messaging, postal addresses, organisations, web
// addresses); it also remembers which stored rows were removed from it, so that the next
// full record it writes tells the phone to delete them.
//
// Text getters return views into the contact, valid until the same field is set again or
// the contact is destroyed; setters copy, and a null text counts as empty. Texts are at most
// 200 characters. Refused edits return false, change nothing and set the device library's
// last error: 20017 unknown name part, 20020 text of the wrong form, 20021 missing text or
// label, 20022 text too long.
#pragma once

#include <cstdint>
#include <string>

#include "common/contact_items.h"
#include "common/contact_types.h"
#include "common/korlib_api.h"
#include "common/serialize_stream.h"

namespace vexa {

class Group;
struct ContactRecord;

class KORLIB_API Contact {
  public:
    Contact();
    // Frees every row and item; the groups it points to belong to the contact system.
    ~Contact();
    Contact(const Contact&) = delete;
    Contact& operator=(const Contact&) = delete;

    // Identity: the phone's id, 0 while the contact is not stored.
    std::uint64_t GetId() const;
    void SetId(std::uint64_t id);
    bool IsTransient() const;

    // The photo's row id and bytes. SetIcon drops the old photo (and then the row id) and
    // keeps a copy of the bytes when 0 < size < 8 MiB; always true.
    std::uint64_t GetIconId() const;
    void SetIconId(std::uint64_t rowId);
    const unsigned char* GetIcon() const;
    unsigned GetIconSize() const;
    bool SetIcon(const unsigned char* bytes, unsigned size);

    // Path of the ring tone on the phone.
    const wchar_t* GetRing() const;
    bool SetRing(const wchar_t* path);

    // Local flags; the setters return true when the value changed.
    bool IsFavorite() const;
    bool SetFavorite(bool favorite);
    bool IsVoiceMail() const;
    bool SetVoiceMail(bool voiceMail);
    // Where the phone keeps the contact: 0 phone memory, 1 and 2 the SIM cards.
    unsigned char GetStorage() const;
    void SetStorage(unsigned char storage);
    // True once the full record has been read.
    bool IsLoadDetail() const;
    void SetLoadDetail(bool loaded);

    // Names live in the first name row, which every name accessor creates when missing.
    const wchar_t* GetFirstName();
    const wchar_t* GetLastName();
    bool SetName(NameType type, const wchar_t* text);
    bool GetformatedName(tagCONTACT_FORMATED_NAME* name);
    // False, without an error code, when a part is longer than 200 characters.
    bool SetformatedName(tagCONTACT_FORMATED_NAME* name);
    // The display name: family name first for names in a double-byte script or made of
    // digits and symbols alone, else "given middle family, suffix".
    std::wstring GetFullName();
    // Null when the contact has no nickname row.
    const wchar_t* GetNickname() const;
    bool SetNickname(const wchar_t* nickname);

    // The first organisation item stands for the contact's organisation.
    bool GetOrganize(std::wstring* company, std::wstring* position, std::wstring* department) const;
    bool SetOrganize(const wchar_t* company, const wchar_t* position, const wchar_t* department);
    bool SetOrgCompany(const wchar_t* company);
    bool SetOrgPosition(const wchar_t* position);
    bool SetOrgDepartment(const wchar_t* department);

    // "yyyy-mm-dd", or null when the contact has no event row.
    const wchar_t* GetBirthday() const;
    // Null or empty clears the birthday; else the text must be "dddd-dd-dd" (else 20020).
    bool SetBirthday(const wchar_t* birthday);

    // Notes.
    int GetRemarkCount() const;
    const wchar_t* GetRemark(int i) const;
    bool AddRemark(const wchar_t* text);
    bool RemoveRemark(int i);
    // An index outside the notes changes nothing and still returns true.
    bool SetRemark(const wchar_t* text, int i);

    // Items, owned by the contact. Add* makes the item, sets its fields and appends it
    // (also storing it in *out when out is not null); when a field is refused nothing is
    // added. Delete* frees the item; it returns true only for an item stored on the phone,
    // whose removal the next full record carries.
    int GetPhoneCount() const;
    PhoneItem* GetPhone(int i) const;
    bool AddPhone(PhoneType type, const wchar_t* label, const wchar_t* number, PhoneItem** out);
    bool DeletePhone(PhoneItem* item);

    int GetEmailCount() const;
    EmailItem* GetEmail(int i) const;
    bool AddEmail(EmailType type, const wchar_t* label, const wchar_t* email, EmailItem** out);
    bool DeleteEmail(EmailItem* item);

    int GetIMCount() const;
    ImItem* GetIM(int i) const;
    bool AddIM(ImType protocol, const wchar_t* account, ImItem** out);
    bool DeleteIM(ImItem* item);

    int GetAddressCount() const;
    AddressItem* GetAddress(int i) const;
    bool AddAddress(AddressType type, const wchar_t* label, const wchar_t* street,
                    const wchar_t* city, const wchar_t* state, const wchar_t* postalCode,
                    const wchar_t* country, AddressItem** out);
    bool DeleteAddress(AddressItem* item);

    int GetOrgaCount() const;
    OrgaItem* GetOrga(int i) const;
    bool AddOrga(OrgaType type, const wchar_t* label, const wchar_t* company,
                 const wchar_t* position, const wchar_t* department, OrgaItem** out);
    bool DeleteOrga(OrgaItem* item);

    int GetWebCount() const;
    WebItem* GetWeb(int i) const;
    bool AddWeb(WebType type, const wchar_t* label, const wchar_t* url, WebItem** out);
    bool DeleteWeb(WebItem* item);

    // Group memberships. The groups belong to the contact system; a group's own member
    // list is not touched here.
    int GetGroupCount() const;
    Group* GetGroup(int i) const;
    // False when the contact is in the group already.
    bool AssignToGroup(Group* group);
    // True when a stored group was left: the removal is remembered for the next update.
    bool RemoveFromGroup(Group* group);
    // Drops the membership without remembering anything (the group itself is deleted).
    void RemoveGroup(Group* group);
    // The groups left since the last update.
    int GetDeledGroupCount() const;
    Group* GetDeledGroup(int i) const;
    void ClearDeledGroupList();

    // Forgets the removed rows that the full record carries.
    void ClearDelCache();
    // Replaces this contact's content by a deep copy of `other`'s. The copy starts with no
    // removed rows and details not loaded; this contact's removed-groups list stays.
    void CopyFrom(Contact* other);

    // The full record; returns the bytes written.
    std::uint32_t Serialize(ISerializeStream* stream);
    // The full record; membership rows keep only the groups that the contact system of the
    // current session holds. False on a broken or incomplete record.
    bool Deserialize(ISerializeStream* stream);
    // The short record of the contact list, read into a new contact.
    bool DeserializeSimple(ISerializeStream* stream);

  private:
    friend struct ContactAccess;
    ContactRecord* record_;
};

}  // namespace vexa
