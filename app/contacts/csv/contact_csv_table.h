// ContactCsvTable: the in-memory table of a contact CSV file, for one export or import run.
// The export writes contacts into the program's own 67-column format (a contact spread over
// several rows tied by the continuation mark when it has more items than one row holds) and
// saves it; the import reads a file into the table, recognises the own format by its exact
// header line, and turns rows into contacts: own rows with ReadContactRow, rows of other
// programs' files with ReadForeignRow through the header alias tables.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/contacts/csv/contact_import_item.h"
#include "app/contacts/csv/csv_table.h"
#include "app/contacts/csv/foreign_csv_aliases.h"

namespace vexa {
class AddressItem;
class Contact;
class TContactSystem;
}  // namespace vexa

// What reading a contact file cost may not exceed what a phone holds: the most contacts one
// import takes, the longest record of a row (a contact of the phone fills far less) and the
// most rows one contact of the own format spans. Beyond them records, rows and contacts are
// refused and counted, not kept.
inline constexpr std::size_t kMaxImportContacts = 50000;
inline constexpr std::size_t kMaxContactRecordBytes = 256 * 1024;
inline constexpr std::size_t kMaxRowsPerContact = 256;

// The contacts of a file and what was refused of it.
struct ContactFileContent {
    std::vector<std::unique_ptr<ContactImportItem>> items;
    bool ownFormat = false;
    // Records refused for their length and rows beyond kMaxRowsPerContact.
    int refusedRecords = 0;
    // Contacts beyond kMaxImportContacts.
    int refusedContacts = 0;
};

class ContactCsvTable : public CsvTable {
  public:
    // With the current session's contact system (none without a session).
    ContactCsvTable();
    // New contacts come from `contacts`; without one they are made directly.
    explicit ContactCsvTable(vexa::TContactSystem* contacts);

    using CsvTable::InsertRow;
    // Inserts an empty row as wide as row 0.
    void InsertRow(std::size_t index) { CsvTable::InsertRow(index, CellCount(0)); }

    // Writing.
    void WriteHeader();
    // Writes the contact into rows from `row` (the row count) on; returns the new row count.
    std::size_t AppendContact(std::size_t row, vexa::Contact* contact);
    // False when the file could not be written whole; no file is left behind then.
    bool SaveToFile(const std::wstring& path) const;

    // Reading.
    // Reads the file's contacts record by record, holding one contact's rows at a time: the
    // first line is the header (own format when it is exactly one of the own header lines),
    // the others data rows. A file that starts with an empty line holds no contact. None when
    // the file cannot be opened.
    std::optional<ContactFileContent> ReadFile(const std::wstring& path);
    // The first line read was exactly one of the own header lines.
    bool IsOwnFormat() const { return ownFormat_; }
    // For a non-empty line: the line's cells become the only row, row 0; returns their count.
    std::size_t ParseHeaderLine(const std::wstring& line);
    // Appends a data row as wide as row 0 (nothing for an empty line or without row 0).
    void AppendDataLine(const std::wstring& line);
    // Reads one own-format row into the item; true when the next row continues the contact.
    bool ReadContactRow(std::size_t row, ContactImportItem& item) const;
    // Reads one row of another program's file; null when no filled cell had a known header.
    std::unique_ptr<ContactImportItem> ReadForeignRow(std::size_t row);

  private:
    std::unique_ptr<ContactImportItem> NewItem() const;
    void AppendContactRow(vexa::Contact* contact);
    void EnsureRows(std::size_t first, vexa::Contact* contact, std::size_t count);
    void WriteNameCells(std::size_t row, vexa::Contact* contact);
    // Where the slots of one kind lie in a row: `count` slots from `firstColumn`, `step`
    // apart; an address slot is free when all its parts are empty, others when the value is.
    struct SlotLayout {
        std::size_t firstColumn;
        std::size_t step;
        std::size_t count;
        bool address;
    };
    bool IsSlotFree(std::size_t row, std::size_t column, const SlotLayout& layout) const;
    // The first free slot in the contact's rows from `first` (a new row when none is free):
    // sets row and column.
    void FindFreeSlot(std::size_t first, vexa::Contact* contact, const SlotLayout& layout,
                      std::size_t& row, std::size_t& column);
    void WritePhones(std::size_t first, vexa::Contact* contact);
    void WriteListItems(std::size_t first, vexa::Contact* contact);
    void WriteAddresses(std::size_t first, vexa::Contact* contact);
    void WriteAddress(std::size_t row, std::size_t column, const vexa::AddressItem& address);
    void WriteSingleCells(std::size_t first, vexa::Contact* contact);
    const std::vector<ForeignCsvField>& HeaderFields();

    vexa::TContactSystem* contacts_;
    bool ownFormat_ = false;
    // The alias match of every header cell, made once per header.
    std::vector<ForeignCsvField> headerFields_;
    bool headerFieldsValid_ = false;
};
