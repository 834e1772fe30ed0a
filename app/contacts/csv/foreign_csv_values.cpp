/*
 * Splits a TAB-separated address cell into its parts and brings date cells into one birthday form.
 * Both functions cut views of the caller's text and copy only into the result. Whether a date can
 * exist is left to BirthdayText; the code here decides which number is the year, month and day.
 */
#include "app/contacts/csv/foreign_csv_values.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "app/contacts/csv/contact_import_values.h"

PostalAddressParts SplitAddressCell(std::wstring_view text) {
    std::vector<std::wstring_view> parts;
    std::size_t start = 0;
    for (std::size_t tab; (tab = text.find(L'\t', start)) != std::wstring_view::npos;
         start = tab + 1) {
        parts.push_back(text.substr(start, tab - start));
    }
    parts.push_back(text.substr(start));

    PostalAddressParts address;
    const std::size_t tabs = parts.size() - 1;
    address.country = parts.back();
    if (tabs == 0) {
        return address;
    }
    address.street = parts[0];
    std::wstring* const between[] = {&address.city, &address.region, &address.postalCode};
    // Stops before the last part, which is already the country. With five TABs, parts 1 to 3 are
    // city, region and postal code, and part 4 is dropped.
    for (std::size_t k = 1; k < tabs && k <= std::size(between); ++k) {
        *between[k - 1] = parts[k];
    }
    return address;
}

namespace {

bool AllDigits(std::wstring_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

int NumberOf(std::wstring_view digits) {
    int value = 0;
    // Nine digits at most keep the value within a 32-bit int: 999999999 still fits.
    for (const wchar_t c : digits.substr(0, 9)) {
        value = value * 10 + (c - L'0');
    }
    return value;
}

}  // namespace

std::wstring BirthdayOfDateCell(std::wstring_view cell) {
    const std::size_t first = cell.find_first_not_of(L" \t");
    if (first == std::wstring_view::npos) {
        return {};
    }
    cell = cell.substr(first, cell.find_last_not_of(L" \t") - first + 1);
    if (cell.size() == 8 && AllDigits(cell)) {
        return BirthdayText(NumberOf(cell.substr(0, 4)), NumberOf(cell.substr(4, 2)),
                            NumberOf(cell.substr(6, 2)));
    }
    const std::size_t separator = cell.find_first_of(L"-/.");
    if (separator == std::wstring_view::npos) {
        return {};
    }
    std::vector<std::wstring_view> parts;
    for (std::size_t start = 0;;) {
        // Splits only at the separator found first, so "1990-5/6" makes two parts and is refused.
        const std::size_t end = cell.find(cell[separator], start);
        parts.push_back(cell.substr(start, end == std::wstring_view::npos ? end : end - start));
        if (end == std::wstring_view::npos) {
            break;
        }
        start = end + 1;
    }
    // A trailing separator, as in "5/6/", makes an empty third part, which AllDigits refuses.
    if (parts.size() != 3 || !std::all_of(parts.begin(), parts.end(), AllDigits)) {
        return {};
    }
    // Four digits at both ends match neither form and give an empty result.
    if (parts[0].size() == 4 && parts[2].size() <= 2) {
        return BirthdayText(NumberOf(parts[0]), NumberOf(parts[1]), NumberOf(parts[2]));
    }
    if (parts[2].size() == 4 && parts[0].size() <= 2) {
        return BirthdayText(NumberOf(parts[2]), NumberOf(parts[0]), NumberOf(parts[1]));
    }
    return {};
}
