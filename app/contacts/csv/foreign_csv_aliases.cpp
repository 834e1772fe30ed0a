/*
 * Turns one header cell into a field kind, a type and, for custom columns, a label.
 * MatchForeignCsvHeader tries the alias tables one after another and stops at the first hit, so an
 * alias listed in two tables goes to the earlier one. The custom suffixes are tried right after
 * the table of their own kind. A cell that nothing claims comes back as foreign_none.
 */
#include "app/contacts/csv/foreign_csv_aliases.h"

#include "app/contacts/csv/contact_csv_alias_tables.h"

namespace {

using Tables = ContactCsvAliasTables;

// The field kind of each row of an address-part table.
constexpr ForeignCsvFieldKind kPartKinds[] = {foreign_street,  foreign_city,
                                              foreign_region,  foreign_postal_code,
                                              foreign_country, foreign_address_extension};
// Indexed by the row number in the single_fields table, not by its code, so the order here must
// follow that table's rows.
constexpr ForeignCsvFieldKind kSingleKinds[] = {foreign_birthday, foreign_note, foreign_groups};

// The code of the first row holding the cell; -1 when none does.
int FindCode(Tables::Table table, std::wstring_view cell) {
    const std::span<const ContactCsvAlias> rows = Tables::Get()[table];
    const int row = FindCsvAliasRow(rows, cell);
    return row < 0 ? -1 : rows[static_cast<std::size_t>(row)].code;
}

// The label before a custom-label suffix; false when the header does not end in it or is
// shorter than `minimum`.
bool CustomLabel(std::wstring_view header, std::wstring_view suffix, std::size_t minimum,
                 std::wstring& label) {
    // A header of "Pager(number_custom)" gives the label "Pager". On failure the label is left
    // untouched.
    if (header.size() < minimum || !header.ends_with(suffix)) {
        return false;
    }
    label = header.substr(0, header.size() - suffix.size());
    return true;
}

}  // namespace

ForeignCsvField MatchForeignCsvHeader(std::wstring_view header) {
    ForeignCsvField field;
    // Returns a copy of field, including the label that a successful custom() has already stored
    // there.
    auto found = [&field](ForeignCsvFieldKind kind, int type) {
        field.kind = kind;
        field.type = type;
        return field;
    };
    auto custom = [&](std::wstring_view suffix, bool atLeastAsLong) {
        return CustomLabel(header, suffix, suffix.size() + (atLeastAsLong ? 0 : 1), field.label);
    };
    int type = -1;
    if ((type = FindCode(Tables::name_parts, header)) >= 0) {
        return found(foreign_name, type);
    }
    if ((type = FindCode(Tables::phones, header)) >= 0) {
        return found(foreign_phone, type);
    }
    // The bare suffix is accepted here too, with an empty label; ReadForeignRow then drops the
    // value but still counts the row as matched.
    if (custom(L"(number_custom)", true)) {
        return found(foreign_phone, 0);
    }
    // An empty header cell lands here: the first e-mail row holds it, with type 1.
    if ((type = FindCode(Tables::emails, header)) >= 0) {
        return found(foreign_email, type);
    }
    if (custom(L"(email_custom)", false)) {
        return found(foreign_email, 0);
    }
    if ((type = FindCode(Tables::web_addresses, header)) >= 0) {
        return found(foreign_web, type);
    }
    if (custom(L"(web_custom)", false)) {
        return found(foreign_web, 0);
    }
    if ((type = FindCode(Tables::instant_messaging, header)) >= 0) {
        return found(foreign_im, type);
    }
    if (const int row = FindCsvAliasRow(Tables::Get()[Tables::single_fields], header); row >= 0) {
        return found(kSingleKinds[row], 0);
    }
    if ((type = FindCode(Tables::address_kinds, header)) >= 0) {
        return found(foreign_whole_address, type);
    }
    if (custom(L"(addr_custom)", false)) {
        return found(foreign_whole_address, 0);
    }
    for (const Tables::Table parts :
         {Tables::home_address_parts, Tables::work_address_parts, Tables::other_address_parts}) {
        const std::span<const ContactCsvAlias> rows = Tables::Get()[parts];
        if (const int row = FindCsvAliasRow(rows, header); row >= 0) {
            // The row gives the part and the code gives the address type: row 3 of the work table
            // is the postal code of address type 2.
            return found(kPartKinds[row], rows[static_cast<std::size_t>(row)].code);
        }
    }
    field.label.clear();
    return field;
}
