// Arbitrary bytes as a hand-off request, sent as they are and after the path of a folder that
// holds a few package files (so that the fuzzer can reach names that exist): a request that
// is taken names an existing regular file by its full path, with the kind its ending says.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "korlib/connect/install_handoff.h"
#include "platform/base/text_convert.h"
#include "platform/base/work_folder.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

const std::string& PackageFolder() {
    static const std::optional<vexa::platform::WorkFolder> folder = [] {
        auto made = vexa::platform::PrivateWorkFolder("fuzz-handoff");
        Check(made.has_value());
        for (const char* name : {"a.apk", "b.pkg", "c.APK"}) {
            std::ofstream(made->path() + "/" + name) << "x";
        }
        ::mkdir((made->path() + "/d.apk").c_str(), 0700);
        return made;
    }();
    return folder->path();
}

void CheckRequest(const std::string& sent) {
    const std::optional<HandOffRequest> request = ReadHandOffRequest(sent);
    if (!request) {
        return;
    }
    const std::wstring& path = request->path;
    Check(!path.empty() && path.front() == L'/');
    Check(path.find(L'\0') == std::wstring::npos);
    Check(path.ends_with(request->kind == HandOffKind::kApk ? L".apk" : L".pkg"));
    struct stat status {};
    Check(::stat(vexa::text::WideToUtf8(path).c_str(), &status) == 0 && S_ISREG(status.st_mode));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string sent(reinterpret_cast<const char*>(data), size);
    CheckRequest(sent);
    CheckRequest(PackageFolder() + "/" + sent);
    return 0;
}
