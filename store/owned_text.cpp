/*
 * Keeps heap-owned text fields of records: a field is either null or a malloc'ed NUL-terminated
 * copy, and replacing or freeing it releases the old one.
 */
#include "store/owned_text.h"

#include <cstdlib>
#include <cstring>

namespace vexa::tivola {

void FreeText(char*& field) {
    std::free(field);
    field = nullptr;
}

void ReplaceText(char*& field, std::string_view text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy) {
        std::memcpy(copy, text.data(), text.size());
        copy[text.size()] = '\0';
    }
    // Freed only after copying, so the new text may point into the old one. If malloc failed, the
    // field ends up null.
    FreeText(field);
    field = copy;
}

void ReplaceText(char*& field, const char* text) {
    if (text) {
        ReplaceText(field, std::string_view(text));
    } else {
        FreeText(field);
    }
}

bool CopyToBuffer(std::string_view value, char* buffer, long long size) {
    // Equality is refused too, since the NUL needs a byte: 4 characters need a size of 5.
    if (!buffer || size <= 0 || value.size() >= static_cast<unsigned long long>(size)) {
        return false;
    }
    std::memcpy(buffer, value.data(), value.size());
    buffer[value.size()] = '\0';
    return true;
}

}  // namespace vexa::tivola
