// make_signing_key SECRET PUBLIC: makes the simulator's test signing key, once per build tree.
// An existing secret key is kept, so that signatures stay valid across builds.
#include <sys/stat.h>

#include <cstdio>
#include <fstream>

#include "servicesim/signing_key.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_signing_key SECRET PUBLIC\n");
        return 2;
    }
    using namespace vexa::servicesim;
    if (const auto key = LoadSigningKey(argv[1])) {
        std::ofstream(argv[2]) << ToHex(key->publicKey.data(), key->publicKey.size()) << "\n";
        return 0;
    }
    if (!WriteNewSigningKey(argv[1], argv[2])) {
        std::fprintf(stderr, "make_signing_key: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
