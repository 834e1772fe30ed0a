// Build step: writes the companion app's stand-in APK files into the folder given.
#include <cstdio>

#include "outside/apsis/tools/companion_apk.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    if (!vexa::apsis::WriteCompanionApks(argv[1])) {
        std::fprintf(stderr, "%s: cannot write the companion APK files into %s\n", argv[0],
                     argv[1]);
        return 1;
    }
    return 0;
}
