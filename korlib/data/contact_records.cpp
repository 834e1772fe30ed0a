/*
 * Turns a contact into the phone's full record and back, and also reads the short record of the
 * contact list. The two writing and reading entry points walk the same sequence: id, then category
 * blocks with the ring, flags and storage byte at fixed places between or after them. Blocks carry
 * no length in bytes, so a reader must consume each row in full, even one it drops, or everything
 * behind it is misread. Phone, email, IM, address, organisation and web rows become items of the
 * contact, while names, nicknames, memberships, notes and events stay plain rows. Since name rows
 * are stamped with the record's id, the id has to be stored before the blocks are read.
 */
#include "korlib/data/contact_records.h"

#include <memory>
#include <string>
#include <utility>

#include "common/contact.h"
#include "common/contact_group.h"
#include "korlib/data/contact_record.h"
#include "korlib/data/contact_text_rules.h"
#include "korlib/data/record_reader.h"

namespace {

using vexa::ContactItemAccess;
using vexa::ContactItemList;
using vexa::ContactRecord;
using vexa::RemovedRowIds;

// The membership writer puts the group id into this column as decimal text and the membership
// reader parses it from there, so the two must keep using the same column.
constexpr int kGroupIdColumn = 1;
constexpr int kImProtocolColumn = 5;

// ---- writing

std::uint32_t WriteBlockHeader(vexa::ISerializeStream& stream, ContactCategory code,
                               std::size_t rows) {
    // A block header is five bytes, one for the code and four for the count. The minimum record
    // sizes in the header file count each empty block as 1 + 4 on this basis.
    return stream.WriteByte(code) + stream.WriteInt32(static_cast<std::int32_t>(rows));
}

// Rows that belong to the contact itself carry its id.
std::uint32_t WriteRowBlock(vexa::ISerializeStream& stream, ContactCategory code,
                            ContactRowList& rows, std::uint64_t contactId) {
    std::uint32_t written = WriteBlockHeader(stream, code, rows.size());
    for (const auto& row : rows) {
        // The id is stamped just before the row goes out, so rows that were added while the
        // contact had another id, or none, still leave with the current one. This changes the
        // caller's rows, not a copy.
        row->contactId = contactId;
        written += WriteDataRow(stream, *row);
    }
    return written;
}

// The items' rows carry their owner's id; the removed rows of the kind follow them.
template <typename Item>
std::uint32_t WriteItemBlock(vexa::ISerializeStream& stream, ContactCategory code,
                             const ContactItemList<Item>& items,
                             const std::vector<std::uint64_t>* removed, std::uint64_t contactId) {
    // A null list means that the kind has no removed rows to report, and the block then holds the
    // items alone.
    const std::size_t removedCount = removed ? removed->size() : 0;
    // The count has to cover both loops below. With two phones and one removed phone the header
    // says 3, and the reader takes exactly three rows before it expects the next block code.
    std::uint32_t written = WriteBlockHeader(stream, code, items.size() + removedCount);
    for (const auto& item : items) {
        written += item->Serialize(&stream);
    }
    if (removed) {
        for (const std::uint64_t rowId : *removed) {
            written += WriteRemovedRow(stream, rowId, contactId);
        }
    }
    return written;
}

// Each membership row names its group by the group's current id, in full: the phone's
// group ids are 64-bit.
std::uint32_t WriteMembershipBlock(vexa::ISerializeStream& stream, ContactRecord& record) {
    // Live and removed memberships share one block, so the count is the sum of both lists, as in
    // WriteItemBlock.
    std::uint32_t written = WriteBlockHeader(
        stream, category_membership, record.memberships.size() + record.removed.memberships.size());
    for (const auto& row : record.memberships) {
        // A row without a group keeps the text that its column already has. With a group, the text
        // is replaced at each write, so an id the group received after the row was made is the one
        // sent.
        if (row->group) {
            row->MutableData(kGroupIdColumn) = std::to_wstring(row->group->GetId());
        }
        row->contactId = record.id;
        written += WriteDataRow(stream, *row);
    }
    // The contact's id goes along with each removed membership, because the removed row is written
    // without a ContactDataRow that could carry it.
    for (const std::uint64_t groupId : record.removed.memberships) {
        written += WriteRemovedRow(stream, groupId, record.id);
    }
    return written;
}

// ---- reading

// Which rows of each kind the PC keeps.
bool KeepsPhoneType(std::uint8_t type) {
    // Kept are 0 to 5, 7, 9 and 11. A type of 12 or above is dropped, so a new type number has to
    // be let in here before its rows reach the contact.
    return type != 6 && type != 8 && type != 10 && type < 12;
}
bool KeepsEmailType(std::uint8_t type) {
    return type < 4;
}
bool KeepsWebType(std::uint8_t type) {
    // Unlike the phone and email checks this one has no upper limit: 3, 4 and 6 are dropped, but
    // 5, 7 or 200 is kept.
    return type != 3 && type != 4 && type != 6;
}
bool HasKnownImProtocol(const ContactDataRow& row) {
    const std::wstring& protocol = row.Data(kImProtocolColumn);
    // An empty protocol column is turned away before it is parsed, so it cannot be taken for a
    // protocol number. The limit itself, im_netmeeting, still counts as known.
    return !protocol.empty() && ParseDecimal(protocol) <= vexa::im_netmeeting;
}

// Reads one block of the expected code, handing each row to `take`. The row count must
// fit in the bytes that are left.
template <typename Take>
bool ReadBlock(RecordReader& reader, ContactCategory expected, Take take) {
    std::uint8_t code = 0;
    std::int32_t count = 0;
    // The tests run from left to right, so the count is read only after the code has matched.
    // Blocks therefore have to arrive in the order in which the callers ask for them; none is
    // skipped or searched for.
    if (!reader.Byte(code) || code != expected || !reader.Int32(count)) {
        return false;
    }
    // A negative count turns into a very large one, -1 into 4294967295, so the single size check
    // below deals with it too.
    const auto rows = static_cast<std::uint32_t>(count);
    // This comes before the loop so that a count the body cannot back up fails before a single row
    // is allocated.
    if (!reader.CanHold(rows, kMinDataRowBytes)) {
        return false;
    }
    for (std::uint32_t i = 0; i < rows; ++i) {
        auto row = std::make_unique<ContactDataRow>();
        // Rows are handed over one by one, so those before the broken one are already in the
        // contact when this returns false.
        if (!ReadDataRow(reader, *row)) {
            return false;
        }
        // The row has been read completely by now. `take` may let it go, which frees it, and the
        // reader still stands at the start of the next row.
        take(std::move(row));
    }
    return true;
}

// Builds the item for this contact, moves the decoded row into it and appends it, so the list
// keeps the order of the wire.
template <typename Item>
void AddItem(vexa::Contact& contact, ContactItemList<Item>& items,
             std::unique_ptr<ContactDataRow> row) {
    auto item = std::make_unique<Item>(&contact);
    ContactItemAccess::Record(*item).row = std::move(*row);
    items.push_back(std::move(item));
}

// Reads one block and files its rows under the matching list of the contact. The filters sit
// inside the row handlers, so a dropped row never makes the block fail; false comes from ReadBlock
// or from a code without a case.
bool ReadCategory(RecordReader& reader, ContactCategory code, vexa::Contact& contact,
                  const GroupLookup& groups) {
    ContactRecord& record = vexa::ContactAccess::Record(contact);
    using RowPtr = std::unique_ptr<ContactDataRow>;
    switch (code) {
        case category_name:
        case category_nickname: {
            ContactRowList& rows = code == category_name ? record.names : record.nicknames;
            return ReadBlock(reader, code, [&](RowPtr row) {
                // The id that came with the row is replaced by the record's own, which both
                // readers have set by this point.
                row->contactId = record.id;
                rows.push_back(std::move(row));
            });
        }
        case category_phone:
            return ReadBlock(reader, code, [&](RowPtr row) {
                if (KeepsPhoneType(row->type)) {
                    AddItem(contact, record.phones, std::move(row));
                }
            });
        case category_email:
            return ReadBlock(reader, code, [&](RowPtr row) {
                if (KeepsEmailType(row->type)) {
                    AddItem(contact, record.emails, std::move(row));
                }
            });
        case category_im:
            return ReadBlock(reader, code, [&](RowPtr row) {
                if (HasKnownImProtocol(*row)) {
                    AddItem(contact, record.ims, std::move(row));
                }
            });
        case category_address:
            return ReadBlock(reader, code, [&](RowPtr row) {
                AddItem(contact, record.addresses, std::move(row));
            });
        case category_organisation:
            return ReadBlock(reader, code,
                             [&](RowPtr row) { AddItem(contact, record.orgas, std::move(row)); });
        case category_web:
            return ReadBlock(reader, code, [&](RowPtr row) {
                if (KeepsWebType(row->type)) {
                    AddItem(contact, record.webs, std::move(row));
                }
            });
        case category_membership:
            return ReadBlock(reader, code, [&](RowPtr row) {
                const std::uint64_t groupId = ParseDecimal(row->Data(kGroupIdColumn));
                // The phone's text "7" becomes a lookup of group 7. The row keeps the pointer that
                // comes back, and WriteMembershipBlock later asks that group for its id.
                row->group = groups ? groups(groupId) : nullptr;
                if (row->group) {
                    record.memberships.push_back(std::move(row));
                }
            });
        case category_note:
        case category_event: {
            // These rows keep the contact id they arrived with; WriteRowBlock stamps the current
            // one when the contact is written again.
            ContactRowList& rows = code == category_note ? record.notes : record.events;
            return ReadBlock(reader, code, [&](RowPtr row) { rows.push_back(std::move(row)); });
        }
    }
    return false;
}

// Only a byte of 1 counts as set, so 2 reads as false without failing. The return value tells
// whether the byte was there, not what it said.
bool ReadFlag(RecordReader& reader, bool& flag) {
    std::uint8_t value = 0;
    const bool complete = reader.Byte(value);
    flag = value == 1;
    return complete;
}

}  // namespace

std::uint32_t WriteFullContactRecord(vexa::ISerializeStream& stream, vexa::Contact& contact) {
    ContactRecord& record = vexa::ContactAccess::Record(contact);
    const bool hasPhoto = !record.photo.Empty();
    std::uint32_t written = stream.WriteInt64(static_cast<std::int64_t>(record.id));
    written += stream.WriteByte(kFullContactRecordMarker);
    // The flag takes four bytes. Without a photo the row id and the picture bytes are left out
    // altogether, so the reader must look at the flag before it knows where the first block
    // starts.
    written += stream.WriteInt32(hasPhoto ? 1 : 0);
    if (hasPhoto) {
        written += stream.WriteInt64(static_cast<std::int64_t>(record.photoRowId));
        written += stream.WriteBytes(record.photo.Data(), record.photo.Size());
    }
    const RemovedRowIds& removed = record.removed;
    written += WriteRowBlock(stream, category_name, record.names, record.id);
    written += WriteRowBlock(stream, category_nickname, record.nicknames, record.id);
    written += WriteItemBlock(stream, category_phone, record.phones, &removed.phones, record.id);
    written += WriteItemBlock(stream, category_email, record.emails, &removed.emails, record.id);
    written += WriteItemBlock(stream, category_im, record.ims, &removed.ims, record.id);
    written +=
        WriteItemBlock(stream, category_address, record.addresses, &removed.addresses, record.id);
    // No removed list is passed for organisations, so this block's count is the number of items
    // alone.
    written += WriteItemBlock(stream, category_organisation, record.orgas, nullptr, record.id);
    written += WriteItemBlock(stream, category_web, record.webs, &removed.webs, record.id);
    written += WriteMembershipBlock(stream, record);
    // The ring, the two flags and the storage byte sit between the membership and the note block.
    // ReadFullContactRecord ends its loop at the memberships for this reason, and both places must
    // change together.
    written += stream.WriteString(record.ring.c_str());
    written += stream.WriteByte(record.favourite ? 1 : 0);
    written += stream.WriteByte(record.storage);
    written += stream.WriteByte(record.voiceMail ? 1 : 0);
    written += WriteRowBlock(stream, category_note, record.notes, record.id);
    written += WriteRowBlock(stream, category_event, record.events, record.id);
    return written;
}

bool ReadFullContactRecord(RecordReader& reader, vexa::Contact& contact,
                           const GroupLookup& groups) {
    ContactRecord& record = vexa::ContactAccess::Record(contact);
    // The reset comes before the first read, so even a reply that fails at once leaves nothing of
    // the old content. It also keeps rows from being appended to those of an earlier read.
    record = ContactRecord{};

    std::int64_t id = 0;
    std::uint8_t marker = 0;
    std::int32_t photoFlag = 0;
    if (!reader.Int64(id) || !reader.Byte(marker) || marker != kFullContactRecordMarker ||
        !reader.Int32(photoFlag)) {
        return false;
    }
    record.id = static_cast<std::uint64_t>(id);
    // Any value but zero announces a photo, which is looser than ReadFlag, where only 1 counts.
    if (photoFlag != 0) {
        std::int64_t photoRowId = 0;
        std::unique_ptr<unsigned char[]> photo;
        std::uint32_t photoSize = 0;
        if (!reader.Int64(photoRowId) || !reader.Bytes(photo, photoSize)) {
            return false;
        }
        record.photoRowId = static_cast<std::uint64_t>(photoRowId);
        // The local pointer still owns the buffer and frees it at the end of this block.
        record.photo.AssignPicture(photo.get(), photoSize);
    }
    // The loop relies on the codes 1 to 9 being consecutive and in wire order. Giving a category a
    // new number changes what is expected here.
    for (int code = category_name; code <= category_membership; ++code) {
        if (!ReadCategory(reader, static_cast<ContactCategory>(code), contact, groups)) {
            return false;
        }
    }
    if (!reader.Text(record.ring) || !ReadFlag(reader, record.favourite) ||
        !reader.Byte(record.storage) || !ReadFlag(reader, record.voiceMail)) {
        return false;
    }
    if (!ReadCategory(reader, category_note, contact, groups) ||
        !ReadCategory(reader, category_event, contact, groups)) {
        return false;
    }
    // Set last, so a record that broke off is not marked as having its details.
    record.detailsLoaded = true;
    return true;
}

// A short record has neither marker nor photo: the id, the name, phone and membership blocks, then
// the favourite flag and the storage byte. At the least that is 8 + 15 + 2 = 25 bytes.
bool ReadShortContactRecord(RecordReader& reader, vexa::Contact& contact,
                            const GroupLookup& groups) {
    ContactRecord& record = vexa::ContactAccess::Record(contact);
    std::int64_t id = 0;
    if (!reader.Int64(id)) {
        return false;
    }
    record.id = static_cast<std::uint64_t>(id);
    for (const ContactCategory code : {category_name, category_phone, category_membership}) {
        if (!ReadCategory(reader, code, contact, groups)) {
            return false;
        }
    }
    return ReadFlag(reader, record.favourite) && reader.Byte(record.storage);
}
