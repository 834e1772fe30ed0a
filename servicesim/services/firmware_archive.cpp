/*
 * Builds the sample firmware zip by writing it to a unique temporary file, reading that back into
 * memory and deleting it.
 */
#include "servicesim/services/firmware_archive.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "outside/apsis/tools/test_apk.h"

namespace vexa::servicesim {

std::string MakeFirmwareArchive(const std::string& version, const std::string& device) {
    const char* temp = std::getenv("TMPDIR");
    std::string path = std::string(temp && *temp ? temp : "/tmp") + "/servicesim-zip-XXXXXX";
    // mkstemp writes the real name into path, which the later steps use; the file lies in TMPDIR
    // when that is set and not empty, else in /tmp.
    const int fd = ::mkstemp(path.data());
    if (fd < 0) {
        return {};
    }
    ::close(fd);
    const std::vector<apsis::ZipFile> files = {
        {"META-INF/com/android/metadata",
         "post-build=" + version + "\npre-device=" + device + "\nota-type=FULL\n"},
        {"system/build.prop",
         "ro.build.display.id=" + version + "\nro.product.device=" + device + "\n"},
        {"system/image.bin", std::string(64 * 1024, '\x5A'), true},
    };
    std::string bytes;
    // A failed write skips the read, so the caller gets an empty string.
    if (apsis::WriteZip(path, files)) {
        std::ifstream file(path, std::ios::binary);
        std::stringstream content;
        content << file.rdbuf();
        bytes = content.str();
    }
    ::unlink(path.c_str());
    return bytes;
}

}  // namespace vexa::servicesim
