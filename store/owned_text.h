// The texts of the store records: NUL-terminated copies on the library's heap.
#pragma once

#include <string_view>

namespace vexa::tivola {

// Frees *field and stores a copy of `text` there (null leaves it empty).
void ReplaceText(char*& field, const char* text);
void ReplaceText(char*& field, std::string_view text);
void FreeText(char*& field);
// The text of a field, empty when it was never set.
inline std::string_view TextOf(const char* field) {
    return field ? std::string_view(field) : std::string_view();
}

// Copies `value` and its NUL into a caller's buffer of `size` bytes; false (the buffer
// untouched) when the value does not fit.
bool CopyToBuffer(std::string_view value, char* buffer, long long size);

}  // namespace vexa::tivola
