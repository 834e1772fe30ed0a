// The items of a contact: one class per kind of row that a contact holds as a list (phone
// numbers, e-mail, instant messaging, postal addresses, organisations, web addresses). Each
// item wraps one data row of the phone's contact store and knows its owning contact, whose
// id its row carries when it is written. Items are made and freed by their contact
// (vexa::Contact::AddPhone, DeletePhone ...); text getters return views into the item, valid
// until the same field is set again or the item is freed. Setters that refuse set the
// device library's last error (korGetLastError).
#pragma once

#include <cstdint>
#include <string>

#include "common/contact_types.h"
#include "common/korlib_api.h"
#include "common/serialize_stream.h"

namespace vexa {

class Contact;
struct ContactItemRecord;

class KORLIB_API PhoneItem {
  public:
    explicit PhoneItem(Contact* owner);
    ~PhoneItem();
    PhoneItem(const PhoneItem&) = delete;
    PhoneItem& operator=(const PhoneItem&) = delete;

    // The phone's id of the row; 0 for a row made on the PC.
    std::uint64_t GetId() const;
    PhoneType GetType() const;
    const wchar_t* GetLabel() const;
    // A non-zero type clears the label; type 0 (custom) needs a label (else 20021).
    bool SetType(PhoneType type, const wchar_t* label);
    const wchar_t* GetNumber() const;
    // 1 to 200 characters of 0-9 + * , # p w n (either case): else 20021, 20022 or 20020.
    bool SetNumber(const wchar_t* number);

    // A new item owned by `owner` with a copy of this row.
    PhoneItem* Clone(Contact* owner) const;
    // One data row; returns the bytes written.
    std::uint32_t Serialize(ISerializeStream* stream);
    // One data row, texts cut to 200 characters; false when the row is incomplete.
    bool Deserialize(ISerializeStream* stream);

  private:
    friend struct ContactItemAccess;
    ContactItemRecord* record_;
};

class KORLIB_API EmailItem {
  public:
    explicit EmailItem(Contact* owner);
    ~EmailItem();
    EmailItem(const EmailItem&) = delete;
    EmailItem& operator=(const EmailItem&) = delete;

    std::uint64_t GetId() const;
    EmailType GetType() const;
    const wchar_t* GetLabel() const;
    // As PhoneItem::SetType; a custom label is at most 64 characters (else 20022).
    bool SetType(EmailType type, const wchar_t* label);
    const wchar_t* GetEmail() const;
    // 1 to 200 characters (else 20021 or 20022).
    bool SetEmail(const wchar_t* email);

    EmailItem* Clone(Contact* owner) const;
    std::uint32_t Serialize(ISerializeStream* stream);
    bool Deserialize(ISerializeStream* stream);

  private:
    friend struct ContactItemAccess;
    ContactItemRecord* record_;
};

class KORLIB_API ImItem {
  public:
    explicit ImItem(Contact* owner);
    ~ImItem();
    ImItem(const ImItem&) = delete;
    ImItem& operator=(const ImItem&) = delete;

    std::uint64_t GetId() const;
    // The protocol; im_none when the row holds none of 0..8.
    ImType GetType() const;
    // Stores a protocol below 9 (a negative one too) as decimal text; 9 and above store
    // none. Always true.
    bool SetType(ImType protocol);
    // The account.
    const wchar_t* GetNumber() const;
    // 1 to 200 characters (else 20021 or 20022).
    bool SetNumber(const wchar_t* account);

    ImItem* Clone(Contact* owner) const;
    std::uint32_t Serialize(ISerializeStream* stream);
    bool Deserialize(ISerializeStream* stream);

  private:
    friend struct ContactItemAccess;
    ContactItemRecord* record_;
};

class KORLIB_API AddressItem {
  public:
    explicit AddressItem(Contact* owner);
    ~AddressItem();
    AddressItem(const AddressItem&) = delete;
    AddressItem& operator=(const AddressItem&) = delete;

    std::uint64_t GetId() const;
    AddressType GetType() const;
    const wchar_t* GetLabel() const;
    // As PhoneItem::SetType; a custom label is at most 64 characters (else 20022).
    bool SetType(AddressType type, const wchar_t* label);

    const wchar_t* GetStreet() const;
    const wchar_t* GetCity() const;
    const wchar_t* GetState() const;
    const wchar_t* GetPostalCode() const;
    const wchar_t* GetCountry() const;
    // Null counts as empty; more than 200 characters: 20022.
    bool SetStreet(const wchar_t* street);
    bool SetCity(const wchar_t* city);
    bool SetState(const wchar_t* state);
    bool SetCountry(const wchar_t* country);
    // As the others, and only the digits 0-9 (else 20020); empty is allowed.
    bool SetPostalCode(const wchar_t* postalCode);
    // "street city, state postal-code country", leaving out what is empty.
    std::wstring GetCombinedName() const;

    AddressItem* Clone(Contact* owner) const;
    std::uint32_t Serialize(ISerializeStream* stream);
    bool Deserialize(ISerializeStream* stream);

  private:
    friend struct ContactItemAccess;
    ContactItemRecord* record_;
};

class KORLIB_API OrgaItem {
  public:
    explicit OrgaItem(Contact* owner);
    ~OrgaItem();
    OrgaItem(const OrgaItem&) = delete;
    OrgaItem& operator=(const OrgaItem&) = delete;

    std::uint64_t GetId() const;
    OrgaType GetType() const;
    const wchar_t* GetLabel() const;
    // As PhoneItem::SetType.
    bool SetType(OrgaType type, const wchar_t* label);

    const wchar_t* GetCompany() const;
    const wchar_t* GetPosition() const;
    const wchar_t* GetDepartment() const;
    // Null counts as empty; always true (the contact's organisation methods apply the
    // 200-character limit).
    bool SetCompany(const wchar_t* company);
    bool SetPosition(const wchar_t* position);
    bool SetDepartment(const wchar_t* department);
    // "position department company" in a buffer of the calling thread (512 characters with
    // the terminator; a longer text is cut), valid until that thread's next call.
    const wchar_t* GetCombinedName() const;

    OrgaItem* Clone(Contact* owner) const;
    std::uint32_t Serialize(ISerializeStream* stream);
    bool Deserialize(ISerializeStream* stream);

  private:
    friend struct ContactItemAccess;
    ContactItemRecord* record_;
};

class KORLIB_API WebItem {
  public:
    explicit WebItem(Contact* owner);
    ~WebItem();
    WebItem(const WebItem&) = delete;
    WebItem& operator=(const WebItem&) = delete;

    std::uint64_t GetId() const;
    WebType GetType() const;
    const wchar_t* GetLabel() const;
    // As PhoneItem::SetType.
    bool SetType(WebType type, const wchar_t* label);
    const wchar_t* GetUrl() const;
    // 1 to 200 characters (else 20021 or 20022).
    bool SetUrl(const wchar_t* url);

    WebItem* Clone(Contact* owner) const;
    std::uint32_t Serialize(ISerializeStream* stream);
    bool Deserialize(ISerializeStream* stream);

  private:
    friend struct ContactItemAccess;
    ContactItemRecord* record_;
};

}  // namespace vexa
