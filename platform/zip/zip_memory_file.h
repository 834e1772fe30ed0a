// A minizip read stream over an archive held in memory (mapped or downloaded) rather than
// opened by path.
#pragma once

#include <unzip.h>

#include <cstdint>
#include <string_view>

namespace vexa::zip {

class ZipMemoryFile {
  public:
    explicit ZipMemoryFile(std::string_view bytes) : bytes_(bytes) {}
    ZipMemoryFile(const ZipMemoryFile&) = delete;
    ZipMemoryFile& operator=(const ZipMemoryFile&) = delete;

    // Opens the archive for reading, or null when it is not one. The handle reads through this
    // object, which must outlive it.
    unzFile Open(const char* name);

  private:
    static voidpf ZCALLBACK OpenStream(voidpf opaque, const void*, int mode);
    static uLong ZCALLBACK Read(voidpf, voidpf stream, void* buffer, uLong size);
    static uLong ZCALLBACK Write(voidpf, voidpf, const void*, uLong);
    static ZPOS64_T ZCALLBACK Tell(voidpf, voidpf stream);
    static long ZCALLBACK Seek(voidpf, voidpf stream, ZPOS64_T offset, int origin);
    static int ZCALLBACK Close(voidpf, voidpf);
    static int ZCALLBACK Error(voidpf, voidpf);

    std::string_view bytes_;
    std::uint64_t position_ = 0;
};

}  // namespace vexa::zip
