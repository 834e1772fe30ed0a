#include "korlib/data/contact_data_row.h"

#include "korlib/data/contact_text_rules.h"
#include "korlib/data/record_reader.h"

std::uint32_t WriteDataRow(vexa::ISerializeStream& stream, const ContactDataRow& row) {
    std::uint32_t written = stream.WriteInt64(static_cast<std::int64_t>(row.rowId));
    written += stream.WriteInt64(static_cast<std::int64_t>(row.contactId));
    written += stream.WriteByte(row.type);
    written += stream.WriteString(row.label.c_str());
    for (const std::wstring& text : row.data) {
        written += stream.WriteString(text.c_str());
    }
    return written;
}

std::uint32_t WriteRemovedRow(vexa::ISerializeStream& stream, std::uint64_t rowId,
                              std::uint64_t contactId) {
    ContactDataRow removed;
    removed.rowId = rowId;
    removed.contactId = contactId;
    return WriteDataRow(stream, removed);
}

bool ReadDataRow(RecordReader& reader, ContactDataRow& row) {
    std::int64_t rowId = 0;
    std::int64_t contactId = 0;
    if (!reader.Int64(rowId) || !reader.Int64(contactId) || !reader.Byte(row.type)) {
        return false;
    }
    row.rowId = static_cast<std::uint64_t>(rowId);
    row.contactId = static_cast<std::uint64_t>(contactId);
    std::wstring text;
    if (!reader.Text(text)) {
        return false;
    }
    row.label = CutToContactLimit(std::move(text));
    for (std::wstring& column : row.data) {
        if (!reader.Text(text)) {
            return false;
        }
        column = CutToContactLimit(std::move(text));
    }
    return true;
}

std::unique_ptr<ContactDataRow> CopyRowForNewOwner(const ContactDataRow& row) {
    auto copy = std::make_unique<ContactDataRow>(row);
    copy->contactId = 0;
    return copy;
}
