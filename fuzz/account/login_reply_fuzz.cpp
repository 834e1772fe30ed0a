// Arbitrary bytes as the account service's reply, read as a login and as a logout reply: a
// login reply that is read is also a logout reply with the same result code.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/shell/login_reply.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto login = vexa::account::ReadLoginReply(bytes, true);
    const auto logout = vexa::account::ReadLoginReply(bytes, false);
    if (login) {
        Check(logout && logout->resultCode == login->resultCode);
    }
    return 0;
}
