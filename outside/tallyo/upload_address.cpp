/*
 * Reads the value into a fixed buffer of 2048 wide characters, with empty text as the fallback,
 * and converts the result to UTF-8.
 */
#include "outside/tallyo/upload_address.h"

#include "platform/base/private_profile.h"
#include "platform/base/text_convert.h"

namespace vexa::tallyo {

std::string ReadUploadAddress(const std::string& settingsPath) {
    wchar_t address[2048] = {};
    platform::GetPrivateProfileString(L"upload", L"Address", L"", address,
                                      sizeof(address) / sizeof(address[0]), settingsPath);
    return text::WideToUtf8(address);
}

}  // namespace vexa::tallyo
