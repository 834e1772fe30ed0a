// Instorix, the APK install tool: "Instorix [path of an .apk file]". The desktop opens
// ".apk" files with it; "Instorix --register" / "--unregister" writes or removes its desktop
// entry for the user.
#include <string>
#include <string_view>

#include "apktool/core/desktop_registration.h"
#include "apktool/instorix_dialog.h"
#include "platform/base/program_folder.h"
#include "platform/base/text_convert.h"
#include "platform/ui/application.h"

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--register") {
        return vexa::instorix::RegisterInstallTool(vexa::platform::ProgramFile("Instorix")) ? 0 : 1;
    }
    if (argc == 2 && std::string_view(argv[1]) == "--unregister") {
        return vexa::instorix::UnregisterInstallTool() ? 0 : 1;
    }
    std::wstring path;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] != '-') {  // the first argument that is not a switch
            path = vexa::text::Utf8ToWide(argv[i]);
            break;
        }
    }
    int qtArgc = 1;
    vexa::ui::Application application(qtArgc, argv);
    vexa::instorix::CInstorixDlg dialog(path);
    return dialog.DoModal() == IDOK ? 0 : 1;
}
