// ContactDataRow: one data row of the phone's contact store (a name, a phone number, a
// group membership ...), and its encoding on the wire.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/serialize_stream.h"

namespace vexa {
class Group;
}
class RecordReader;

// A row keeps only the texts that are not empty, each in a block of its own, so that a
// text stays where it is while others of the row change (pointers handed out of a text
// stay valid until that text changes); an empty text is one shared empty string.
class ContactDataRow {
  public:
    static constexpr int kDataColumns = 15;

    ContactDataRow();
    ContactDataRow(const ContactDataRow& other);
    ContactDataRow& operator=(const ContactDataRow& other);
    // A row moved from is left empty, with a version of its own.
    ContactDataRow(ContactDataRow&& other) noexcept;
    ContactDataRow& operator=(ContactDataRow&& other) noexcept;

    // The data columns are numbered from 1, as the phone names them (data1 ... data15).
    const std::wstring& Data(int column) const { return Text(column); }
    // The column's text for a change; the text is kept from now on, also when left empty.
    std::wstring& MutableData(int column) { return MutableText(column); }
    const std::wstring& Label() const { return Text(kLabelSlot); }
    std::wstring& MutableLabel() { return MutableText(kLabelSlot); }

    // A number that differs after any change of the texts from what it was before, and
    // from that of every other row made in this run.
    std::uint64_t Version() const { return version_; }

    std::uint64_t rowId = 0;       // 0 for a row made on the PC
    std::uint64_t contactId = 0;   // rewritten from the owning contact whenever it is written
    std::uint8_t type = 0;         // 0 = custom, with the label
    vexa::Group* group = nullptr;  // membership rows only: the cached group, not owned

  private:
    // Slot 0 is the label, slots 1 to 15 the data columns.
    static constexpr int kLabelSlot = 0;

    const std::wstring& Text(int slot) const;
    std::wstring& MutableText(int slot);
    // Where the slot's text is in texts_ (or would be).
    std::size_t IndexOf(int slot) const;

    std::uint16_t present_ = 0;                         // bit n: slot n has a text
    std::vector<std::unique_ptr<std::wstring>> texts_;  // the present slots, in slot order
    std::uint64_t version_;
};

// Rows that a contact keeps as a list; each row stays where it is while the list changes,
// so that the views handed out of it stay valid.
using ContactRowList = std::vector<std::unique_ptr<ContactDataRow>>;

// The least a row takes on the wire: two ids, the type and sixteen empty texts.
inline constexpr std::size_t kMinDataRowBytes = 8 + 8 + 1 + 16 * 4;

// Writes the row as it is; returns the bytes written.
std::uint32_t WriteDataRow(vexa::ISerializeStream& stream, const ContactDataRow& row);
// The row that tells the phone to delete its row `rowId`: empty apart from the two ids.
std::uint32_t WriteRemovedRow(vexa::ISerializeStream& stream, std::uint64_t rowId,
                              std::uint64_t contactId);
// Reads one row into `row` (its group pointer untouched), cutting the label and every data
// text to 200 characters; false when the row is incomplete.
bool ReadDataRow(RecordReader& reader, ContactDataRow& row);

// A copy of every field but the contact id, which the next write fills in.
std::unique_ptr<ContactDataRow> CopyRowForNewOwner(const ContactDataRow& row);
