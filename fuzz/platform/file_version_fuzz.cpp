// Feeds arbitrary bytes to the version note's finder as a file on disk could hold them: any
// place it names lies wholly inside the bytes, and nothing is read outside them.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/base/file_version.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto read = [&](std::uint64_t offset, void* out, std::size_t count) {
        if (offset > size || count > size - offset) {
            return false;
        }
        std::memcpy(out, data + offset, count);
        return true;
    };
    const auto place = vexa::platform::FindVersionNote(read);
    if (place && (place->offset > size || size - place->offset < 8)) {
        std::abort();
    }
    return 0;
}
