/*
 * Holds one process-wide picture file reader behind a mutex, set by RegisterPictureFileReader and
 * called through ReadPictureFile.
 */
#include "phonesim/modules/photo_files.h"

#include <mutex>

namespace vexa::phonesim {
namespace {

struct Reader {
    std::mutex mutex;
    PictureFileReader read;
};

Reader& TheReader() {
    static Reader reader;
    return reader;
}

}  // namespace

void RegisterPictureFileReader(PictureFileReader reader) {
    Reader& shared = TheReader();
    std::lock_guard lock(shared.mutex);
    shared.read = std::move(reader);
}

std::optional<std::string> ReadPictureFile(PhoneStore& store, const std::string& path) {
    PictureFileReader read;
    {
        Reader& shared = TheReader();
        std::lock_guard lock(shared.mutex);
        // Copied so that the reader runs with this mutex released and may itself register another
        // one.
        read = shared.read;
    }
    if (!read) {
        return std::nullopt;
    }
    return read(store, path);
}

}  // namespace vexa::phonesim
