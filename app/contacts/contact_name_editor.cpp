/*
 * Moves the name parts into the rows of the multi-field dialog and back. Both directions walk one
 * table of label ids and member pointers, so a part's row index is its table position.
 */
#include "app/contacts/contact_name_editor.h"

#include <string>

#include "app/contacts/contact_field_editor_of_multi_field.h"
#include "app/ui/string_table.h"

namespace {

constexpr UINT kTitleId = 252;

struct NameRow {
    UINT labelId;
    std::wstring vexa::tagCONTACT_FORMATED_NAME::*part;
};

using Name = vexa::tagCONTACT_FORMATED_NAME;
// Reordering moves the shown row and the index read back together; the prefix stands fourth and is
// read from row 3.
constexpr NameRow kNameRows[] = {
    {238, &Name::familyName},
    {239, &Name::middleName},
    {240, &Name::givenName},
    {237, &Name::prefix},
    {241, &Name::suffix},
    {242, &Name::phoneticFamilyName},
    {243, &Name::phoneticGivenName},
};

}  // namespace

void FillNameEditor(CContactFieldEditorOfMultiField& dialog, const Name& name) {
    dialog.m_strTitle = LoadResString(kTitleId);
    for (const NameRow& row : kNameRows) {
        dialog.AddRow(row.labelId, name.*row.part, 0);
    }
}

void ReadNameEditor(const CContactFieldEditorOfMultiField& dialog, Name& name) {
    int index = 0;
    for (const NameRow& row : kNameRows) {
        name.*row.part = dialog.GetRowValue(index++);
    }
}
