// ContactImportItem: one contact read from a contact file, owned by the item until the import
// stores it on the phone, with the names of the groups it belongs to and the values of the
// file that the contact could not take.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/contact.h"

// The kinds of value an import names when the contact refused one.
enum class ImportField {
    number,
    email,
    web,
    address,
    im,
    birthday,
    note,
    name,
    organisation,
    photo,
    other
};

// A value of the file that the contact did not take: a number with other characters, an
// impossible date, a text or picture beyond what the phone holds.
struct RefusedImportValue {
    ImportField field = ImportField::other;
    // The start of the value as the file held it (kShownRefusal characters at most).
    std::wstring value;
};

inline constexpr std::size_t kShownRefusal = 40;

struct ContactImportItem {
    std::unique_ptr<vexa::Contact> contact;
    std::vector<std::wstring> groupNames;
    std::vector<RefusedImportValue> refused;

    // Notes a value the contact refused (`taken` false) unless it is empty; returns `taken`.
    bool Note(bool taken, ImportField field, std::wstring_view value) {
        if (!taken && !value.empty()) {
            refused.push_back({field, std::wstring(value.substr(0, kShownRefusal))});
        }
        return taken;
    }
};
