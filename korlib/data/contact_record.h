// The private records behind vexa::Contact and its item classes, and the access that the
// rest of the library has to them. Nothing outside the library sees these.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/contact.h"
#include "common/contact_items.h"
#include "korlib/data/byte_block.h"
#include "korlib/data/contact_data_row.h"

namespace vexa {

// The record of every item class: the owning contact, not owned, and the item's row.
struct ContactItemRecord {
    Contact* owner = nullptr;
    ContactDataRow row;
};

struct ContactItemAccess {
    template <typename Item>
    static ContactItemRecord& Record(Item& item) {
        return *item.record_;
    }
    template <typename Item>
    static const ContactItemRecord& Record(const Item& item) {
        return *item.record_;
    }
};

template <typename Item>
using ContactItemList = std::vector<std::unique_ptr<Item>>;

// Row ids of stored rows removed from the contact since its last update, per kind.
struct RemovedRowIds {
    std::vector<std::uint64_t> phones;
    std::vector<std::uint64_t> emails;
    std::vector<std::uint64_t> addresses;
    std::vector<std::uint64_t> ims;
    std::vector<std::uint64_t> webs;
    std::vector<std::uint64_t> orgas;
    // Memberships are removed by group: these are the ids of the groups left.
    std::vector<std::uint64_t> memberships;
};

// The display name as it was last made, and the version of the name row it was made of
// (0: none yet; every row's version is above 0). One lock guards every contact's cache:
// readers on several threads may ask for names at once.
struct DisplayNameCache {
    static inline std::mutex mutex;
    std::wstring text;
    std::uint64_t rowVersion = 0;
};

struct ContactRecord {
    std::uint64_t id = 0;
    std::uint64_t photoRowId = 0;
    ByteBlock photo;
    ContactRowList names;      // only the first is used
    ContactRowList nicknames;  // only the first is used
    ContactItemList<PhoneItem> phones;
    ContactItemList<EmailItem> emails;
    ContactItemList<AddressItem> addresses;
    ContactItemList<ImItem> ims;
    ContactItemList<WebItem> webs;
    ContactItemList<OrgaItem> orgas;
    ContactRowList memberships;
    ContactRowList events;  // only the first is used: the birthday
    ContactRowList notes;
    RemovedRowIds removed;
    std::vector<Group*> removedGroups;  // not owned
    std::wstring ring;
    bool favourite = false;
    std::uint8_t storage = 0;
    bool voiceMail = false;
    bool detailsLoaded = false;
    DisplayNameCache displayName;
};

struct ContactAccess {
    static ContactRecord& Record(Contact& contact) { return *contact.record_; }
    static const ContactRecord& Record(const Contact& contact) { return *contact.record_; }
};

}  // namespace vexa
