/*
 * Builds one recipients entry, dropping the three delimiter characters from the name but copying
 * the number unchanged.
 */
#include "app/contacts/recipient_text.h"

std::wstring RecipientEntry(const std::wstring& name, const std::wstring& number) {
    std::wstring entry;
    for (wchar_t c : name) {
        if (c != L'<' && c != L'>' && c != L';') {
            entry += c;
        }
    }
    return entry + L"<" + number + L">;";
}
