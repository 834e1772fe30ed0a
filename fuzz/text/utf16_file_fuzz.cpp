// Feeds arbitrary bytes to the UTF-16 file reader as a file's content: a file always reads,
// the byte-order mark is reported only when the file starts with FF FE, and the text,
// written back with the mark it had, reads again as the same text.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/text_convert.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

const std::string& Path() {
    static const std::string path = (std::filesystem::temp_directory_path() /
                                     ("utf16_file_fuzz." + std::to_string(getpid()) + ".txt"))
                                        .string();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string& path = Path();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    std::wstring text;
    bool mark = false;
    Check(vexa::text::ReadUtf16File(path, text, &mark));
    Check(mark == (size >= 2 && data[0] == 0xFF && data[1] == 0xFE));
    Check(vexa::text::WriteUtf16File(path, text, mark));
    std::wstring again;
    bool markAgain = false;
    Check(vexa::text::ReadUtf16File(path, again, &markAgain));
    Check(again == text && markAgain == mark);
    unlink(path.c_str());
    return 0;
}
