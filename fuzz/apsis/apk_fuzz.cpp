// Feeds arbitrary bytes as a whole APK file: the zip archive, the manifest, the resource
// table and the icon, read the way the library reads a file.
#include <cstdint>
#include <cstdlib>

#include "outside/apsis/apk_archive.h"
#include "outside/apsis/apk_reader.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto archive = vexa::apsis::ApkArchive::OpenMemory({data, size});
    if (!archive) {
        return 0;
    }
    const std::optional<vexa::apsis::ApkFacts> facts = vexa::apsis::ReadApk(*archive, nullptr);
    if (facts) {
        Check(!facts->packageName.empty());
        Check(facts->icon.size() <= vexa::apsis::kIconLimit);
        Check(facts->icon.empty() == facts->iconPath.empty());
    }
    return 0;
}
