/*
 * Maps field kinds and type codes to type menus, names and captions through string table ids, with
 * no changing state of its own.
 */
#include "app/contacts/contact_field_types.h"

#include "app/contacts/contact_edit_fields.h"
#include "app/ui/string_table.h"

namespace {

// Each entry pairs a type code with its name's string id, in menu order rather than by code: 0
// comes seventh here.
constexpr FieldTypeEntry kPhoneTypes[] = {{2, 186}, {1, 187}, {3, 188}, {4, 189}, {5, 190},
                                          {7, 191}, {0, 192}, {9, 193}, {11, 194}};
constexpr FieldTypeEntry kEmailTypes[] = {{1, 195}, {2, 196}, {3, 197}, {0, 198}};
constexpr FieldTypeEntry kWebTypes[] = {{1, 199}, {2, 200}, {5, 201}, {7, 202}, {0, 203}};
constexpr FieldTypeEntry kAddressTypes[] = {{1, 204}, {2, 205}, {3, 206}, {0, 207}};
constexpr FieldTypeEntry kImTypes[] = {{4, 208}, {1, 209}, {3, 210}, {5, 211},
                                       {0, 212}, {2, 213}, {6, 214}, {7, 215}};

}  // namespace

std::span<const FieldTypeEntry> FieldTypeMenu(int kind) {
    switch (kind) {
        case field_phone:
            return kPhoneTypes;
        case field_email:
            return kEmailTypes;
        case field_web:
            return kWebTypes;
        case field_address:
            return kAddressTypes;
        case field_im:
            return kImTypes;
        default:
            return {};
    }
}

bool IsCustomFieldType(int kind, int type) {
    // The range test relies on phone, email, web and address being numbered in a row. The IM menu
    // has a code 0 too, but there it does not count as custom.
    return type == 0 && kind >= field_phone && kind <= field_address;
}

std::wstring FieldTypeName(int kind, int type) {
    for (const FieldTypeEntry& entry : FieldTypeMenu(kind)) {
        if (entry.code == type) {
            return LoadResString(entry.nameId);
        }
    }
    // A code in no entry, such as phone type 6, or a kind without a menu ends here with an empty
    // name.
    return {};
}

UINT FieldKindCaptionId(int kind) {
    switch (kind) {
        case field_phone:
            return 174;
        case field_email:
            return 175;
        case field_web:
            return 176;
        case field_address:
            return 177;
        case field_im:
            return 178;
        case field_birthday:
            return 216;
        case field_note:
            return 179;
        default:
            return 0;
    }
}
