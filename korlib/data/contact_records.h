// The contact records on the wire: the full record that vexa::Contact writes and reads,
// and the short record of the phone's contact list. Both are made of category blocks: a
// category code, a row count and that many data rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "common/serialize_stream.h"

namespace vexa {
class Contact;
class Group;
}  // namespace vexa
class RecordReader;

// Category codes of the blocks, one per kind of row.
enum ContactCategory : std::uint8_t {
    category_name = 1,
    category_nickname = 2,
    category_phone = 3,
    category_email = 4,
    category_im = 5,
    category_address = 6,
    category_organisation = 7,
    category_web = 8,
    category_membership = 9,
    category_note = 10,
    category_event = 11,
};

// The byte behind the contact id of every full record.
inline constexpr std::uint8_t kFullContactRecordMarker = 12;

// The least each record takes on the wire: every block empty, no photo.
inline constexpr std::size_t kMinFullContactRecordBytes = 8 + 1 + 4 + 11 * (1 + 4) + 4 + 3;
inline constexpr std::size_t kMinShortContactRecordBytes = 8 + 3 * (1 + 4) + 2;

// Finds the cached group that a membership row names; null when there is none, and the row
// is then dropped. An empty function drops every membership row.
using GroupLookup = std::function<vexa::Group*(std::uint64_t groupId)>;

// Writes the full record, rows in list order, each removed row after the rows of its kind;
// membership rows name their group by its current id. Returns the bytes written.
std::uint32_t WriteFullContactRecord(vexa::ISerializeStream& stream, vexa::Contact& contact);

// Resets the contact and reads a full record into it; rows of kinds the PC does not keep
// are dropped. False on a wrong marker or block code or an incomplete record: the contact
// then holds what was read before the fault and is to be discarded.
bool ReadFullContactRecord(RecordReader& reader, vexa::Contact& contact, const GroupLookup& groups);

// Reads a short record into a new contact (not reset first; details stay not loaded).
bool ReadShortContactRecord(RecordReader& reader, vexa::Contact& contact,
                            const GroupLookup& groups);
