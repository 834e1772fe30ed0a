// Notavo, the notice program that the device watch service starts when one phone of the
// maker is attached. It reads no command line.
#include <cstdlib>

#include "notice/notavo/notavo_app.h"
#include "platform/ui/application.h"

int main(int argc, char** argv) {
    (void)argc;
    if (!std::getenv("QT_QPA_PLATFORM") && std::getenv("DISPLAY")) {
        setenv("QT_QPA_PLATFORM", "xcb", 0);
    }
    int qtArgc = 1;
    vexa::ui::Application application(qtArgc, argv);
    CNotavoApp app;
    if (app.InitInstance()) {
        app.ShowNotice();
    }
    app.ExitInstance();
    return 0;
}
