// libVernix: the suite's update check. It fetches the update manifest over HTTP and says
// whether a package newer than the running version is offered, and if so its version,
// download address and description.
//
// The manifest (UTF-8, a byte-order mark allowed):
//   <application>
//     <baseLocation>http://host/files/</baseLocation>
//     <package id="Suite-1.0.2.0.zip" version="1.0.2.0" force="false"><desc>...</desc></package>
//   </application>
// A package's address is the base text followed directly by its id. Among the packages newer
// than the running version the lowest is offered.
#pragma once

#include <cstdint>

#define VERNIX_API __attribute__((visibility("default")))

// Results of libVernix_Check.
enum : std::int32_t {
    LVSC_INTERNET_ERROR = 0x1001,  // no manifest: transfer failed, status not 200, no memory
    LVSC_BAD_MANIFEST = 0x1002,    // empty or not well-formed, no baseLocation, package lacks id
                                   // or version, or an address or version longer than its output
    LVSC_UP_TO_DATE = 0x1003,      // no package is newer (also when none is listed)
    LVSC_NEW_VERSION = 0x1004,     // the outputs hold the offered package
};

// Sizes of the output buffers of libVernix_Check in wide characters, the terminator included.
inline constexpr int kVernixVersionChars = 64;
inline constexpr int kVernixUrlChars = 512;
inline constexpr int kVernixDescChars = 4096;

extern "C" {

// The HTTP proxy of every later check, "host:port" (empty or null: a direct connection), and
// its credentials "user:password" (used only with a proxy). Not to be called while a check
// runs on another thread.
VERNIX_API void libVernix_SetProxyInfo(const wchar_t* proxy, const wchar_t* userpwd);

// Fetches the manifest at `manifestUrl` and compares its packages with `curVersion`. The
// outputs (64, 512 and 4096 wide characters) are written only for LVSC_NEW_VERSION; a
// description longer than its buffer is cut. Blocks the calling thread; gives up when no
// connection is made within 15 s or nothing arrives for 30 s.
VERNIX_API std::int32_t libVernix_Check(const wchar_t* curVersion, const wchar_t* manifestUrl,
                                        wchar_t* outVersion, wchar_t* outUrl, wchar_t* outDesc);
}
