// The simulated phone's contact store: its contacts and contact groups, kept the way the
// phone's contacts provider keeps them. Ids are given as the provider gives them: contact,
// data-row and group ids each count up from 1 and are never used twice, not even after a
// delete.
//
// What a change from the PC does:
//   - a new contact gets a fresh id and fresh row ids; memberships of groups that do not
//     exist are not stored;
//   - an update merges the rows of kinds whose removals the PC reports (phone numbers,
//     e-mail, instant messaging, postal addresses, web addresses, memberships): a row with a
//     known row id replaces that row, a row without one is added, a removal row (only its
//     row id set; for memberships the row id is the group's id) deletes, and rows the update
//     does not name stay. The other kinds (names, nicknames, organisations, notes, events)
//     are replaced by the update's rows. The contact keeps its storage;
//   - the phone's own (built-in) groups cannot be changed or deleted; deleting another
//     group takes every contact out of it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "phonesim/modules/contacts_codec.h"
#include "phonesim/phone_store.h"

namespace vexa::phonesim {

class ContactsSection : public StoreSection {
  public:
    static constexpr const char* kName = "contacts";
    // Contacts of the sample phone.
    static constexpr int kSampleContacts = 300;

    void Save(Json::Value& out) const override;
    bool Load(const Json::Value& in) override;
    // The sample phone: six groups (three of them built in) and kSampleContacts contacts.
    void FillSample(std::uint32_t seed) override;

    const std::map<std::int64_t, PhoneContact>& Contacts() const { return contacts_; }
    const std::map<std::int64_t, PhoneGroup>& Groups() const { return groups_; }
    const PhoneContact* FindContact(std::int64_t id) const;

    // Stores a new contact (whatever ids it carries) and returns it as stored.
    const PhoneContact& AddContact(PhoneContact contact);
    // Applies the PC's changes to the stored contact of the same id; null when there is none.
    const PhoneContact* UpdateContact(const PhoneContact& changes);
    // The contact as it was; nothing when there is none.
    std::optional<PhoneContact> DeleteContact(std::int64_t id);
    void DeleteAllContacts();
    // False when there is no such contact.
    bool SetFavourite(std::int64_t id, bool favourite);

    // Stores a new group, built in when the phone makes it so; nothing when its name is
    // empty.
    std::optional<PhoneGroup> AddGroup(PhoneGroup group);
    // New name and icon for a stored group; nothing when there is no such group, it is
    // built in, or the name is empty.
    std::optional<PhoneGroup> UpdateGroup(const PhoneGroup& changes);
    // The group as it was; nothing when there is no such group or it is built in.
    std::optional<PhoneGroup> DeleteGroup(std::int64_t id);

  private:
    std::int64_t NewRowId() { return nextRowId_++; }
    // Gives the contact's rows their ids, keeping those of `kept` rows where asked.
    void StoreRows(PhoneContact& contact, ContactRowKind kind, std::vector<ContactRow> rows,
                   const std::vector<ContactRow>* kept);
    void MergeRows(PhoneContact& stored, ContactRowKind kind, const std::vector<ContactRow>& rows);
    void MergeMemberships(PhoneContact& stored, const std::vector<ContactRow>& rows);
    // A membership row of the contact for the group, when the group exists.
    std::optional<ContactRow> MembershipRow(std::int64_t contactId, const ContactRow& row);

    std::map<std::int64_t, PhoneContact> contacts_;
    std::map<std::int64_t, PhoneGroup> groups_;
    std::int64_t nextContactId_ = 1;
    std::int64_t nextRowId_ = 1;
    std::int64_t nextGroupId_ = 1;
};

// Adds `count` sample contacts (Chinese and Latin names, several numbers, memberships of
// the section's groups, favourites, SIM contacts); the same seed gives the same contacts.
void AddSampleContacts(ContactsSection& section, std::uint32_t seed, int count);

}  // namespace vexa::phonesim
