// The main of the window tests: the application object lives for the whole program, as in
// the suite's own programs.
#include <gtest/gtest.h>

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
    g_defaultHandler = qInstallMessageHandler(QuietHandler);
    vexa::ui::Application app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
