// Arbitrary bytes as Renovix's command line, one argument per NUL-separated piece: arguments
// that are accepted name a plain program file, a version of digits and dots and an absolute
// folder, and the "-lang" value reads a translation only from that folder.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/safe_paths.h"
#include "platform/base/text_convert.h"
#include "platform/base/work_folder.h"
#include "updater/renovix/command_line.h"
#include "updater/renovix/renovix_strings.h"

using namespace vexa::renovix;

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// A folder with a translation inside and one beside it that must never be read.
struct Folders {
    std::optional<vexa::platform::WorkFolder> root =
        vexa::platform::PrivateWorkFolder("fuzz-renovix-args");
    std::string install;

    Folders() {
        Check(root.has_value());
        install = root->path() + "/install";
        Check(::mkdir(install.c_str(), 0700) == 0);
        std::ofstream(install + "/RenovixCn.strings") << "141=inside\n";
        std::ofstream(root->path() + "/Outside.strings") << "141=outside\n";
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Folders folders;
    std::vector<std::wstring> tokens;
    const std::string line(reinterpret_cast<const char*>(data), size);
    for (std::size_t start = 0; start <= line.size();) {
        const std::size_t end = std::min(line.find('\0', start), line.size());
        tokens.push_back(vexa::text::Utf8ToWide(line.substr(start, end - start)));
        start = end + 1;
    }
    const UpdateArguments arguments = ParseUpdateArguments(tokens);
    Check(!(arguments.credentialsOnInput && arguments.credentialsRefused));
    if (!ArgumentsError(arguments)) {
        Check(vexa::platform::IsPlainLocalName(vexa::text::WideToUtf8(arguments.app)));
        Check(arguments.ver.find_first_not_of(L"0123456789.") == std::wstring::npos);
        Check(!arguments.d.empty() && arguments.d[0] == L'/');
    }
    RenovixStrings strings;
    strings.LoadTranslation(vexa::text::Utf8ToWide(folders.install), arguments.lang);
    Check(strings.Get(kIdsComplete) != L"outside");
    return 0;
}
