// The type menus of the contact editor's field rows: per kind, the type codes of the phone's
// contact data in menu order with their names, and which codes carry a custom label.
#pragma once

#include <span>
#include <string>

#include "platform/base/win_types.h"

struct FieldTypeEntry {
    int code;
    UINT nameId;
};

// The kind's menu; empty for birthday and note rows, which have no type.
std::span<const FieldTypeEntry> FieldTypeMenu(int kind);
// Code 0 of phones, e-mails, web and postal addresses: the row shows its label instead.
bool IsCustomFieldType(int kind, int type);
// The menu name of the type; empty for a code that is not in the kind's menu.
std::wstring FieldTypeName(int kind, int type);
// The string-table id of the kind's section caption.
UINT FieldKindCaptionId(int kind);
