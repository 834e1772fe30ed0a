// The name parts in the multi-field dialog: seven rows in the order family name, middle name,
// given name, prefix, suffix, phonetic family name, phonetic given name.
#pragma once

#include "common/contact_types.h"

class CContactFieldEditorOfMultiField;

void FillNameEditor(CContactFieldEditorOfMultiField& dialog,
                    const vexa::tagCONTACT_FORMATED_NAME& name);
void ReadNameEditor(const CContactFieldEditorOfMultiField& dialog,
                    vexa::tagCONTACT_FORMATED_NAME& name);
