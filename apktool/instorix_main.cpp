// Instorix, the APK install tool: "Instorix [path of an .apk file]". The desktop opens
// ".apk" files with it.
#include <cstdlib>
#include <string>

#include "apktool/instorix_dialog.h"
#include "platform/base/text_convert.h"
#include "platform/ui/application.h"

int main(int argc, char** argv) {
    std::wstring path;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] != '-') {  // the first argument that is not a switch
            path = vexa::text::Utf8ToWide(argv[i]);
            break;
        }
    }
    if (!std::getenv("QT_QPA_PLATFORM") && std::getenv("DISPLAY")) {
        setenv("QT_QPA_PLATFORM", "xcb", 0);
    }
    int qtArgc = 1;
    vexa::ui::Application application(qtArgc, argv);
    vexa::instorix::CInstorixDlg dialog(path);
    return dialog.DoModal() == IDOK ? 0 : 1;
}
