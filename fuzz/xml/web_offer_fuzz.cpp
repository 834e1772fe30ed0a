// Feeds arbitrary bytes to the web firmware offer's receiver: once as the copy-data payload
// the browser control sends (a path, cut at the first NUL), which is accepted only when it
// names an offer file of ours, and once as the offer file's content, which is read (and then
// deleted) only with a Version and a Url, and compared with a phone's firmware version.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "app/shell/web_firmware_offer.h"
#include "platform/base/runtime_folder.h"
#include "platform/base/text_convert.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool Blank(const std::wstring& text) {
    return text.find_first_not_of(L" \t\r\n") == std::wstring::npos;
}

}  // namespace

// The offer files go to a runtime folder of this run, never the user's; it goes at exit.
char g_runtimeFolder[] = "/tmp/web_offer_fuzz.XXXXXX";

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Check(mkdtemp(g_runtimeFolder) != nullptr);
    setenv("XDG_RUNTIME_DIR", g_runtimeFolder, 1);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(g_runtimeFolder, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vexa::shell;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string folder = vexa::platform::RuntimeFolder();
    Check(!folder.empty());

    const std::wstring payload = vexa::text::AnsiToWide(bytes.substr(0, bytes.find('\0')));
    if (IsAcceptedWebOfferFile(payload)) {
        Check(vexa::text::WideToUtf8(payload).starts_with(folder + "/TempFirmareInfo"));
    }

    const std::string offerFile = folder + "/" + kWebOfferFileName;
    std::ofstream(offerFile, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    const std::wstring offerPath = vexa::text::Utf8ToWide(offerFile);
    Check(IsAcceptedWebOfferFile(offerPath) == (size <= kMaxWebOfferBytes));
    ReleaseInfo offer;
    if (!ReadWebFirmwareRequest(offerPath, offer)) {
        Check(std::filesystem::exists(offerFile));
        return 0;
    }
    Check(!Blank(offer.Version) && !Blank(offer.Url) && !std::filesystem::exists(offerFile));
    unsigned reason = 0;
    if (!CheckWebOffer(offer, L"Z1_V1.0.0_20130101", reason)) {
        Check(reason != 0);
    }
    return 0;
}
