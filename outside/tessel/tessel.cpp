/*
 * Puts the version and manifest parsers behind C-linkage calls that take wide text. Each call
 * checks its arguments, converts the input to UTF-8, parses it, and writes the outs only after
 * parsing has succeeded, so a refused input leaves them untouched. The bodies run inside Guarded,
 * which turns an exception into the result 0.
 */
#include "outside/tessel/tessel.h"

#include <fstream>

#include "outside/tessel/firmware_version.h"
#include "outside/tessel/manifest.h"
#include "platform/base/text_convert.h"

namespace {

using vexa::text::Utf8ToWide;
using vexa::text::WideToUtf8;

// The 0 returned after an exception means failure to two of the callers and equals
// TESSEL_CHECK_BAD_ARGUMENT for libTessel_Check.
template <typename Operation>
int Guarded(Operation&& operation) noexcept {
    try {
        return operation();
    } catch (...) {
        return 0;
    }
}

// The file's bytes, up to one byte more than a manifest may hold; nothing when unreadable.
std::optional<std::string> ReadLimited(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    // The extra byte lets an oversized file show: with a limit of 262144, a larger file yields
    // 262145 bytes and ParseManifest refuses it, without the whole file being read.
    std::string bytes(vexa::tessel::kMaxManifestBytes + 1, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file shorter than the buffer sets the end and fail bits, not bad, so a short read is
    // normal here and gcount gives its length.
    if (file.bad()) {
        return std::nullopt;
    }
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    return bytes;
}

void Put(std::wstring* out, const std::string& text) {
    if (out) {
        *out = Utf8ToWide(text);
    }
}

}  // namespace

extern "C" {

int libTessel_ParseProjectInfo(const wchar_t* version, int flags, std::wstring* officialKey,
                               std::wstring* betaKey, int* isBeta) {
    return Guarded([&] {
        if (!version || flags != 0 || !officialKey) {
            return 0;
        }
        const auto parsed = vexa::tessel::ParseFirmwareVersion(WideToUtf8(version));
        if (!parsed) {
            return 0;
        }
        *officialKey = Utf8ToWide(parsed->project);
        // The beta key is given for official versions too: "Z1_V2.1.0" yields "Z1" and "Z1_BETA".
        Put(betaKey, parsed->project + "_BETA");
        if (isBeta) {
            *isBeta = parsed->beta ? 1 : 0;
        }
        return 1;
    });
}

int libTessel_Check(int transferResult, const wchar_t* manifestPath, std::wstring* project,
                    int* sizeBytes, std::wstring* version, std::wstring* releaseDate,
                    std::wstring* url, std::wstring* description) {
    return Guarded([&] {
        if (!manifestPath) {
            // The casts give every return of the lambda the type int, which its deduced return
            // type requires.
            return static_cast<int>(TESSEL_CHECK_BAD_ARGUMENT);
        }
        if (transferResult != 0) {
            return static_cast<int>(TESSEL_CHECK_TRANSFER_FAILED);
        }
        const auto bytes = ReadLimited(WideToUtf8(manifestPath));
        const auto manifest = bytes ? vexa::tessel::ParseManifest(*bytes) : std::nullopt;
        if (!manifest) {
            return static_cast<int>(TESSEL_CHECK_UNREADABLE);
        }
        if (!manifest->offers) {
            return static_cast<int>(TESSEL_CHECK_NO_OFFER);
        }
        Put(project, manifest->project);
        if (sizeBytes) {
            *sizeBytes = manifest->sizeBytes;
        }
        Put(version, manifest->version);
        Put(releaseDate, manifest->date);
        Put(url, manifest->url);
        Put(description, manifest->notes);
        return static_cast<int>(TESSEL_CHECK_OFFER);
    });
}

int libTessel_IsNewVersion(const wchar_t* offered, const wchar_t* current, int* isNewer) {
    return Guarded([&] {
        if (!offered || !current || !isNewer) {
            return 0;
        }
        const auto a = vexa::tessel::ParseComparableVersion(WideToUtf8(offered));
        const auto b = vexa::tessel::ParseComparableVersion(WideToUtf8(current));
        if (!a || !b) {
            return 0;
        }
        *isNewer = vexa::tessel::CompareVersions(*a, *b) > 0 ? 1 : 0;
        return 1;
    });
}

}  // extern "C"
