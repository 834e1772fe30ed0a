// The values of contact files as the phone takes them, shared by the vCard import, the
// foreign and own CSV imports: numbers reduced to the phone's characters and birthdays
// checked, with what the contact refuses noted in the item.
#pragma once

#include <string>
#include <string_view>

#include "app/contacts/csv/contact_import_item.h"
#include "common/contact_types.h"

// "%04d-%02d-%02d", or empty for an impossible date: year 0, a month outside 1-12 or a day
// outside 1-31.
std::wstring BirthdayText(int year, int month, int day);

// Adds the number (reduced by ReducePhoneNumber) with its type and label; a number that
// cannot be reduced, or that the contact refuses, is noted. True when added.
bool AddImportedPhone(ContactImportItem& item, vexa::PhoneType type, const wchar_t* label,
                      std::wstring_view number);

// Sets the birthday when the text is a date ("%04d-%02d-%02d" as BirthdayText checks it);
// anything else is noted. True when set.
bool SetImportedBirthday(ContactImportItem& item, std::wstring_view birthday);
