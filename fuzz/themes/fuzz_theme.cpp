// Arbitrary bytes as a ".theme" package: the reader stays within its caps and writes only its
// one preview file into the folder it is given.
#include <dirent.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "app/themes/package/theme_resolve.h"
#include "platform/base/text_convert.h"
#include "platform/base/work_folder.h"

namespace {

// Returns -1 when the folder cannot be opened, which fails the caller's test for exactly one
// entry. The largest size is only ever raised, so the caller starts it at zero.
int CountEntries(const std::string& folder, std::uint64_t& largest) {
    int count = 0;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        return -1;
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        // Without following links, a symbolic link counts as no regular file and aborts, as does a
        // subfolder.
        struct stat info {};
        if (lstat((folder + "/" + name).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            std::abort();
        }
        largest = std::max<std::uint64_t>(largest, static_cast<std::uint64_t>(info.st_size));
        ++count;
    }
    closedir(dir);
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::optional<vexa::platform::WorkFolder> in =
        vexa::platform::PrivateWorkFolder("fuzz-theme-in");
    // Requested anew for each input, unlike the input folder, because the entry count below relies
    // on starting from an empty folder.
    std::optional<vexa::platform::WorkFolder> out =
        vexa::platform::PrivateWorkFolder("fuzz-theme-out");
    if (!in || !out) {
        std::abort();
    }
    const std::string package = in->path() + "/Fuzz.theme";
    {
        // The inner scope closes the stream, so the bytes are flushed before the package is read.
        std::ofstream file(package, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::wstring preview;
    std::wstring summary;
    vexa::themes::CThemeResolve resolve;
    // Must succeed for any bytes, even those that form no package.
    if (!resolve.Resolve(vexa::text::Utf8ToWide(package), preview, summary,
                         vexa::text::Utf8ToWide(out->path()))) {
        std::abort();
    }
    std::uint64_t largest = 0;
    // The count runs first and fills in the largest size that the next test compares. The
    // preview's name is the package's with "png" appended: Fuzz.theme gives Fuzz.themepng.
    if (CountEntries(out->path(), largest) != 1 ||
        largest > vexa::themes::CThemeResolve::kMaxPreviewBytes ||
        preview != vexa::text::Utf8ToWide(out->path() + "/Fuzz.themepng") || summary.empty()) {
        std::abort();
    }
    return 0;
}
