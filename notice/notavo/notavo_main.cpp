// Notavo, the notice program that the device watch service starts when one phone of the
// maker is attached. It reads no command line.
#include "notice/notavo/notavo_app.h"
#include "platform/ui/application.h"

int main(int argc, char** argv) {
    (void)argc;
    int qtArgc = 1;
    vexa::ui::Application application(qtArgc, argv);
    CNotavoApp app;
    if (app.InitInstance()) {
        app.ShowNotice();
    }
    app.ExitInstance();
    return 0;
}
