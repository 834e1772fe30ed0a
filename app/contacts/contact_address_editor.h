// A postal-address row in the multi-field dialog: its five parts as the dialog's rows, taken
// back after OK, and the row's one-line text composed from them as the phone's data does.
#pragma once

#include "app/contacts/contact_edit_fields.h"

class CContactFieldEditorOfMultiField;

void FillAddressEditor(CContactFieldEditorOfMultiField& dialog, const ContactFieldRow& row);
void ReadAddressEditor(const CContactFieldEditorOfMultiField& dialog, ContactFieldRow& row);
// The row's one-line text from its parts; unchanged without a phone session.
void ComposeAddressText(ContactFieldRow& row);
