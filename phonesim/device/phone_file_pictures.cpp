/*
 * Reads a phone file whole into memory in pieces of up to 64 KiB; an empty file gives an empty
 * string, unlike the nothing of a failed open or read.
 */
#include "phonesim/device/phone_file_pictures.h"

#include <unistd.h>

#include <cerrno>

namespace vexa::phonesim {

std::optional<std::string> ReadPhoneFile(const adb::PhoneFiles& files, const std::string& path) {
    platform::UniqueFd file;
    if (files.OpenForReading(path, &file) != 0) {
        return std::nullopt;
    }
    std::string bytes;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = read(file.get(), buffer, sizeof buffer);
        if (got == 0) {
            return bytes;
        }
        // An interrupted read passes both checks and is tried again.
        if (got < 0 && errno != EINTR) {
            return std::nullopt;
        }
        if (got > 0) {
            bytes.append(buffer, static_cast<std::size_t>(got));
        }
    }
}

}  // namespace vexa::phonesim
