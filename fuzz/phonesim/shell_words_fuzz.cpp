// Feeds arbitrary command lines to the phone shell's word splitter: a line it accepts,
// written again with every word quoted, splits into the same words.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "phonesim/adb/shell_words.h"

namespace {

std::string Quoted(const std::string& word) {
    std::string quoted = "'";
    for (char c : word) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    using vexa::phonesim::adb::ShellWords;
    using vexa::phonesim::adb::SplitShellWords;
    const ShellWords split =
        SplitShellWords(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!split.error.empty()) {
        if (!split.words.empty()) {
            std::abort();
        }
        return 0;
    }
    std::string line;
    for (const std::string& word : split.words) {
        line += Quoted(word) + " ";
    }
    if (!split.inputFile.empty()) {
        line += "<" + Quoted(split.inputFile);
    }
    const ShellWords again = SplitShellWords(line);
    if (!again.error.empty() || again.words != split.words || again.inputFile != split.inputFile) {
        std::abort();
    }
    return 0;
}
