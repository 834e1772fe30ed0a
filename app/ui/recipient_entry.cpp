/*
 * Drops the entry marks from the name and then joins: "A;<B>" with "123" gives "AB<123>", and the
 * list form adds ";".
 */
#include "app/ui/recipient_entry.h"

std::wstring RecipientEntry(const std::wstring& name, const std::wstring& number) {
    std::wstring entry;
    for (const wchar_t c : name) {
        if (c != L'<' && c != L'>' && c != L';') {
            entry += c;
        }
    }
    return entry + L"<" + number + L">";
}

std::wstring RecipientListEntry(const std::wstring& name, const std::wstring& number) {
    return RecipientEntry(name, number) + L";";
}
