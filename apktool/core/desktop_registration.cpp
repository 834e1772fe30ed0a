#include "apktool/core/desktop_registration.h"

#include "outside/kestrine/apk_default_handler.h"
#include "platform/base/desktop_entries.h"

namespace vexa::instorix {

bool RegisterInstallTool(const std::string& program) {
    const std::string entry =
        std::string("[Desktop Entry]\nType=Application\n") +
        "Name=VEXA手机祖纳Apk安装器\nExec=" + platform::DesktopExecQuoted(program) +
        " %f\nNoDisplay=true\nTerminal=false\nMimeType=" + kestrine::kApkMimeType + ";\n";
    return platform::WriteUserDesktopEntry(kestrine::kInstallToolEntry, entry);
}

bool UnregisterInstallTool() {
    return platform::RemoveUserDesktopEntry(kestrine::kInstallToolEntry);
}

}  // namespace vexa::instorix
