/*
 * Translates between cells of the contact CSV and the values behind them: type codes, custom
 * labels, protocols, numbers and name lists. The phone, e-mail, web and address readers all take
 * the leading tag through ReadTypeTag, split off a custom label at code 0, and then differ in what
 * they do with a code their field does not know: some reject it, others fall back to a known one.
 * LeadingNumber and ScanFixedWidthNumbers take the digits they find and report no error by
 * exception.
 */
#include "app/contacts/csv/contact_csv_format.h"

#include "app/contacts/csv/contact_csv_alias_tables.h"

#include <algorithm>
#include <cwctype>

namespace contact_csv {

// Both headers have the same 67 columns in the same order. The type columns repeat one text, so a
// column is told by its place, and a column added to one header must be added at the same place in
// the other.
const std::wstring_view kChineseHeader =
    L"姓名,姓,名,中间名,前缀,后缀,昵称,公司,部门,职务,移动电话,类型,住宅电话,类型,业务电话,类型,"
    L"业务传真,类型,其他电话,类型,电子邮件,类型,电子邮件 2,类型,电子邮件 3,类型,网页,类型,网页 2,"
    L"类型,网页 3,类型,住宅地址 街道,住宅地址 市/县,住宅地址 省/市/自治区,住宅地址 邮政编码,"
    L"住宅地址 - 邮箱,住宅地址 国家/地区,类型,商务地址 街道,商务地址 市/县,商务地址 省/市/自治区,"
    L"商务地址 邮政编码,商务地址 - 邮箱,商务地址 国家/地区,类型,其他地址 街道,其他地址 市/县,"
    L"其他地址 省/市/自治区,其他地址 邮政编码,其他地址 - 邮箱,其他地址 国家/地区,类型,IM1,类型,IM2,"
    L"类型,IM3,类型,生日,类型,纪念日,类型,备注,群组,收藏,标记";

const std::wstring_view kEnglishHeader =
    L"FullName,LastName,FirstName,MiddleName,Prefix,Suffix,Nickname,Company,Department,Position,"
    L"Cell Phone,Type,Home Phone,Types,Work Phone,Type,Work Fax,Type,Other Phone,Type,E-mail,Type,"
    L"E-mail2,Type,E-mail3,Type,Web Page,Type,Web Page2,Type,Web Page3,Type,Home Address Street,"
    L"Home Address City/County,Home Address Province/City/Autonomous Region,Home Address Postcode,"
    L"Home Address-Mail,Home Address Country/Region,Type,Work Address Street,"
    L"Work Address City/County,Work Address Province/City/Autonomous region,Work Address Postcode,"
    L"Work Address-Mail,Work Address Country/Region,Type,Other Address Street,"
    L"Other Address City/County,Other Address Province/City/Autonomous region,"
    L"Other address Postcode,Other address-Mail,Other Address Country/Region,Type,IM1,Type,IM2,"
    L"Type,IM3,Type,Date of birth,Type,Anniversary,Type,Notes,Groups,Favorites,Marks";

namespace {

// The custom type's label: the cell after its "[0]" tag.
int CustomWithLabel(std::wstring_view cell, std::wstring& label) {
    // The 3 is the length of "[0]". Callers come here only after the tag read as 0, which no other
    // tag does, so the cell has at least three characters; "[0]Boat" gives "Boat" and a bare "[0]"
    // an empty label.
    label = cell.substr(3);
    return 0;
}

}  // namespace

bool ParseTypeTag(std::wstring_view cell, int& code) {
    return ReadTypeTag(cell, code);
}

std::wstring TypeTagText(int code) {
    return std::wstring(TypeTagOf(code));
}

std::wstring TypeCellText(int code, std::wstring_view label) {
    std::wstring text = TypeTagText(code);
    // Only the custom type carries its label: code 0 with "Boat" gives "[0]Boat", which the
    // readers below split again, while code 2 gives "[2]" whatever the label. A code outside 0 to
    // 20 gives an empty cell.
    if (code == 0) {
        text += label;
    }
    return text;
}

// The label is written for the custom type only; for other codes it keeps what the caller passed
// in. A known tag that is no phone type here, such as "[6]", is rejected like a cell without a
// tag.
int ParsePhoneTypeCell(std::wstring_view cell, std::wstring& label) {
    int code = 0;
    if (!ParseTypeTag(cell, code)) {
        return kUnimportedType;
    }
    switch (code) {
        case 0:
            return CustomWithLabel(cell, label);
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 7:
        case 9:
        case 11:
            return code;
        default:
            return kUnimportedType;
    }
}

int ParseEmailTypeCell(std::wstring_view cell, std::wstring& label) {
    int code = 0;
    if (!ParseTypeTag(cell, code)) {
        return kUnimportedType;
    }
    if (code == 0) {
        return CustomWithLabel(cell, label);
    }
    // No test for negative codes is needed, as the tags run from 0 to 20.
    return code <= 3 ? code : kUnimportedType;
}

int ParseWebTypeCell(std::wstring_view cell, std::wstring& label) {
    int code = 0;
    if (!ParseTypeTag(cell, code)) {
        return kUnimportedType;
    }
    switch (code) {
        case 0:
            return CustomWithLabel(cell, label);
        case 1:
        case 2:
        case 5:
        case 7:
            return code;
        default:
            // A tag unknown to this field still keeps the address: "[3]" becomes 7. Only a cell
            // without a readable tag is rejected.
            return 7;
    }
}

int ParseAddressTypeCell(std::wstring_view cell, std::wstring& label) {
    int code = 0;
    if (!ParseTypeTag(cell, code)) {
        return kUnimportedType;
    }
    if (code == 0) {
        return CustomWithLabel(cell, label);
    }
    // Falls back as the web reader does: "[9]" becomes 3, the code of the other address.
    return code <= 3 ? code : 3;
}

int ParseImTypeCell(std::wstring_view cell) {
    // This column is read as a plain number, not as a bracketed tag: "4" gives protocol 4 and "8"
    // is turned down.
    const long long protocol = LeadingNumber(cell);
    return protocol >= 0 && protocol <= 7 ? static_cast<int>(protocol) : kUnimportedProtocol;
}

// Adds to names without clearing it. Parts are trimmed and empty ones dropped, so "A", two TABs
// and " B " add just "A" and "B".
void SplitTabList(std::wstring_view text, std::vector<std::wstring>& names) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = text.find(L'\t', start);
        std::wstring_view part =
            text.substr(start, tab == std::wstring_view::npos ? text.npos : tab - start);
        while (!part.empty() && std::iswspace(part.front())) {
            part.remove_prefix(1);
        }
        while (!part.empty() && std::iswspace(part.back())) {
            part.remove_suffix(1);
        }
        if (!part.empty()) {
            names.emplace_back(part);
        }
        if (tab == std::wstring_view::npos) {
            return;
        }
        // After a closing TAB, start equals the text's length; find and substr both accept that,
        // and the last part comes out empty and is dropped.
        start = tab + 1;
    }
}

long long LeadingNumber(std::wstring_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::iswspace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
        negative = text[i] == L'-';
        ++i;
    }
    long long value = 0;
    constexpr long long kCap = 1LL << 40;  // far beyond any count, date part or duration
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        // Digits past the cap are still read but no longer added, so a very long run cannot
        // overflow; the value stays below about ten times the cap.
        if (value < kCap) {
            value = value * 10 + (text[i] - L'0');
        }
    }
    return negative ? -value : value;
}

// Returns how many fields were read and stops at the first one without a digit, leaving the rest
// of out untouched, so callers preset it. It needs room for one number per width. "20240305" with
// widths 4, 2, 2 gives 2024, 3 and 5.
int ScanFixedWidthNumbers(std::wstring_view text, std::initializer_list<int> widths, int* out) {
    std::size_t i = 0;
    int read = 0;
    for (const int width : widths) {
        while (i < text.size() && std::iswspace(text[i])) {
            ++i;
        }
        // White space before a field does not count towards its width, but a sign does.
        const std::size_t end = std::min(text.size(), i + static_cast<std::size_t>(width));
        std::size_t k = i;
        const bool negative = k < end && text[k] == L'-';
        if (k < end && (text[k] == L'+' || text[k] == L'-')) {
            ++k;
        }
        const std::size_t digitsStart = k;
        int value = 0;
        for (; k < end && text[k] >= L'0' && text[k] <= L'9'; ++k) {
            value = value * 10 + (text[k] - L'0');
        }
        if (k == digitsStart) {
            return read;
        }
        out[read++] = negative ? -value : value;
        // The next field starts where the digits ended, not after the full width: "7 30" with
        // widths 2, 2 gives 7 and 30.
        i = k;
    }
    return read;
}

}  // namespace contact_csv
