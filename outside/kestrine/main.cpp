// Kestrine: makes the APK install tool the user's default program for ".apk" files ("-i")
// or takes that default away again ("-u").
#include <cstdio>
#include <cstring>

#include "outside/kestrine/apk_default_handler.h"

int main(int argc, char** argv) {
    if (argc != 2 || (std::strcmp(argv[1], "-i") != 0 && std::strcmp(argv[1], "-u") != 0)) {
        std::fprintf(stderr, "usage: Kestrine -i | -u\n");
        return 2;
    }
    return vexa::kestrine::SetApkDefault(std::strcmp(argv[1], "-i") == 0) ? 0 : 1;
}
