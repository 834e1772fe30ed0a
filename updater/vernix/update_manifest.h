// The update manifest read from its bytes: which package, if any, is offered over the running
// version. Stands apart from the transfer so that it can be tested and fuzzed alone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vexa::vernix {

struct UpdateOffer {
    std::wstring version;  // as the manifest writes it
    std::wstring url;      // base text followed by the package's id
    std::wstring desc;     // empty when the package has none
};

struct ManifestVerdict {
    std::int32_t result = 0;  // LVSC_BAD_MANIFEST, LVSC_UP_TO_DATE or LVSC_NEW_VERSION
    UpdateOffer offer;        // for LVSC_NEW_VERSION only
};

// The manifest's bytes as served (UTF-8, a byte-order mark allowed) against the running
// version. A syntax error is logged with its line and reason.
ManifestVerdict EvaluateManifest(std::string_view body, std::wstring_view currentVersion);

// EvaluateManifest, with the offer copied into the caller's buffers of 64, 512 and 4096 wide
// characters for LVSC_NEW_VERSION only; the buffers are untouched otherwise.
std::int32_t CheckManifestBody(std::string_view body, std::wstring_view currentVersion,
                               wchar_t* outVersion, wchar_t* outUrl, wchar_t* outDesc);

}  // namespace vexa::vernix
