// Feeds arbitrary install output, as a phone could print it, to the install-output scanner
// in pieces whose size the first byte chooses, with a quiet read wherever a piece holds a
// zero byte. The scanner must reach a verdict after at most the quiet reads it allows, and
// a verdict once given must stay.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "apktool/core/install_output_scanner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t piece = data[0] == 0 ? 1 : data[0];
    const std::string_view output(reinterpret_cast<const char*>(data + 1), size - 1);
    InstallOutputScanner scanner;
    InstallOutcome decided = InstallOutcome::kPending;
    for (std::size_t at = 0; at < output.size(); at += piece) {
        const std::string_view part = output.substr(at, piece);
        InstallOutcome now = scanner.Feed(part);
        if (part.find('\0') != std::string_view::npos) {
            now = scanner.QuietRead();
        }
        if (decided != InstallOutcome::kPending && now != decided) {
            std::abort();
        }
        decided = now;
    }
    for (int i = 0; i <= kQuietReadsAfterStart; ++i) {
        scanner.QuietRead();
    }
    if (scanner.Outcome() == InstallOutcome::kPending) {
        std::abort();
    }
    return 0;
}
