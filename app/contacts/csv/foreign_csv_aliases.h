// The column names of other programs' contact CSV files: which contact field a header cell
// feeds and with which type, looked up in the alias tables (contact_csv_alias_tables.h).
#pragma once

#include <string>
#include <string_view>

enum ForeignCsvFieldKind : int {
    foreign_none = -1,
    foreign_name = 0,  // type: vexa::NameType 1-12
    foreign_phone = 1,
    foreign_email = 2,
    foreign_web = 3,
    foreign_im = 4,  // type: the protocol
    foreign_whole_address = 5,
    foreign_address_extension = 6,  // kinds 6-11: type is the address type 1-3
    foreign_street = 7,
    foreign_city = 8,
    foreign_region = 9,
    foreign_postal_code = 10,
    foreign_country = 11,
    foreign_birthday = 12,
    foreign_note = 13,
    foreign_groups = 14,
};

struct ForeignCsvField {
    ForeignCsvFieldKind kind = foreign_none;
    int type = -1;
    // The custom label that a "(..._custom)" header carries before its suffix.
    std::wstring label;
};

// The first match, in the fixed order of the tables, of the header cell (exact characters,
// not trimmed).
ForeignCsvField MatchForeignCsvHeader(std::wstring_view header);
