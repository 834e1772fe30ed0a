// What the contact editor holds of the contact it shows: plain fields that the editor shows
// and edits, filled from a contact and written back into one by ContactEditTransfer.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/contact_types.h"

namespace vexa {
class Group;
}

// The kinds of the editor's field rows.
enum ContactFieldKind : int {
    field_phone = 5,
    field_email = 6,
    field_web = 7,
    field_address = 8,
    field_im = 9,
    field_birthday = 10,
    field_note = 11,
};

// One editable value of a multi-valued field.
struct ContactFieldRow {
    int kind = field_phone;
    // The item's type code as the phone's contact data has it; for instant messaging the
    // protocol; -1 for birthday and note rows.
    int type = -1;
    // The custom label (empty for instant-messaging, birthday and note rows).
    std::wstring label;
    // The number, address, URL, account, birthday ("yyyy-mm-dd") or note; for an address the
    // one-line text of its parts.
    std::wstring value;
    // An address's parts.
    std::wstring street;
    std::wstring city;
    std::wstring state;
    std::wstring postalCode;
    std::wstring country;
};

// A row without address parts.
inline ContactFieldRow MakeFieldRow(int kind, int type, std::wstring label, std::wstring value) {
    ContactFieldRow row;
    row.kind = kind;
    row.type = type;
    row.label = std::move(label);
    row.value = std::move(value);
    return row;
}

struct ContactEditFields {
    // 0 phone memory; any other value a SIM store, whose contacts carry only name, groups,
    // ring and one number.
    unsigned char storage = 0;
    int favourite = 0;
    vexa::tagCONTACT_FORMATED_NAME name;
    std::wstring displayName;
    std::wstring company;
    std::wstring department;
    std::wstring title;
    std::wstring organisationText;
    std::wstring nickname;
    std::wstring ringPath;
    // The picture file's bytes; empty: no picture.
    std::vector<unsigned char> photo;
    // The groups the contact belongs to; the contact store owns them.
    std::vector<vexa::Group*> groups;
    std::wstring groupText;
    // The rows, in the order they were added; the editor owns them.
    std::vector<std::unique_ptr<ContactFieldRow>> fieldRows;
    // The rows the editor shows, with the user's edits, in the order they are written back.
    std::map<int, ContactFieldRow*> displayedRows;
    // The one number of a SIM contact.
    std::wstring simNumber;
};
