// The main of the tests of the X11 stage (tools/x11-stage.sh), which runs them on an X server
// of its own with a window manager and sets VEXA_X11_STAGE. Elsewhere (a plain CTest run, a
// desktop the user works on) they open no window on any display: the program starts on the
// offscreen screen and its tests skip themselves.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/ui/application.h"

int main(int argc, char** argv) {
    const char* stage = std::getenv("VEXA_X11_STAGE");
    ::setenv("QT_QPA_PLATFORM", stage && *stage ? "xcb" : "offscreen", 1);
    if (::geteuid() == 0) {
        ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    }
    vexa::ui::Application app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
