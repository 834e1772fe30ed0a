// The main of the window tests: the application object lives for the whole program, as in
// the suite's own programs. Windows that hold a browser (the main window's home page and apps
// tab) start one: as root its sandbox cannot run, so it is switched off, for the tests only.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/ui/application.h"

namespace {

QtMessageHandler g_defaultHandler = nullptr;

// The offscreen platform of the tests cannot raise windows and says so on every show.
void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains(QLatin1String("does not support raise()"))) {
        return;
    }
    g_defaultHandler(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
    if (::geteuid() == 0) {
        ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    }
    g_defaultHandler = qInstallMessageHandler(QuietHandler);
    vexa::ui::Application app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
