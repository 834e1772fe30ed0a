// Feeds arbitrary bytes to the simulated phone as a restore of its backup would bring them:
// a damaged archive is refused as a whole and leaves the store as it was; one that decodes
// and fits the phone replaces the store, whose own backup then decodes and restores again.
// Inputs whose first byte is odd get their closing CRC-32 appended, so that the fuzzer
// reaches the sections behind the check.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <zlib.h>

#include "phonesim/modules/backup_codec.h"
#include "phonesim/phone_store.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    using namespace vexa::phonesim;
    std::string archive(reinterpret_cast<const char*>(data), size);
    if (size > 4 && (data[0] & 1) != 0) {
        const auto crc =
            static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(archive.data() + 4),
                                             static_cast<uInt>(archive.size() - 4)));
        for (int shift = 24; shift >= 0; shift -= 8) {
            archive += static_cast<char>((crc >> shift) & 0xFF);
        }
    }
    const std::optional<Json::Value> document = DecodeBackup(archive);
    if (!document) {
        return 0;
    }
    PhoneStore store;
    store.UseSamplePhone(2);
    const Json::Value before = store.Snapshot();
    if (!store.Replace(*document)) {
        Check(store.Snapshot() == before);
        return 0;
    }
    const Json::Value restored = store.Snapshot();
    const std::optional<Json::Value> again = DecodeBackup(EncodeBackup(restored));
    Check(again.has_value());
    // A store takes its own backup back. (Names that are not UTF-8 do not come back byte
    // for byte through the JSON writer, so the documents are not compared.)
    PhoneStore second;
    Check(second.Replace(*again));
    return 0;
}
