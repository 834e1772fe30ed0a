/*
 * Turns a file's last write time into fixed-width text and orders files by comparing those texts.
 */
#include "app/ui/file_time_order.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <cwchar>

#include "platform/base/text_convert.h"

std::wstring FormatFileWriteTime(const std::wstring& path) {
    const int descriptor = ::open(vexa::text::WideToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return std::wstring();
    struct stat info {};
    const bool known = ::fstat(descriptor, &info) == 0;
    ::close(descriptor);
    std::tm fields{};
    if (!known || ::gmtime_r(&info.st_mtim.tv_sec, &fields) == nullptr)
        return std::wstring();
    wchar_t text[32];
    // Zero-padded fields from year down to minute make text order equal time order. tm_year counts
    // from 1900 and tm_mon from 0.
    std::swprintf(text, std::size(text), L"%04d%02d%02d%02d%02d", fields.tm_year + 1900,
                  fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min);
    return text;
}

bool IsNewerFile(const std::wstring& first, const std::wstring& second) {
    // Both files are opened again for each comparison. Equal minutes give false both ways round,
    // as a sort needs.
    return FormatFileWriteTime(first) > FormatFileWriteTime(second);
}
