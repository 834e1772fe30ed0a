// ContactCsvTable::ReadForeignRow: one row of another program's contact file, read column by
// column through the alias match of its header cell.
#include <array>

#include "app/contacts/csv/contact_csv_format.h"
#include "app/contacts/csv/contact_csv_table.h"
#include "app/contacts/csv/contact_import_values.h"
#include "app/contacts/csv/foreign_csv_values.h"

namespace {

// The address parts that separate columns give, per address type 1-3.
struct AddressColumns {
    PostalAddressParts parts;
    std::wstring extension;

    // A later column for the same part replaces the earlier one. ReadForeignRow skips empty cells
    // before calling, so a blank column cannot wipe a part.
    void Set(ForeignCsvFieldKind kind, const std::wstring& value) {
        switch (kind) {
            case foreign_address_extension:
                extension = value;
                break;
            case foreign_street:
                parts.street = value;
                break;
            case foreign_city:
                parts.city = value;
                break;
            case foreign_region:
                parts.region = value;
                break;
            case foreign_postal_code:
                parts.postalCode = value;
                break;
            case foreign_country:
                parts.country = value;
                break;
            default:
                break;
        }
    }

    // The extension joins the street after a comma; leading commas go.
    void JoinExtension() {
        // Without an extension the street stays exactly as read, leading commas included.
        if (extension.empty()) {
            return;
        }
        // "Main St" and "Apt 4" become "Main St,Apt 4"; with no street the text is ",Apt 4" and
        // the next line reduces it to "Apt 4". If only commas are left, the search yields npos and
        // the erase empties the street.
        std::wstring street = parts.street + L"," + extension;
        street.erase(0, street.find_first_not_of(L','));
        parts.street = street;
    }
};

// Serves both whole-address cells and addresses collected from part columns. The label is passed
// on only for type 0; other types get a null label. The text noted with the result is the street,
// or the city when there is no street.
void AddAddress(ContactImportItem& item, int type, const std::wstring& label,
                const PostalAddressParts& parts) {
    item.Note(item.contact->AddAddress(static_cast<vexa::AddressType>(type),
                                       type == 0 ? label.c_str() : nullptr, parts.street.c_str(),
                                       parts.city.c_str(), parts.region.c_str(),
                                       parts.postalCode.c_str(), parts.country.c_str(), nullptr),
              ImportField::address, parts.street.empty() ? parts.city : parts.street);
}

void ReadName(ContactImportItem& item, int type, const std::wstring& value) {
    if (type == vexa::name_given) {
        // The first column that gives the given name wins.
        const wchar_t* given = item.contact->GetFirstName();
        // A null and an empty given name both count as not yet set. A later column for the given
        // name is then passed over without a note.
        if (given && *given) {
            return;
        }
    }
    // Name types from name_org_company upwards are noted as organisation, those below it as name.
    item.Note(item.contact->SetName(static_cast<vexa::NameType>(type), value.c_str()),
              type >= vexa::name_org_company ? ImportField::organisation : ImportField::name,
              value);
}

}  // namespace

// Matches the header once and keeps the result, since every row read needs it. Unmatched columns
// are stored as foreign_none, so that the index in the list equals the column number. Code that
// changes row 0 has to clear headerFieldsValid_, or rows are read with the old fields.
const std::vector<ForeignCsvField>& ContactCsvTable::HeaderFields() {
    if (!headerFieldsValid_) {
        headerFields_.clear();
        for (std::size_t column = 0; column < CellCount(0); ++column) {
            headerFields_.push_back(MatchForeignCsvHeader(Cell(0, column)));
        }
        headerFieldsValid_ = true;
    }
    return headerFields_;
}

// Returns null for the header row, for a row outside the table, and for a row with no text under
// any recognised header.
std::unique_ptr<ContactImportItem> ContactCsvTable::ReadForeignRow(std::size_t row) {
    if (row == 0 || row >= RowCount()) {
        return nullptr;
    }
    auto item = NewItem();
    vexa::Contact& contact = *item->contact;
    std::array<AddressColumns, 3> addresses;
    bool matched = false;
    const std::vector<ForeignCsvField>& fields = HeaderFields();
    // Runs over the header's columns: cells beyond the header are ignored, and a row shorter than
    // the header yields empty cells, which are skipped.
    for (std::size_t column = 0; column < fields.size(); ++column) {
        const std::wstring& value = Cell(row, column);
        const ForeignCsvField& field = fields[column];
        if (value.empty() || field.kind == foreign_none) {
            continue;
        }
        // Set before the value is used, so a row whose only value is dropped or refused still
        // returns an item, along with whatever was noted on it.
        matched = true;
        const wchar_t* label = field.type == 0 ? field.label.c_str() : nullptr;
        // A custom type needs its label; without one the value is dropped.
        const bool typeUsable = field.type != 0 || !field.label.empty();
        switch (field.kind) {
            case foreign_name:
                ReadName(*item, field.type, value);
                break;
            case foreign_phone:
                if (typeUsable) {
                    AddImportedPhone(*item, static_cast<vexa::PhoneType>(field.type), label, value);
                }
                break;
            case foreign_email:
                if (typeUsable) {
                    item->Note(contact.AddEmail(static_cast<vexa::EmailType>(field.type), label,
                                                value.c_str(), nullptr),
                               ImportField::email, value);
                }
                break;
            case foreign_web:
                if (typeUsable) {
                    item->Note(contact.AddWeb(static_cast<vexa::WebType>(field.type), label,
                                              value.c_str(), nullptr),
                               ImportField::web, value);
                }
                break;
            case foreign_im:
                item->Note(
                    contact.AddIM(static_cast<vexa::ImType>(field.type), value.c_str(), nullptr),
                    ImportField::im, value);
                break;
            case foreign_whole_address:
                if (typeUsable) {
                    AddAddress(*item, field.type, field.label, SplitAddressCell(value));
                }
                break;
            case foreign_address_extension:
            case foreign_street:
            case foreign_city:
            case foreign_region:
            case foreign_postal_code:
            case foreign_country:
                // The type comes from the codes of the part tables, which are 1 to 3, hence index
                // 0 to 2. Any other code there would index outside the array. The parts are only
                // collected here, as the columns of one address may come in any order.
                addresses[static_cast<std::size_t>(field.type - 1)].Set(field.kind, value);
                break;
            case foreign_birthday: {
                const std::wstring birthday = BirthdayOfDateCell(value);
                // An unreadable date gives an empty text; SetBirthday is then not called and the
                // note receives false with the original cell.
                item->Note(!birthday.empty() && contact.SetBirthday(birthday.c_str()),
                           ImportField::birthday, value);
                break;
            }
            case foreign_note:
                item->Note(contact.AddRemark(value.c_str()), ImportField::note, value);
                break;
            case foreign_groups:
                contact_csv::SplitTabList(value, item->groupNames);
                break;
            case foreign_none:
                break;
        }
    }
    // Must wait until all columns are read, because the extension may stand before its street.
    // Index k is address type k + 1, so these addresses follow any whole-address cells and come in
    // type order.
    for (std::size_t k = 0; k < addresses.size(); ++k) {
        addresses[k].JoinExtension();
        if (!addresses[k].parts.IsEmpty()) {
            AddAddress(*item, static_cast<int>(k) + 1, L"", addresses[k].parts);
        }
    }
    // The explicit move is needed: a local named inside a conditional expression is not moved
    // implicitly, and a unique_ptr cannot be copied.
    return matched ? std::move(item) : nullptr;
}
