/*
 * Stores a contact's data row with room only for the texts it has, and writes and reads such rows
 * on a stream. Bit n of present_ says whether slot n has a text, and texts_ holds just those in
 * slot order, so the two must change together. Copies and text edits take a fresh version_, while
 * a move hands the version on with the texts.
 */
#include "korlib/data/contact_data_row.h"

#include <atomic>
#include <bit>
#include <utility>

#include "korlib/data/contact_text_rules.h"
#include "korlib/data/record_reader.h"

namespace {

std::uint64_t NextRowVersion() {
    static std::atomic<std::uint64_t> last{0};
    // Relaxed order is enough, as only distinct numbers matter. The first version is 1.
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

const std::wstring& EmptyText() {
    // Static, so that Text can return a reference to it for an absent slot.
    static const std::wstring empty;
    return empty;
}

}  // namespace

ContactDataRow::ContactDataRow() : version_(NextRowVersion()) {}

ContactDataRow::ContactDataRow(const ContactDataRow& other)
    : rowId(other.rowId),
      contactId(other.contactId),
      type(other.type),
      group(other.group),
      present_(other.present_),
      version_(NextRowVersion()) {
    texts_.reserve(other.texts_.size());
    for (const auto& text : other.texts_) {
        texts_.push_back(std::make_unique<std::wstring>(*text));
    }
}

ContactDataRow& ContactDataRow::operator=(const ContactDataRow& other) {
    if (this != &other) {
        *this = ContactDataRow(other);
    }
    return *this;
}

ContactDataRow::ContactDataRow(ContactDataRow&& other) noexcept
    : rowId(other.rowId),
      contactId(other.contactId),
      type(other.type),
      group(other.group),
      present_(std::exchange(other.present_, 0)),
      texts_(std::move(other.texts_)),
      version_(std::exchange(other.version_, NextRowVersion())) {
    other.texts_.clear();
}

ContactDataRow& ContactDataRow::operator=(ContactDataRow&& other) noexcept {
    if (this != &other) {
        rowId = other.rowId;
        contactId = other.contactId;
        type = other.type;
        group = other.group;
        present_ = std::exchange(other.present_, 0);
        texts_ = std::move(other.texts_);
        other.texts_.clear();
        version_ = std::exchange(other.version_, NextRowVersion());
    }
    return *this;
}

std::size_t ContactDataRow::IndexOf(int slot) const {
    // Counts the filled slots below this one. With present_ at binary 1011, slot 3 masks with 111,
    // leaving 011, so its text is at index 2.
    return static_cast<std::size_t>(
        std::popcount(static_cast<unsigned>(present_ & ((1u << slot) - 1))));
}

const std::wstring& ContactDataRow::Text(int slot) const {
    return (present_ >> slot & 1u) != 0 ? *texts_[IndexOf(slot)] : EmptyText();
}

std::wstring& ContactDataRow::MutableText(int slot) {
    // The version changes when the reference is handed out, not when it is written to, so fetch it
    // anew for each edit.
    version_ = NextRowVersion();
    const std::size_t index = IndexOf(slot);
    if ((present_ >> slot & 1u) == 0) {
        // Inserted before the bit is set, so a throw leaves both in agreement. Texts are held by
        // pointer, so references to other slots survive the shift.
        texts_.insert(texts_.begin() + static_cast<std::ptrdiff_t>(index),
                      std::make_unique<std::wstring>());
        present_ = static_cast<std::uint16_t>(present_ | 1u << slot);
    }
    return *texts_[index];
}

std::uint32_t WriteDataRow(vexa::ISerializeStream& stream, const ContactDataRow& row) {
    // The field order must match ReadDataRow; the group is not written.
    std::uint32_t written = stream.WriteInt64(static_cast<std::int64_t>(row.rowId));
    written += stream.WriteInt64(static_cast<std::int64_t>(row.contactId));
    written += stream.WriteByte(row.type);
    written += stream.WriteString(row.Label().c_str());
    for (int column = 1; column <= ContactDataRow::kDataColumns; ++column) {
        written += stream.WriteString(row.Data(column).c_str());
    }
    return written;
}

std::uint32_t WriteRemovedRow(vexa::ISerializeStream& stream, std::uint64_t rowId,
                              std::uint64_t contactId) {
    // A removal uses the ordinary row layout with empty texts.
    ContactDataRow removed;
    removed.rowId = rowId;
    removed.contactId = contactId;
    return WriteDataRow(stream, removed);
}

bool ReadDataRow(RecordReader& reader, ContactDataRow& row) {
    std::int64_t rowId = 0;
    std::int64_t contactId = 0;
    // A later failure can leave the row partly filled, so its contents count only when this
    // returns true.
    if (!reader.Int64(rowId) || !reader.Int64(contactId) || !reader.Byte(row.type)) {
        return false;
    }
    row.rowId = static_cast<std::uint64_t>(rowId);
    row.contactId = static_cast<std::uint64_t>(contactId);
    std::wstring text;
    if (!reader.Text(text)) {
        return false;
    }
    // An empty text takes no room unless it replaces one.
    if (!text.empty() || !row.Label().empty()) {
        row.MutableLabel() = CutToContactLimit(std::move(text));
    }
    for (int column = 1; column <= ContactDataRow::kDataColumns; ++column) {
        if (!reader.Text(text)) {
            return false;
        }
        // An empty text still has to overwrite an old one when a row is reused.
        if (!text.empty() || !row.Data(column).empty()) {
            row.MutableData(column) = CutToContactLimit(std::move(text));
        }
    }
    return true;
}

std::unique_ptr<ContactDataRow> CopyRowForNewOwner(const ContactDataRow& row) {
    auto copy = std::make_unique<ContactDataRow>(row);
    // Only the owner is reset; the row id, type, group and texts stay.
    copy->contactId = 0;
    return copy;
}
