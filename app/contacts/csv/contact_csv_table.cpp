// The own format's writer and reader. Where the rows a contact takes come from: every kind of
// item asks for as many rows as its count needs (EnsureRows), and every row of a contact
// carries the name cells, the favourite flag and the continuation mark.
#include "app/contacts/csv/contact_csv_table.h"

#include "app/contacts/csv/contact_csv_format.h"
#include "app/contacts/csv/contact_import_values.h"
#include "common/connection_manager.h"
#include "common/contact_group.h"
#include "common/contact_system.h"
#include "common/korlib.h"
#include "common/session.h"
#include "outside/rowan/rowan.h"

using namespace contact_csv;

namespace {

// Rounds up: seven phones at five a row give (7 + 4) / 5 = 2 rows. A count of zero or less asks
// for no row.
std::size_t RowsFor(int count, std::size_t perRow) {
    return count <= 0 ? 0 : (static_cast<std::size_t>(count) + perRow - 1) / perRow;
}

// A label goes along with the custom type 0 alone. The pointer refers into the caller's string, so
// it must be used before that string is parsed into again.
const wchar_t* LabelFor(int type, const std::wstring& label) {
    return type == 0 ? label.c_str() : nullptr;
}

vexa::TContactSystem* CurrentContactSystem() {
    vexa::IConnectionManager* bridge = korGetBridge();
    vexa::TSession* session = bridge ? bridge->GetSession() : nullptr;
    return session ? session->GetContactSystem() : nullptr;
}

// Getters that return a null pointer end up as an empty cell; building a std::wstring straight
// from null would be undefined behaviour.
std::wstring TextOf(const wchar_t* text) {
    return text ? std::wstring(text) : std::wstring();
}

}  // namespace

ContactCsvTable::ContactCsvTable() : ContactCsvTable(CurrentContactSystem()) {}

// The table starts with two one-cell rows. WriteHeader, ReadFile and ParseHeaderLine (given a line
// with cells) clear them, so an export has to call WriteHeader before AppendContact.
ContactCsvTable::ContactCsvTable(vexa::TContactSystem* contacts) : contacts_(contacts) {
    AppendRow({L"群组"}, 1);
    AppendRow({}, 1);
}

std::unique_ptr<ContactImportItem> ContactCsvTable::NewItem() const {
    auto item = std::make_unique<ContactImportItem>();
    item->contact.reset(contacts_ ? contacts_->NewContact() : new vexa::Contact());
    return item;
}

// ---- writing ----

void ContactCsvTable::WriteHeader() {
    // The header has to be row 0, so the old rows go first. The cached alias match belonged to the
    // previous header and is dropped with it.
    RemoveAllRows();
    AppendRow(ParseLine(std::wstring(kChineseHeader)), kColumnCount);
    headerFieldsValid_ = false;
}

void ContactCsvTable::WriteNameCells(std::size_t row, vexa::Contact* contact) {
    vexa::tagCONTACT_FORMATED_NAME name;
    contact->GetformatedName(&name);
    // The order here is the column order: entry k lands in column k, from the full name in 0 to
    // the suffix in 5. ReadContactRow takes columns 1 to 5 back but not column 0.
    const std::wstring cells[] = {contact->GetFullName(), name.familyName, name.givenName,
                                  name.middleName,        name.prefix,     name.suffix};
    for (std::size_t k = 0; k < std::size(cells); ++k) {
        if (!cells[k].empty()) {
            SetCell(row, col_full_name + k, cells[k]);
        }
    }
}

// A new row is marked "0", the last of its contact. EnsureRows changes the mark to "1" if another
// row follows.
void ContactCsvTable::AppendContactRow(vexa::Contact* contact) {
    const std::size_t row = RowCount();
    InsertRow(row, kColumnCount);
    SetCell(row, col_mark, L"0");
    WriteNameCells(row, contact);
}

// Grows the contact to at least `count` rows and does nothing if it has them, so the kind of item
// with the largest need decides the total. With first = 1, one row present and count = 3, rows 1
// and 2 get the mark "1" and row 3 keeps "0". The contact's rows must be the last in the table,
// since the previous last row is taken as its own.
void ContactCsvTable::EnsureRows(std::size_t first, vexa::Contact* contact, std::size_t count) {
    while (RowCount() < first + count) {
        SetCell(RowCount() - 1, col_mark, L"1");
        AppendContactRow(contact);
    }
}

// A phone, e-mail, web or IM slot is judged by its value cell alone, so a type cell without a
// value does not occupy it. For an address, the post box and type cells are left out of the test.
// The writer and the reader share this rule for addresses.
bool ContactCsvTable::IsSlotFree(std::size_t row, std::size_t column,
                                 const SlotLayout& layout) const {
    if (!layout.address) {
        return Cell(row, column).empty();
    }
    for (std::size_t part : {addr_street, addr_city, addr_region, addr_postal_code, addr_country}) {
        if (!Cell(row, column + part).empty()) {
            return false;
        }
    }
    return true;
}

// Searches row by row and, within a row, from left to right. Everything from `first` to the end of
// the table is taken to belong to this contact.
void ContactCsvTable::FindFreeSlot(std::size_t first, vexa::Contact* contact,
                                   const SlotLayout& layout, std::size_t& row,
                                   std::size_t& column) {
    for (row = first; row < RowCount(); ++row) {
        for (std::size_t k = 0; k < layout.count; ++k) {
            column = layout.firstColumn + k * layout.step;
            if (IsSlotFree(row, column, layout)) {
                return;
            }
        }
    }
    // The count is the rows the contact has now plus one, so exactly one row is added and its
    // first slot is the free one.
    EnsureRows(first, contact, RowCount() - first + 1);
    row = RowCount() - 1;
    column = layout.firstColumn;
}

// Works in two passes. The first puts one phone of each listed type into its own column; the
// second fills the gaps with the rest. Home A, mobile B and home C give B in column 10, A in 12
// and C in 14, the first slot still free. C sits in the work column, but its type cell still says
// home, and the reader goes by that cell.
void ContactCsvTable::WritePhones(std::size_t first, vexa::Contact* contact) {
    const int count = contact->GetPhoneCount();
    EnsureRows(first, contact, RowsFor(count, kPhoneSlots));
    // The first phone of each of these types has a column of its own in the first row.
    constexpr struct {
        int type;
        std::size_t column;
    } kOwnColumns[] = {{vexa::phone_mobile, 10},
                       {vexa::phone_home, 12},
                       {vexa::phone_work, 14},
                       {vexa::phone_work_fax, 16},
                       {vexa::phone_other, 18}};
    std::vector<bool> placed(static_cast<std::size_t>(count), false);
    auto write = [this](std::size_t row, std::size_t column, const vexa::PhoneItem& phone) {
        SetCell(row, column, TextOf(phone.GetNumber()));
        SetCell(row, column + 1, TypeCellText(phone.GetType(), TextOf(phone.GetLabel())));
    };
    // This pass must be complete before any other phone is placed, or a leftover could take a
    // column that belongs to a later type.
    for (const auto& own : kOwnColumns) {
        for (int i = 0; i < count; ++i) {
            const vexa::PhoneItem* phone = contact->GetPhone(i);
            if (phone->GetType() == own.type) {
                write(first, own.column, *phone);
                placed[static_cast<std::size_t>(i)] = true;
                break;
            }
        }
    }
    const SlotLayout layout{col_first_phone, 2, kPhoneSlots, false};
    for (int i = 0; i < count; ++i) {
        if (!placed[static_cast<std::size_t>(i)]) {
            std::size_t row = 0;
            std::size_t column = 0;
            FindFreeSlot(first, contact, layout, row, column);
            write(row, column, *contact->GetPhone(i));
        }
    }
}

void ContactCsvTable::WriteListItems(std::size_t first, vexa::Contact* contact) {
    struct Cells {
        std::wstring value;
        std::wstring type;
    };
    // These kinds have no column per type, so items fill the slots in the contact's order. Four
    // e-mails need RowsFor(4, 3) = 2 rows: three go to columns 20, 22 and 24 of the first row, the
    // fourth to column 20 of the second.
    auto writeAll = [&](int count, std::size_t firstColumn, auto cellsOf) {
        EnsureRows(first, contact, RowsFor(count, kListSlots));
        const SlotLayout layout{firstColumn, 2, kListSlots, false};
        for (int i = 0; i < count; ++i) {
            const Cells cells = cellsOf(i);
            std::size_t row = 0;
            std::size_t column = 0;
            FindFreeSlot(first, contact, layout, row, column);
            SetCell(row, column, cells.value);
            SetCell(row, column + 1, cells.type);
        }
    };
    writeAll(contact->GetEmailCount(), col_first_email, [contact](int i) {
        const vexa::EmailItem* email = contact->GetEmail(i);
        return Cells{TextOf(email->GetEmail()),
                     TypeCellText(email->GetType(), TextOf(email->GetLabel()))};
    });
    writeAll(contact->GetWebCount(), col_first_web, [contact](int i) {
        const vexa::WebItem* web = contact->GetWeb(i);
        return Cells{TextOf(web->GetUrl()), TypeCellText(web->GetType(), TextOf(web->GetLabel()))};
    });
    WriteAddresses(first, contact);
    // The type cell of an IM account is the bare protocol number, without the brackets or label of
    // the other kinds; ReadContactRow therefore reads it with ParseImTypeCell.
    writeAll(contact->GetIMCount(), col_first_im, [contact](int i) {
        const vexa::ImItem* im = contact->GetIM(i);
        return Cells{TextOf(im->GetNumber()), std::to_wstring(static_cast<int>(im->GetType()))};
    });
}

void ContactCsvTable::WriteAddress(std::size_t row, std::size_t column,
                                   const vexa::AddressItem& address) {
    SetCell(row, column + addr_street, TextOf(address.GetStreet()));
    SetCell(row, column + addr_city, TextOf(address.GetCity()));
    SetCell(row, column + addr_region, TextOf(address.GetState()));
    SetCell(row, column + addr_postal_code, TextOf(address.GetPostalCode()));
    // The post box column stays empty but keeps its place, so that country and type remain at
    // offsets 5 and 6.
    SetCell(row, column + addr_post_box, L"");
    SetCell(row, column + addr_country, TextOf(address.GetCountry()));
    SetCell(row, column + addr_type, TypeCellText(address.GetType(), TextOf(address.GetLabel())));
}

// Like WritePhones, but the preferred slot is computed from the type. The first address of each
// type from home to other gets its slot in the contact's first row; further ones and custom types
// take whatever is free.
void ContactCsvTable::WriteAddresses(std::size_t first, vexa::Contact* contact) {
    const int count = contact->GetAddressCount();
    EnsureRows(first, contact, RowsFor(count, kListSlots));
    std::vector<bool> placed(static_cast<std::size_t>(count), false);
    for (int type = vexa::address_home; type <= vexa::address_other; ++type) {
        for (int i = 0; i < count; ++i) {
            if (contact->GetAddress(i)->GetType() == type) {
                // Type value 2 gives 32 + 1 * 7 = 39. The loop's type values must stay within 1 to
                // 3, because 4 would give 53, the first IM column.
                const std::size_t column =
                    col_first_address + static_cast<std::size_t>(type - 1) * kAddressCells;
                WriteAddress(first, column, *contact->GetAddress(i));
                placed[static_cast<std::size_t>(i)] = true;
                break;
            }
        }
    }
    const SlotLayout layout{col_first_address, kAddressCells, kListSlots, true};
    for (int i = 0; i < count; ++i) {
        if (!placed[static_cast<std::size_t>(i)]) {
            std::size_t row = 0;
            std::size_t column = 0;
            FindFreeSlot(first, contact, layout, row, column);
            WriteAddress(row, column, *contact->GetAddress(i));
        }
    }
}

// Must run after the other write steps: the favourite loop at its end has to see all the contact's
// rows, and AppendContactRow does not fill that cell.
void ContactCsvTable::WriteSingleCells(std::size_t first, vexa::Contact* contact) {
    std::wstring company;
    std::wstring position;
    std::wstring department;
    // The output order is company, position, department, which differs from the column order 7, 8,
    // 9; the table below pairs each text with its column by name.
    contact->GetOrganize(&company, &position, &department);
    const std::pair<std::size_t, std::wstring> firstRowCells[] = {
        {col_nickname, TextOf(contact->GetNickname())},
        {col_company, company},
        {col_department, department},
        {col_position, position},
        {col_birthday, TextOf(contact->GetBirthday())},
    };
    for (const auto& [column, text] : firstRowCells) {
        if (!text.empty()) {
            SetCell(first, column, text);
        }
    }
    const int notes = contact->GetRemarkCount();
    // A row has one note column, so each note needs a row of its own: a contact with four notes
    // spans at least four rows, however few phones it has.
    EnsureRows(first, contact, static_cast<std::size_t>(std::max(notes, 0)));
    for (int k = 0; k < notes; ++k) {
        SetCell(first + static_cast<std::size_t>(k), col_note, TextOf(contact->GetRemark(k)));
    }
    // Each name is followed by a TAB, the last one too. SplitTabList drops the empty part this
    // leaves when the cell is read back.
    std::wstring groups;
    for (int k = 0; k < contact->GetGroupCount(); ++k) {
        if (const vexa::Group* group = contact->GetGroup(k)) {
            groups += TextOf(group->GetName()) + L"\t";
        }
    }
    SetCell(first, col_groups, groups);
    const wchar_t* favorite = contact->IsFavorite() ? L"1" : L"0";
    for (std::size_t row = first; row < RowCount(); ++row) {
        SetCell(row, col_favorite, favorite);
    }
}

// The row must be the current end of the table, because the helpers treat all rows from it onwards
// as this contact's. Any other row, or a null contact, writes nothing and returns the unchanged
// count.
std::size_t ContactCsvTable::AppendContact(std::size_t row, vexa::Contact* contact) {
    if (!contact || row != RowCount()) {
        return RowCount();
    }
    AppendContactRow(contact);
    WritePhones(row, contact);
    WriteListItems(row, contact);
    WriteSingleCells(row, contact);
    return RowCount();
}

bool ContactCsvTable::SaveToFile(const std::wstring& path) const {
    return WriteFile(path);
}

// ---- reading ----

std::optional<ContactFileContent> ContactCsvTable::ReadFile(const std::wstring& path) {
    CCsvFileReaderEx reader;
    reader.SetMaxRecordBytes(kMaxContactRecordBytes);
    if (!reader.SetFilePath(path)) {
        return std::nullopt;
    }
    // Cleared only once the file is open, so a path that cannot be opened leaves the previous
    // table as it was.
    RemoveAllRows();
    headerFieldsValid_ = false;
    ownFormat_ = false;
    ContactFileContent content;
    std::wstring line;
    if (!reader.GetNextLine(line) || line.empty()) {
        content.refusedRecords = reader.RefusedRecords();
        return content;
    }
    ownFormat_ = line == kChineseHeader || line == kEnglishHeader;
    content.ownFormat = ownFormat_;
    // The header stays as row 0 for the whole read, giving data rows their width. Data lines pass
    // one at a time through row 1, so memory does not grow with the length of the file.
    ParseHeaderLine(line);
    std::unique_ptr<ContactImportItem> current;  // an own-format contact whose rows go on
    std::size_t currentRows = 0;
    // Takes the item by value, so `current` is null after the call even when the contact is
    // refused, and the next row starts a new one.
    auto finish = [&](std::unique_ptr<ContactImportItem> item) {
        if (content.items.size() < kMaxImportContacts) {
            content.items.push_back(std::move(item));
        } else {
            ++content.refusedContacts;
        }
    };
    while (reader.GetNextLine(line)) {
        AppendDataLine(line);
        if (RowCount() < 2) {
            continue;  // an empty line, or no header
        }
        if (!ownFormat_) {
            if (auto item = ReadForeignRow(1)) {
                finish(std::move(item));
            }
        } else if (current && currentRows >= kMaxRowsPerContact) {
            // Rows beyond the limit are dropped, but their mark is still followed. Row 257 of a
            // contact is counted as refused instead of starting a new contact, and the first row
            // not marked "1" closes the contact with its first 256 rows.
            ++content.refusedRecords;
            if (Cell(1, col_mark) != L"1") {
                finish(std::move(current));
            }
        } else {
            if (!current) {
                current = NewItem();
                currentRows = 0;
            }
            ++currentRows;
            if (!ReadContactRow(1, *current)) {
                finish(std::move(current));
            }
        }
        // Puts the next data line back at index 1, which the calls above rely on.
        RemoveRowsFrom(1);
    }
    // The file ended on a row marked "1"; the contact is kept with the rows it has.
    if (current) {
        finish(std::move(current));
    }
    content.refusedRecords += reader.RefusedRecords();
    return content;
}

std::size_t ContactCsvTable::ParseHeaderLine(const std::wstring& line) {
    if (line.empty()) {
        return 0;
    }
    std::vector<std::wstring> cells = ParseLine(line);
    if (cells.empty()) {
        return 0;
    }
    RemoveAllRows();
    headerFieldsValid_ = false;
    // Taken before the move, which leaves `cells` without a dependable size.
    const std::size_t count = cells.size();
    AppendRow(std::move(cells), count);
    return count;
}

void ContactCsvTable::AppendDataLine(const std::wstring& line) {
    if (line.empty() || RowCount() == 0 || CellCount(0) == 0) {
        return;
    }
    // Fitted to the header's width: surplus cells are cut off and missing ones read as empty.
    AppendRow(ParseLine(line), CellCount(0));
}

// Adds to the item and does not reset it, so ReadFile calls it once for each row of a contact with
// the same item. Items pile up across rows, while the name cells repeated in each row are simply
// set again. Values the contact refuses are noted and do not stop the row.
bool ContactCsvTable::ReadContactRow(std::size_t row, ContactImportItem& item) const {
    vexa::Contact& contact = *item.contact;
    auto cell = [this, row](std::size_t column) -> const std::wstring& {
        return Cell(row, column);
    };

    constexpr std::pair<std::size_t, vexa::NameType> kNameCells[] = {
        {1, vexa::name_family},
        {2, vexa::name_given},
        {3, vexa::name_middle},
        {4, vexa::name_prefix},
        {5, vexa::name_suffix},
        {col_nickname, vexa::name_nickname},
        {col_company, vexa::name_org_company},
        {col_department, vexa::name_org_department},
        {col_position, vexa::name_org_position}};
    for (const auto& [column, type] : kNameCells) {
        if (!cell(column).empty()) {
            item.Note(contact.SetName(type, cell(column).c_str()),
                      column < col_company ? ImportField::name : ImportField::organisation,
                      cell(column));
        }
    }

    std::wstring label;
    for (std::size_t k = 0; k < kPhoneSlots; ++k) {
        const std::size_t column = col_first_phone + 2 * k;
        // An empty value skips the slot whatever its type cell says. `label` is shared by all the
        // parsers below, so LabelFor's pointer is used up before the next slot is parsed.
        const int type =
            cell(column).empty() ? kUnimportedType : ParsePhoneTypeCell(cell(column + 1), label);
        if (type != kUnimportedType) {
            AddImportedPhone(item, static_cast<vexa::PhoneType>(type), LabelFor(type, label),
                             cell(column));
        }
    }
    for (std::size_t k = 0; k < kListSlots; ++k) {
        const std::size_t email = col_first_email + 2 * k;
        int type =
            cell(email).empty() ? kUnimportedType : ParseEmailTypeCell(cell(email + 1), label);
        if (type != kUnimportedType) {
            item.Note(contact.AddEmail(static_cast<vexa::EmailType>(type), LabelFor(type, label),
                                       cell(email).c_str(), nullptr),
                      ImportField::email, cell(email));
        }
        const std::size_t web = col_first_web + 2 * k;
        type = cell(web).empty() ? kUnimportedType : ParseWebTypeCell(cell(web + 1), label);
        if (type != kUnimportedType) {
            item.Note(contact.AddWeb(static_cast<vexa::WebType>(type), LabelFor(type, label),
                                     cell(web).c_str(), nullptr),
                      ImportField::web, cell(web));
        }
    }
    const SlotLayout addresses{col_first_address, kAddressCells, kListSlots, true};
    for (std::size_t k = 0; k < kListSlots; ++k) {
        const std::size_t column = col_first_address + k * kAddressCells;
        if (IsSlotFree(row, column, addresses)) {
            continue;
        }
        const int type = ParseAddressTypeCell(cell(column + addr_type), label);
        if (type != kUnimportedType) {
            item.Note(contact.AddAddress(static_cast<vexa::AddressType>(type),
                                         LabelFor(type, label), cell(column + addr_street).c_str(),
                                         cell(column + addr_city).c_str(),
                                         cell(column + addr_region).c_str(),
                                         cell(column + addr_postal_code).c_str(),
                                         cell(column + addr_country).c_str(), nullptr),
                      ImportField::address, cell(column + addr_street));
        }
    }
    for (std::size_t k = 0; k < kListSlots; ++k) {
        const std::size_t column = col_first_im + 2 * k;
        const int protocol =
            cell(column).empty() ? kUnimportedProtocol : ParseImTypeCell(cell(column + 1));
        if (protocol != kUnimportedProtocol) {
            item.Note(
                contact.AddIM(static_cast<vexa::ImType>(protocol), cell(column).c_str(), nullptr),
                ImportField::im, cell(column));
        }
    }

    if (!cell(col_birthday).empty()) {
        SetImportedBirthday(item, cell(col_birthday));
    }
    if (!cell(col_note).empty()) {
        item.Note(contact.AddRemark(cell(col_note).c_str()), ImportField::note, cell(col_note));
    }
    // Names are appended, but the writer fills this cell in a contact's first row alone, so
    // continuation rows do not repeat them.
    SplitTabList(cell(col_groups), item.groupNames);
    if (cell(col_favorite) == L"1") {
        contact.SetFavorite(true);
    }
    // Any text other than "1", an empty cell included, ends the contact.
    return cell(col_mark) == L"1";
}
