// What one typed name does to a structured name, as the contact editor takes a name typed in
// place and as a name from another program without parts is taken: the text becomes the
// given name and the parts it replaces (family and middle name, suffix) are cleared; the
// prefix and the phonetic parts stay.
#pragma once

#include <string>

#include "common/contact_types.h"

inline void TakeTypedName(vexa::tagCONTACT_FORMATED_NAME& name, const std::wstring& text) {
    name.givenName = text;
    name.familyName.clear();
    name.middleName.clear();
    name.suffix.clear();
}
