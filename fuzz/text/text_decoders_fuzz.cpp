// Feeds arbitrary bytes to the text decoders (UTF-8, UTF-16, GBK, GB18030) and checks round trips.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/base/text_convert.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::wstring fromUtf8 = vexa::text::Utf8ToWide(bytes);
    // Whatever was decoded is valid text: encoding and decoding it again changes nothing.
    if (vexa::text::Utf8ToWide(vexa::text::WideToUtf8(fromUtf8)) != fromUtf8) {
        std::abort();
    }
    const std::wstring fromUtf16 = vexa::text::Utf16LeToWide(bytes);
    if (vexa::text::Utf16LeToWide(vexa::text::WideToUtf16Le(fromUtf16)) != fromUtf16) {
        std::abort();
    }
    vexa::text::WideToAnsi(vexa::text::AnsiToWide(bytes));
    const std::wstring fromGb18030 = vexa::text::Gb18030ToWide(bytes);
    if (vexa::text::Gb18030ToWide(vexa::text::WideToGb18030(fromGb18030)) != fromGb18030) {
        std::abort();
    }
    vexa::text::IsWellFormedUtf8(bytes, size % 2 == 0);
    return 0;
}
