// The program's own contact CSV format: the two header lines it is known by, its 67 columns
// and the encodings of its type cells.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace contact_csv {

// The header line the writer produces, and the English twin the reader also accepts.
extern const std::wstring_view kChineseHeader;
extern const std::wstring_view kEnglishHeader;

inline constexpr std::size_t kColumnCount = 67;

// Columns of a data row.
enum Column : std::size_t {
    col_full_name = 0,
    col_family_name = 1,  // 1-5: family, given, middle, prefix, suffix
    col_nickname = 6,
    col_company = 7,
    col_department = 8,
    col_position = 9,
    col_first_phone = 10,    // five slots of number and type cell: 10, 12, 14, 16, 18
    col_first_email = 20,    // three slots: 20, 22, 24
    col_first_web = 26,      // three slots: 26, 28, 30
    col_first_address = 32,  // three slots of seven cells: 32, 39, 46
    col_first_im = 53,       // three slots of account and protocol: 53, 55, 57
    col_birthday = 59,
    col_note = 63,
    col_groups = 64,
    col_favorite = 65,
    col_mark = 66,
};

inline constexpr std::size_t kPhoneSlots = 5;
inline constexpr std::size_t kListSlots = 3;  // e-mail, web, address and IM slots per row
inline constexpr std::size_t kAddressCells = 7;
// Offsets of an address slot's cells from its first column.
enum AddressCell : std::size_t {
    addr_street = 0,
    addr_city = 1,
    addr_region = 2,
    addr_postal_code = 3,
    addr_post_box = 4,
    addr_country = 5,
    addr_type = 6,
};

// What the type-cell parsers answer for a cell whose item is not imported.
inline constexpr int kUnimportedType = 597;
// What ParseImTypeCell answers for an account that is not imported.
inline constexpr int kUnimportedProtocol = 9;

// "[0]" to "[20]" as the first characters of the cell, up to and including the first "]".
bool ParseTypeTag(std::wstring_view cell, int& code);
// "[code]" for 0 to 20, else the empty text.
std::wstring TypeTagText(int code);
// The tag and, for the custom type 0, its label.
std::wstring TypeCellText(int code, std::wstring_view label);

int ParsePhoneTypeCell(std::wstring_view cell, std::wstring& label);
int ParseEmailTypeCell(std::wstring_view cell, std::wstring& label);
int ParseWebTypeCell(std::wstring_view cell, std::wstring& label);
int ParseAddressTypeCell(std::wstring_view cell, std::wstring& label);
int ParseImTypeCell(std::wstring_view cell);

// Splits at every TAB, trims white space from each part and appends the non-empty parts.
void SplitTabList(std::wstring_view text, std::vector<std::wstring>& names);

// A decimal number at the start of the text, read as the C library's atoi does (white space,
// a sign, digits; no digits: 0); digits beyond 2^40 are ignored.
long long LeadingNumber(std::wstring_view text);
// Reads numbers one after the other as a "%4d%2d..." scan does: each skips white space, then
// takes an optional sign and digits, at most `width` characters together. Reading stops at
// the first that finds no digit, which is left unset with the rest. Returns how many it read.
int ScanFixedWidthNumbers(std::wstring_view text, std::initializer_list<int> widths, int* out);

}  // namespace contact_csv
