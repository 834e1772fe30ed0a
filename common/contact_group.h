// vexa::Group: one contact group of the phone. Besides its own fields it serves as a view:
// its member list holds the cached contacts that belong to it, which the contact system
// keeps up to date. The members are not owned by the group.
#pragma once

#include <cstdint>

#include "common/korlib_api.h"
#include "common/serialize_stream.h"

namespace vexa {

class Contact;
struct GroupRecord;

class KORLIB_API Group {
  public:
    Group();
    // Frees the icon and the member list, not the member contacts.
    ~Group();
    Group(const Group&) = delete;
    Group& operator=(const Group&) = delete;

    // Destroys the group and frees the object itself.
    void FinalRelease();

    // The phone's id, 0 while the group is not stored.
    std::uint64_t GetId() const;
    void SetId(std::uint64_t id);
    bool IsTransient() const;

    const wchar_t* GetName() const;
    // 1 to 200 characters (else 20021 or 20022).
    bool SetName(const wchar_t* name);

    // The group's picture as the phone stores it. SetIcon keeps a copy when
    // 0 < size < 8 MiB and otherwise leaves the group without icon; always true.
    const unsigned char* GetIcon() const;
    unsigned GetIconSize() const;
    bool SetIcon(const unsigned char* bytes, unsigned size);

    // A group the phone marks as one of its own.
    bool IsDefaultGrp() const;
    void SetDefaultGrp(bool builtIn);

    // The member list: null for an index outside it; no contact appears twice.
    int GetContactCount() const;
    Contact* GetContact(int i) const;
    void AddContact(Contact* contact);
    void RemoveContact(Contact* contact);
    void ClearContacts();
    // Sorts the member list by name, in the order of the contact system's lists.
    void SortContacts();

    // The record the PC sends; returns the bytes written.
    std::uint32_t Serialize(ISerializeStream* stream);
    // The record the phone sends, the name cut to 200 characters; false when the record is
    // incomplete.
    bool Deserialize(ISerializeStream* stream);

  private:
    friend struct GroupAccess;
    GroupRecord* record_;
};

}  // namespace vexa
