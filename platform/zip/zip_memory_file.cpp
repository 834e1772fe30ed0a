/*
 * Lets minizip read an archive from bytes_ through its table of file callbacks. Open passes this
 * object as opaque, OpenStream hands it back as the stream, and Read, Tell and Seek then work on
 * its one position_, so two handles in use at once would move each other's place.
 */
#include "platform/zip/zip_memory_file.h"

#include <algorithm>
#include <cstring>

namespace vexa::zip {

unzFile ZipMemoryFile::Open(const char* name) {
    zlib_filefunc64_def functions{};
    functions.zopen64_file = &OpenStream;
    functions.zread_file = &Read;
    functions.zwrite_file = &Write;
    functions.ztell64_file = &Tell;
    functions.zseek64_file = &Seek;
    functions.zclose_file = &Close;
    functions.zerror_file = &Error;
    functions.opaque = this;
    return unzOpen2_64(name, &functions);
}

voidpf ZCALLBACK ZipMemoryFile::OpenStream(voidpf opaque, const void*, int mode) {
    auto* file = static_cast<ZipMemoryFile*>(opaque);
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) {
        return nullptr;
    }
    file->position_ = 0;
    return file;
}

uLong ZCALLBACK ZipMemoryFile::Read(voidpf, voidpf stream, void* buffer, uLong size) {
    auto* file = static_cast<ZipMemoryFile*>(stream);
    // position_ never passes the size, so the subtraction cannot wrap. With 10 bytes left, a
    // request for 100 yields 10, and at the end 0.
    const std::uint64_t count =
        std::min<std::uint64_t>(size, file->bytes_.size() - file->position_);
    std::memcpy(buffer, file->bytes_.data() + file->position_, count);
    file->position_ += count;
    return static_cast<uLong>(count);
}

uLong ZCALLBACK ZipMemoryFile::Write(voidpf, voidpf, const void*, uLong) {
    return 0;
}

ZPOS64_T ZCALLBACK ZipMemoryFile::Tell(voidpf, voidpf stream) {
    return static_cast<ZipMemoryFile*>(stream)->position_;
}

long ZCALLBACK ZipMemoryFile::Seek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* file = static_cast<ZipMemoryFile*>(stream);
    std::uint64_t base = 0;
    switch (origin) {
        case ZLIB_FILEFUNC_SEEK_SET:
            break;
        case ZLIB_FILEFUNC_SEEK_CUR:
            base = file->position_;
            break;
        case ZLIB_FILEFUNC_SEEK_END:
            base = file->bytes_.size();
            break;
        default:
            return -1;
    }
    // Compared by subtraction because base + offset could wrap. With 100 bytes and position 40, a
    // seek from the current place takes up to 60; from the end only 0 passes. A refused seek
    // leaves position_ alone.
    if (offset > file->bytes_.size() - base) {
        return -1;
    }
    file->position_ = base + offset;
    return 0;
}

int ZCALLBACK ZipMemoryFile::Close(voidpf, voidpf) {
    return 0;
}

int ZCALLBACK ZipMemoryFile::Error(voidpf, voidpf) {
    return 0;
}

}  // namespace vexa::zip
