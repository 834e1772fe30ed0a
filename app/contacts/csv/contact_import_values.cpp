/*
 * Turns phone numbers and birthdays from contact files into the form the contact takes. Whatever
 * fails a check or is refused goes to the item's Note with the file's own text, not the reduced
 * one.
 */
#include "app/contacts/csv/contact_import_values.h"

#include <cstdio>
#include <cwchar>
#include <iterator>

#include "korlib/text/contact_char_rules.h"

std::wstring BirthdayText(int year, int month, int day) {
    if (year <= 0 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) {
        return {};
    }
    wchar_t text[32];
    std::swprintf(text, std::size(text), L"%04d-%02d-%02d", year, month, day);
    return text;
}

bool AddImportedPhone(ContactImportItem& item, vexa::PhoneType type, const wchar_t* label,
                      std::wstring_view number) {
    const std::wstring reduced = ReducePhoneNumber(number);
    return item.Note(
        !reduced.empty() && item.contact->AddPhone(type, label, reduced.c_str(), nullptr),
        ImportField::number, number);
}

bool SetImportedBirthday(ContactImportItem& item, std::wstring_view birthday) {
    int year = 0;
    int month = 0;
    int day = 0;
    wchar_t rest = 0;
    const std::wstring text(birthday);
    // The fourth conversion catches a trailing character, so a result of 3 means nothing follows
    // the day. The length of 10 demands padding: "2001-02-03" passes, "2001-2-3" has 8 characters
    // and is refused.
    const bool read =
        std::swscanf(text.c_str(), L"%4d-%2d-%2d%lc", &year, &month, &day, &rest) == 3 &&
        text.size() == 10;
    const std::wstring checked = read ? BirthdayText(year, month, day) : std::wstring();
    return item.Note(!checked.empty() && item.contact->SetBirthday(checked.c_str()),
                     ImportField::birthday, birthday);
}
