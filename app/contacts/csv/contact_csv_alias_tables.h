// The vocabulary of contact CSV headers: ten alias tables, one per field category, mapping the
// header texts that address-book programs write (Chinese and English) to a type code of the
// phone's contact data; and the type tags "[0]" to "[20]" of the program's own contact CSV.
// Constant data; matching a file's header against it is the importer's.
#pragma once

#include <array>
#include <span>
#include <string_view>

// One row of an alias table.
struct ContactCsvAlias {
    // Every alias of the row, each preceded by a TAB, with a TAB after the last.
    std::wstring_view aliases;
    // The type code a column of this row gets: a vexa::NameType for name parts, the phone,
    // e-mail, web or address type, the instant-messaging protocol, 0 for single fields.
    int code;
};

struct ContactCsvAliasTables {
    enum Table : std::size_t {
        name_parts = 0,
        phones = 1,
        emails = 2,
        web_addresses = 3,
        address_kinds = 4,
        home_address_parts = 5,
        work_address_parts = 6,
        other_address_parts = 7,
        instant_messaging = 8,
        single_fields = 9,
    };
    // Rows of the address-part tables, and of the single-field table.
    enum AddressPart : int {
        part_street,
        part_city,
        part_state,
        part_postal_code,
        part_country,
        part_details
    };
    enum SingleField : int { single_birthday, single_note, single_group };

    static const ContactCsvAliasTables& Get();

    std::array<std::span<const ContactCsvAlias>, 10> tables;

    std::span<const ContactCsvAlias> operator[](Table table) const { return tables[table]; }
};

// The first row of the table whose aliases hold the cell exactly (case-sensitive, nothing
// trimmed); -1 when none does.
int FindCsvAliasRow(std::span<const ContactCsvAlias> table, std::wstring_view cell);

// A type tag of the program's own contact CSV and the type code it stands for.
struct TypeTag {
    std::wstring_view tag;
    int value;
};
// The 21 tags "[0]" to "[20]".
std::span<const TypeTag> TypeTagTable();
// The code of the tag the cell begins with: the text up to and including its first "]" must
// be one of the tags. False (value untouched) otherwise.
bool ReadTypeTag(std::wstring_view cell, int& value);
// The tag of a code; empty outside 0-20.
std::wstring_view TypeTagOf(int value);
