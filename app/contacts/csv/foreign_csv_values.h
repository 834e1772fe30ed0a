// How the values of other programs' contact CSV files are taken apart: a whole postal address
// in one cell, and dates in the forms people and programs write.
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

// The birthday "%04d-%02d-%02d" of a date cell: three numbers separated by '-', '/' or '.',
// where a four-digit year decides which end holds the year: first (year, month, day:
// "1990-5-6") or last (month, day, year: "5/6/1990"); or eight digits run together
// ("19900506"). Empty for anything else and for an impossible date (BirthdayText).
std::wstring BirthdayOfDateCell(std::wstring_view cell);
