// Feeds arbitrary bytes to the INI reader as a settings file: reading never fails, the
// file is written back byte for byte, and a value written reads back as written.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/base/private_profile.h"
#include "platform/base/profile_document.h"

namespace {

using vexa::platform::ProfileDocument;

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void CheckDocument(std::string_view bytes) {
    const ProfileDocument document = ProfileDocument::Parse(bytes);
    // Lines we do not change are written back as they came (UTF-16 files are decoded).
    if (!bytes.starts_with("\xFF\xFE")) {
        Check(document.Serialize() == bytes);
    }
    for (const char* section : {"s", "config", "MPL"}) {
        for (const std::string& key : document.KeyNames(section)) {
            Check(document.Find(section, key).has_value());
        }
    }

    ProfileDocument changed = document;
    changed.Set("s", "k", "v");
    Check(changed.Find("s", "k") == "v");
    ProfileDocument reread = ProfileDocument::Parse(changed.Serialize());
    Check(reread.Find("s", "k") == "v");
    reread.Remove("s", "k");
    Check(!ProfileDocument::Parse(reread.Serialize()).Find("s", "k").has_value());
}

// The wide functions over a real file, with a buffer size taken from the input.
void CheckFileFunctions(std::string_view bytes) {
    static const std::string path =
        (getenv("TMPDIR") ? std::string(getenv("TMPDIR")) : std::string("/tmp")) +
        "/profile_reader_fuzz." + std::to_string(getpid()) + ".ini";
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
    const DWORD size = bytes.empty() ? 1 : static_cast<unsigned char>(bytes.front()) % 40 + 1;
    wchar_t buffer[64];
    for (const wchar_t* section : {L"s", L"config", L"MPL"}) {
        const DWORD listed =
            vexa::platform::GetPrivateProfileString(section, nullptr, L"", buffer, size, path);
        Check(listed < size && buffer[listed] == L'\0');
        const DWORD read =
            vexa::platform::GetPrivateProfileString(section, L"k", L"d", buffer, size, path);
        Check(read < size && buffer[read] == L'\0');
        vexa::platform::GetPrivateProfileInt(section, L"k", 0, path);
    }
    unlink(path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CheckDocument(bytes);
    CheckFileFunctions(bytes);
    return 0;
}
