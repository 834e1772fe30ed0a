// How the values of other programs' contact CSV files are taken apart: a whole postal address
// in one cell, and dates in the forms people type.
#pragma once

#include <string>
#include <string_view>

struct PostalAddressParts {
    std::wstring street;
    std::wstring city;
    std::wstring region;
    std::wstring postalCode;
    std::wstring country;

    bool IsEmpty() const {
        return street.empty() && city.empty() && region.empty() && postalCode.empty() &&
               country.empty();
    }
};

// Parts separated by TABs: street, city, region and postal code before the first four TABs,
// the country after the last one (parts in between are dropped); with two TABs the three
// parts are street, city and country; without TAB the whole text is the country.
PostalAddressParts SplitAddressCell(std::wstring_view text);

// "year<sep>month<sep>day" with '-', else '/', else '.' as separator, as eight digits
// "%04d%02d%02d"; a text without separator (or with one only at the very start) is returned
// unchanged.
std::wstring NormaliseDateText(std::wstring_view text);

// The birthday "%04d-%02d-%02d" of a date cell, or empty when its year reads as 0.
std::wstring BirthdayOfDateCell(std::wstring_view cell);
