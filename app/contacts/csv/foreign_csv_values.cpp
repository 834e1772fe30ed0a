#include "app/contacts/csv/foreign_csv_values.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <vector>

#include "app/contacts/csv/contact_csv_format.h"

namespace {

// The decimal digits the text starts with as a number; none give 0.
int LeadingDigits(std::wstring_view text) {
    if (text.empty() || text[0] < L'0' || text[0] > L'9') {
        return 0;
    }
    return static_cast<int>(std::min(contact_csv::LeadingNumber(text), 999999999LL));
}

std::wstring FormatDate(const wchar_t* format, int year, int month, int day) {
    wchar_t text[64];
    std::swprintf(text, std::size(text), format, year, month, day);
    return text;
}

}  // namespace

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
    for (std::size_t k = 1; k < tabs && k <= std::size(between); ++k) {
        *between[k - 1] = parts[k];
    }
    return address;
}

std::wstring NormaliseDateText(std::wstring_view text) {
    for (wchar_t separator : {L'-', L'/', L'.'}) {
        const std::size_t first = text.find(separator);
        if (first == std::wstring_view::npos || first == 0) {
            continue;
        }
        const int year = LeadingDigits(text.substr(0, first));
        const std::wstring_view rest = text.substr(first + 1);
        const std::size_t restFirst = rest.find(separator);
        const int month =
            restFirst == std::wstring_view::npos ? 0 : LeadingDigits(rest.substr(0, restFirst));
        const std::size_t restLast = rest.rfind(separator);
        const int day =
            LeadingDigits(restLast == std::wstring_view::npos ? rest : rest.substr(restLast + 1));
        return FormatDate(L"%04d%02d%02d", year, month, day);
    }
    return std::wstring(text);
}

std::wstring BirthdayOfDateCell(std::wstring_view cell) {
    std::wstring digits;
    for (wchar_t c : NormaliseDateText(cell)) {
        if (c != L'-' && c != L'/') {
            digits += c;
        }
    }
    int parts[3] = {0, 0, 0};
    contact_csv::ScanFixedWidthNumbers(digits, {4, 2, 2}, parts);
    if (parts[0] == 0) {
        return {};
    }
    return FormatDate(L"%04d-%02d-%02d", parts[0], parts[1], parts[2]);
}
