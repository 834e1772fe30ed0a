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

struct ContactDataRow {
    static constexpr int kDataColumns = 15;

    // The data columns are numbered from 1, as the phone names them (data1 ... data15).
    std::wstring& Data(int column) { return data[column - 1]; }
    const std::wstring& Data(int column) const { return data[column - 1]; }

    std::uint64_t rowId = 0;      // 0 for a row made on the PC
    std::uint64_t contactId = 0;  // rewritten from the owning contact whenever it is written
    std::uint8_t type = 0;        // 0 = custom, with the label
    std::wstring label;
    std::array<std::wstring, kDataColumns> data;
    vexa::Group* group = nullptr;  // membership rows only: the cached group, not owned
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
