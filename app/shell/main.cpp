// The main program: the window layer's application object, then the program's own start-up,
// the message loop and the shutdown.
#include <memory>
#include <string>
#include <vector>

#include "app/shell/vexa_mobile_zunaria_app.h"
#include "platform/base/text_convert.h"
#include "platform/ui/application.h"
#include "platform/ui/program_lifetime.h"

int main(int argc, char** argv) {
    const std::unique_ptr<vexa::ui::Application> application =
        vexa::ui::OpenApplicationOrExplain(argc, argv);
    // The frame can hide itself to the tray and leave no visible window; the loop has to keep
    // running then, so the end of the program is asked for explicitly.
    application->setQuitOnLastWindowClosed(false);
    vexa::ui::EndOnStopSignals();
    std::vector<std::wstring> arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.push_back(vexa::text::Utf8ToWide(argv[i]));
    }
    const vexa::shell::StartResult started = theApp.InitInstance(arguments);
    if (started == vexa::shell::StartResult::Run) {
        application->exec();
    }
    // Called for every start result, including those that never entered the loop.
    theApp.ExitInstance();
    switch (started) {
        // OtherCopyRuns and UpdaterStarted skip the loop yet still exit with 0; any other result
        // exits with 1.
        case vexa::shell::StartResult::Run:
        case vexa::shell::StartResult::OtherCopyRuns:
        case vexa::shell::StartResult::UpdaterStarted:
            return 0;
        default:
            return 1;
    }
}
