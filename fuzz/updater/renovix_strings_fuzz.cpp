// Arbitrary bytes as a "-lang" translation file: every text keeps a number Renovix knows, and
// a number the file does not name keeps its English text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "platform/base/text_convert.h"
#include "platform/base/work_folder.h"
#include "updater/renovix/renovix_strings.h"

using namespace vexa::renovix;

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::optional<vexa::platform::WorkFolder> folder =
        vexa::platform::PrivateWorkFolder("fuzz-renovix-lang");
    Check(folder.has_value());
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::ofstream(folder->path() + "/RenovixCn.strings", std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

    const RenovixStrings english;
    RenovixStrings strings;
    Check(strings.LoadTranslation(vexa::text::Utf8ToWide(folder->path()), L"RenovixCn.dll") ||
          size > 256 * 1024);
    for (int id = kIdsCaption - 2; id <= kIdsCancel + 2; ++id) {
        if (english.Get(id).empty()) {
            Check(strings.Get(id).empty());
        } else if (bytes.find(std::to_string(id) + "=") == std::string::npos) {
            Check(strings.Get(id) == english.Get(id));
        }
    }
    return 0;
}
