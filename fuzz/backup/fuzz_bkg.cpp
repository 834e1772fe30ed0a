// Feeds arbitrary bytes to the package readers. Byte 0: bit 0 makes the harness write the
// right CRC so that the fuzzer reaches the structure behind it, bit 1 reads the file as a
// firmware package. Checks that every result is one of the readers' codes, that only plain
// names reach the sink and that no more comes out than the input can inflate to and the
// unpack guard lets through.
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/files/backup/package_format.h"
#include "app/files/backup/package_reader.h"
#include "platform/base/safe_paths.h"

namespace {

using namespace vexa::backup;

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool IsReaderResult(int result) {
    return result == kPackageOk || result == kPackageBadMagic || result == kPackageBadCrc ||
           result == kPackageBadBlock || result == kPackageMalformed || result == kPackageTooLarge;
}

class CheckingSink final : public MemberSink {
  public:
    bool Begin(const std::string& name, std::uint32_t) override {
        Check(vexa::platform::IsPlainLocalName(name) && !open_);
        open_ = true;
        return true;
    }
    bool Write(const std::uint8_t*, std::size_t size) override {
        Check(open_);
        produced_ += size;
        return true;
    }
    bool End() override {
        open_ = false;
        return true;
    }
    std::uint64_t produced() const { return produced_; }

  private:
    bool open_ = false;
    std::uint64_t produced_ = 0;
};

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1) {
        bytes = WithCrcFixed(std::move(bytes));
    }
    const PackageLayout& layout = (data[0] & 2) ? kFirmwarePackageLayout : kBackupPackageLayout;
    const int fd = memfd_create("package", MFD_CLOEXEC);
    Check(fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));

    std::vector<std::string> texts;
    const int header = ReadPackageHeader(fd, layout, texts);
    Check(IsReaderResult(header));

    CheckingSink sink;
    // A disk of plenty: what the guard still lets through is bounded below.
    vexa::platform::UnpackGuard guard([] { return std::optional<std::uint64_t>(1ULL << 40); },
                                      nullptr);
    std::uint32_t count = 0;
    const int result = ExtractPackage(fd, layout, texts, count, sink, guard, nullptr, nullptr);
    Check(IsReaderResult(result));
    Check(header == kPackageOk || result == header);
    if (header == kPackageOk) {
        for (std::size_t i = 0; i < texts.size(); ++i) {
            Check(texts[i].size() <= layout.headerTextLimits[i]);
        }
    }
    // Every piece costs a length field and a zlib stream of at least nine bytes, and the
    // guard holds the whole to its ratio.
    Check(sink.produced() <= (bytes.size() / 13 + 1) * kMaxBlockSize);
    const vexa::platform::UnpackLimits limits;
    Check(sink.produced() <= limits.ratioAllowance + limits.maxRatio * bytes.size());
    ::close(fd);
    return 0;
}
