/*
 * Translates between WAP content type numbers and media type names through one table, in which an
 * entry's index is its number. WellKnownContentType indexes the table directly, while
 * ContentTypeCode searches it from the front. Both therefore depend on the order of the entries:
 * inserting or removing one in the middle renumbers all that follow. The two functions share no
 * state that changes.
 */
#include "outside/mirel/wsp_content_types.h"

#include <strings.h>
#include <array>

namespace mirel {

namespace {

// Numbered 0x00 upwards.
constexpr std::array<std::string_view, 0x37> kWellKnown = {
    "*/*",
    "text/*",
    "text/html",
    "text/plain",
    "text/x-hdml",
    "text/x-ttml",
    "text/x-vcalendar",
    "text/x-vcard",
    "text/vnd.wap.wml",
    "text/vnd.wap.wmlscript",
    "text/vnd.wap.wta-event",
    "multipart/*",
    "multipart/mixed",
    "multipart/form-data",
    "multipart/byterantes",
    "multipart/alternative",
    "application/*",
    "application/java-vm",
    "application/x-www-form-urlencoded",
    "application/x-hdmlc",
    "application/vnd.wap.wmlc",
    "application/vnd.wap.wmlscriptc",
    "application/vnd.wap.wta-eventc",
    "application/vnd.wap.uaprof",
    "application/vnd.wap.wtls-ca-certificate",
    "application/vnd.wap.wtls-user-certificate",
    "application/x-x509-ca-cert",
    "application/x-x509-user-cert",
    "image/*",
    "image/gif",
    "image/jpeg",
    "image/tiff",
    "image/png",
    "image/vnd.wap.wbmp",
    "application/vnd.wap.multipart.*",
    "application/vnd.wap.multipart.mixed",
    "application/vnd.wap.multipart.form-data",
    "application/vnd.wap.multipart.byteranges",
    "application/vnd.wap.multipart.alternative",
    "application/xml",
    "text/xml",
    "application/vnd.wap.wbxml",
    "application/x-x968-cross-cert",
    "application/x-x968-ca-cert",
    "application/x-x968-user-cert",
    "text/vnd.wap.si",
    "application/vnd.wap.sic",
    "text/vnd.wap.sl",
    "application/vnd.wap.slc",
    "text/vnd.wap.co",
    "application/vnd.wap.coc",
    "application/vnd.wap.multipart.related",
    "application/vnd.wap.sia",
    "text/vnd.wap.connectivity-xml",
    "application/vnd.wap.connectivity-wbxml",
};

}  // namespace

// The bound is checked on the full 64-bit code before indexing, so any number read from a message
// may be passed in. The last assigned code is 0x36; 0x37 already gives an empty view. The views
// point at string literals and stay valid for the whole run.
std::string_view WellKnownContentType(std::uint64_t code) {
    return code < kWellKnown.size() ? kWellKnown[code] : std::string_view();
}

// The whole string must match, so "TEXT/PLAIN" gives 3 but "text/plain; charset=utf-8" gives
// nothing; parameters have to be split off beforehand. An empty name matches no entry.
std::optional<std::uint8_t> ContentTypeCode(std::string_view mediaType) {
    for (std::size_t code = 0; code < kWellKnown.size(); ++code) {
        const std::string_view known = kWellKnown[code];
        if (known.size() == mediaType.size() &&
            strncasecmp(known.data(), mediaType.data(), known.size()) == 0) {
            // The cast loses nothing: the table holds 55 entries, so the highest code is 54.
            return static_cast<std::uint8_t>(code);
        }
    }
    return std::nullopt;
}

}  // namespace mirel
