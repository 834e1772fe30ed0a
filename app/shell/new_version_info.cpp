/*
 * Reads and rewrites the record of a found update through one path and one ANSI conversion, the
 * reader taking the description before the version and the writer the version before the
 * description.
 */
#include "app/shell/new_version_info.h"

#include <fstream>
#include <sstream>

#include "outside/jotter/jotter.h"
#include "platform/base/atomic_replace.h"
#include "platform/base/program_folder.h"
#include "platform/base/text_convert.h"

namespace vexa::shell {

std::string NewVersionInfoPath() {
    return platform::ProgramFile("NewVerInfo.ot");
}

bool ReadNewVersionInfo(std::wstring& description, std::wstring& version) {
    std::ifstream in(NewVersionInfoPath(), std::ios::binary);
    if (!in) {
        LOG_Error("[mobivane] open local file failed. %s:%d", __FILE__, __LINE__);
        return false;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::wstring text = text::AnsiToWide(bytes.str());
    const auto split = text.find(L"\r\n");
    // An empty file ends here too, so a cleared record reads as false.
    if (split == std::wstring::npos) {
        return false;
    }
    version = text.substr(0, split);
    description = text.substr(split + 2);
    return true;
}

void WriteNewVersionInfo(const std::wstring* version, const std::wstring* description) {
    std::string bytes;
    // A missing half becomes empty but the separator stays: a null version with the description
    // "x" gives "\r\nx", which reads back as an empty version and "x".
    if (version || description) {
        bytes = text::WideToAnsi(version ? *version : L"") + "\r\n" +
                text::WideToAnsi(description ? *description : L"");
    }
    if (!platform::AtomicReplaceFileBytes(NewVersionInfoPath(), bytes, 0644)) {
        LOG_Error("[AndriodZunari] open local file failed. %s:%d", __FILE__, __LINE__);
    }
}

}  // namespace vexa::shell
