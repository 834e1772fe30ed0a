// Arbitrary bytes as the user's "mimeapps.list": after the association is set the list names
// the install tool as the APK default, after it is taken away it does not, and doing either
// twice changes nothing more.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "outside/kestrine/apk_default_handler.h"

using namespace vexa::kestrine;

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string list(reinterpret_cast<const char*>(data), size);
    NamesApkDefault(list);
    for (const bool enable : {true, false}) {
        const std::string edited = WithApkDefault(list, enable);
        Check(NamesApkDefault(edited) == enable);
        Check(WithApkDefault(edited, enable) == edited);
    }
    return 0;
}
