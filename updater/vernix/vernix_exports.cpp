// The exported functions of libVernix. Nothing escapes to the caller as an exception.
#include <mutex>
#include <new>

#include "outside/jotter/jotter.h"
#include "platform/base/text_convert.h"
#include "updater/vernix/manifest_download.h"
#include "updater/vernix/update_manifest.h"
#include "updater/vernix/vernix.h"

namespace {

using namespace vexa;

std::mutex proxyMutex;
vernix::ProxyInfo proxyInfo;

// Returns a copy made under the lock, so the download works on its own settings and does not hold
// the mutex.
vernix::ProxyInfo CurrentProxy() {
    std::lock_guard lock(proxyMutex);
    return proxyInfo;
}

std::string AnsiOf(const wchar_t* text) {
    return text ? text::WideToAnsi(text) : std::string();
}

// The manifest address in the ANSI code page, with its terminator, fits 512 bytes.
constexpr std::size_t kMaxManifestUrlBytes = 511;

}  // namespace

extern "C" {

void libVernix_SetProxyInfo(const wchar_t* proxy, const wchar_t* userpwd) {
    try {
        // Both texts are converted before the lock is taken, so the shared settings change
        // together or not at all.
        vernix::ProxyInfo info{AnsiOf(proxy), AnsiOf(userpwd)};
        std::lock_guard lock(proxyMutex);
        proxyInfo = std::move(info);
    } catch (...) {
        // The lock in the try block is already released by unwinding, so locking again cannot
        // deadlock. A failed change clears the earlier proxy too, leaving a direct connection.
        std::lock_guard lock(proxyMutex);
        proxyInfo = {};
    }
}

std::int32_t libVernix_Check(const wchar_t* curVersion, const wchar_t* manifestUrl,
                             wchar_t* outVersion, wchar_t* outUrl, wchar_t* outDesc) {
    try {
        const std::string url = AnsiOf(manifestUrl);
        // An address over the limit is never requested and ends in LVSC_INTERNET_ERROR, like a
        // failed transfer.
        const auto body = url.size() <= kMaxManifestUrlBytes
                              ? vernix::DownloadManifest(url, CurrentProxy())
                              : std::nullopt;
        if (!body) {
            LOG_Error("download manifest failed.");
            return LVSC_INTERNET_ERROR;
        }
        return vernix::CheckManifestBody(*body, curVersion ? curVersion : L"", outVersion, outUrl,
                                         outDesc);
    } catch (const std::bad_alloc&) {
        return LVSC_INTERNET_ERROR;
    } catch (...) {
        // Catches whatever else was thrown, in the download as well as in the evaluation.
        return LVSC_BAD_MANIFEST;
    }
}
}
