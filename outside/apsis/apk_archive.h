// Read access to the zip archive of an APK, from a file or from memory, with every entry
// read against a size limit: neither the sizes an archive declares nor its compression
// ratio decide how much memory a read takes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "outside/apsis/chunk_reader.h"

namespace vexa::zip {
class ZipMemoryFile;
}

namespace vexa::apsis {

struct ArchiveEntry {
    std::string name;
    std::uint64_t declaredSize = 0;  // uncompressed size as the archive states it
};

enum class EntryRead {
    kOk,
    kMissing,
    kTooLarge,  // more than the limit would come out
    kDamaged,   // broken compression, wrong checksum, encrypted or unknown method
};

class ApkArchive {
  public:
    ~ApkArchive();
    ApkArchive(const ApkArchive&) = delete;
    ApkArchive& operator=(const ApkArchive&) = delete;

    // Nothing when the path is not a regular file or the file is not a zip archive.
    static std::unique_ptr<ApkArchive> OpenFile(const std::string& path);
    // The bytes must outlive the archive.
    static std::unique_ptr<ApkArchive> OpenMemory(ByteSpan bytes);

    EntryRead Read(const std::string& name, std::size_t limit, std::vector<std::uint8_t>& out);
    // Calls visit for the entries in archive order, at most maxEntries of them; false when the
    // central directory is damaged.
    bool ForEachEntry(std::size_t maxEntries,
                      const std::function<void(const ArchiveEntry&)>& visit);

  private:
    ApkArchive(void* zip, std::unique_ptr<zip::ZipMemoryFile> memory);

    void* zip_;  // unzFile
    std::unique_ptr<zip::ZipMemoryFile> memory_;
};

}  // namespace vexa::apsis
