// Feeds arbitrary bytes to the firmware package reader as a file on disk, unpacking into a
// fresh private folder. Byte 0: bit 0 makes the harness write the right CRC so that the
// fuzzer reaches the structure behind it. Checks that every result is one of the reader's
// codes, that nothing appears beside the target folder and that every recorded member path
// lies directly in it.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/files/backup/package_format.h"
#include "app/files/backup/zip_worker.h"
#include "platform/base/work_folder.h"

namespace {

using namespace vexa::backup;
namespace fs = std::filesystem;

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

std::string WithCrcFixed(std::string bytes) {
    if (bytes.size() >= kCrcStart) {
        const uLong crc =
            crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.data() + kCrcStart),
                  static_cast<uInt>(bytes.size() - kCrcStart));
        for (int i = 0; i < 4; ++i) {
            bytes[4 + i] = static_cast<char>(crc >> (8 * i));
        }
    }
    return bytes;
}

template <std::size_t N>
void Put(std::array<char, N>& field, const std::string& text) {
    Check(text.size() < N);
    std::memcpy(field.data(), text.c_str(), text.size() + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1) {
        bytes = WithCrcFixed(std::move(bytes));
    }
    auto work = vexa::platform::PrivateWorkFolder("fuzz-pkg");
    Check(work.has_value());
    const std::string package = work->path() + "/fw.pkg";
    const std::string target = work->path() + "/out/";
    std::ofstream(package, std::ios::binary) << bytes;
    fs::create_directory(target);

    auto block = std::make_unique<PackageExtractBlock>();
    Put(block->packagePath, package);
    Put(block->targetFolder, target);
    const int result = ExtractPackage(*block);
    Check(result == kPackageOk || result == kPackageBadMagic || result == kPackageBadCrc ||
          result == kPackageBadBlock || result == kPackageMalformed || result == kPackageTooLarge);
    std::size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(work->path())) {
        (void)entry;
        ++entries;
    }
    Check(entries == 2);
    for (const auto& path : block->memberPaths) {
        const std::string text(path.data());
        Check(text.empty() || (text.compare(0, target.size(), target) == 0 &&
                               text.find('/', target.size()) == std::string::npos));
    }
    return 0;
}
