// Arbitrary bytes as the header block of a probed link's answer, handed over line by line as
// libcurl does (each line with its end): the answer kept stays within its bounds and the
// verdict follows from it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/pictures/online/probe_answer.h"

using namespace vexa::pictures;

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view headers(reinterpret_cast<const char*>(data), size);
    ProbeResult result;
    while (!headers.empty()) {
        const std::size_t end = headers.find('\n');
        const std::size_t length = end == std::string_view::npos ? headers.size() : end + 1;
        ReadProbeHeaderLine(headers.substr(0, length), result);
        headers.remove_prefix(length);
        Check(result.status == 0 || result.status == 200);
        Check(result.contentType.size() <= kMaxContentType);
        Check(result.contentType.find('\0') == std::string::npos);
    }
    const ProbeVerdict verdict = JudgeProbe(result);
    Check((verdict == ProbeVerdict::kFollow) == (result.status != 200));
    if (verdict == ProbeVerdict::kWallpaper || verdict == ProbeVerdict::kPackage) {
        Check(result.contentType.starts_with("image/") ||
              result.contentType == "application/vnd.android.package-archive");
    }
    return 0;
}
