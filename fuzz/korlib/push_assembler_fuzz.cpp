// Feeds arbitrary bytes, as the phone could push them, to the push connection's package
// assembler in pieces whose size the input's first byte chooses. Every package handed out
// must hold exactly the body its header announces, and nothing may be kept that was not
// received.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "korlib/connect/push_assembler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t piece = data[0] == 0 ? 1 : data[0];
    ++data;
    --size;
    PushPackageAssembler assembler;
    std::size_t received = 0;
    std::size_t taken = 0;
    for (std::size_t at = 0; at < size; at += piece) {
        const std::size_t n = std::min(piece, size - at);
        assembler.Append(data + at, n);
        received += n;
        while (auto package = assembler.Next()) {
            if (package->header.length < kPackageHeaderSize ||
                package->body.size() != package->header.length - kPackageHeaderSize) {
                std::abort();
            }
            taken += package->header.length;
        }
        if (taken + assembler.Pending() > received) {
            std::abort();
        }
    }
    return 0;
}
