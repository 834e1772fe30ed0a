#include "apktool/core/desktop_registration.h"

#include "outside/kestrine/apk_default_handler.h"
#include "platform/base/desktop_entries.h"

namespace vexa::instorix {

bool RegisterInstallTool(const std::string& program) {
    // Built piece by piece: g++ 12 at -O2 takes a + on a temporary string for an overflow.
    std::string entry = "[Desktop Entry]\nType=Application\nName=VEXA手机祖纳Apk安装器\nExec=";
    entry += platform::DesktopExecQuoted(program);
    entry += " %f\nNoDisplay=true\nTerminal=false\nMimeType=";
    entry += kestrine::kApkMimeType;
    entry += ";\n";
    return platform::WriteUserDesktopEntry(kestrine::kInstallToolEntry, entry);
}

bool UnregisterInstallTool() {
    return platform::RemoveUserDesktopEntry(kestrine::kInstallToolEntry);
}

}  // namespace vexa::instorix
