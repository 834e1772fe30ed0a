// HMAC-MD5 against the test vectors of RFC 2202.
#include "store/hmac_md5.h"

#include <gtest/gtest.h>

namespace vexa::tivola {
namespace {

// Compares the digest as hexadecimal text, so that a mismatch can be read against the published
// vectors.
TEST(HmacMd5, MatchesTheRfc2202Vectors) {
    struct Case {
        std::string key;
        std::string message;
        const char* digest;
    };
    // The 80-byte keys are longer than MD5's 64-byte block, so HMAC must hash them before use. The
    // last case also has a message longer than one block, and the others have short keys.
    const Case cases[] = {
        {std::string(16, '\x0b'), "Hi There", "9294727a3638bb1c13f48ef8158bfc9d"},
        {"Jefe", "what do ya want for nothing?", "750c783e6ab0b503eaa86e310a5db738"},
        {std::string(16, '\xaa'), std::string(50, '\xdd'), "56be34521d144c88dbb8c733f0e8b3f6"},
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
        {std::string(80, '\xaa'),
         "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
         "6f630fad67cda0ee1fb1f562db3aa53e"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DigestHex(HmacMd5(c.key, c.message)), c.digest) << c.message;
    }
}

}  // namespace
}  // namespace vexa::tivola
