// Arbitrary bytes as an update manifest: the verdict is always one of the three a manifest can
// give, and the outputs change only when a package is offered, then within their buffers.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "updater/vernix/update_manifest.h"
#include "updater/vernix/vernix.h"

namespace {

constexpr wchar_t kUntouched = L'\x2603';

bool Untouched(const std::vector<wchar_t>& buffer) {
    return std::all_of(buffer.begin(), buffer.end(), [](wchar_t c) { return c == kUntouched; });
}

bool TerminatedWithin(const std::vector<wchar_t>& buffer, std::size_t chars) {
    return std::find(buffer.begin(), buffer.begin() + chars, L'\0') != buffer.begin() + chars &&
           std::all_of(buffer.begin() + chars, buffer.end(),
                       [](wchar_t c) { return c == kUntouched; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The first line, when short, is the running version; the rest is the manifest.
    const std::size_t newline = bytes.find('\n');
    const bool split = newline != std::string_view::npos && newline < 40;
    const std::string_view running = split ? bytes.substr(0, newline) : "1.0.0.0";
    const std::string_view body = split ? bytes.substr(newline + 1) : bytes;
    const std::wstring runningWide(running.begin(), running.end());

    std::vector<wchar_t> version(kVernixVersionChars + 4, kUntouched);
    std::vector<wchar_t> url(kVernixUrlChars + 4, kUntouched);
    std::vector<wchar_t> desc(kVernixDescChars + 4, kUntouched);
    const std::int32_t result =
        vexa::vernix::CheckManifestBody(body, runningWide, version.data(), url.data(), desc.data());
    if (result == LVSC_NEW_VERSION) {
        if (!TerminatedWithin(version, kVernixVersionChars) ||
            !TerminatedWithin(url, kVernixUrlChars) || !TerminatedWithin(desc, kVernixDescChars)) {
            std::abort();
        }
    } else if ((result != LVSC_BAD_MANIFEST && result != LVSC_UP_TO_DATE) || !Untouched(version) ||
               !Untouched(url) || !Untouched(desc)) {
        std::abort();
    }
    return 0;
}
