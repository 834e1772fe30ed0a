/*
 * Loads a text from the string table and puts a value in place of its first slot; a text without
 * the slot comes back unchanged.
 */
#include "app/files/ui/file_texts.h"

#include "app/ui/string_table.h"

namespace files_text {

namespace {

std::wstring Fill(unsigned id, const wchar_t* slot, const std::wstring& value) {
    std::wstring text = LoadResString(id);
    if (const std::size_t at = text.find(slot); at != std::wstring::npos) {
        // The 2 is the length of "%d" and of "%s". The value is not searched again, so a "%s"
        // inside a file name stays as it is.
        text.replace(at, 2, value);
    }
    return text;
}

}  // namespace

std::wstring WithNumber(unsigned id, int number) {
    return Fill(id, L"%d", std::to_wstring(number));
}

std::wstring WithText(unsigned id, const std::wstring& value) {
    return Fill(id, L"%s", value);
}

}  // namespace files_text
