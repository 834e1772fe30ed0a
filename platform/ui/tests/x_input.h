// Real input for the tests of the X11 stage (tools/x11-stage.sh): the pointer moves and clicks
// and keys are typed through the X server's XTest extension (xdotool), so the window manager
// and the server decide which window gets them, as they do for a user. Also a picture of the
// whole screen as the user sees it.
#pragma once

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/ui/tests/artifacts.h"
#include "platform/ui/wnd.h"

namespace vexa::ui::test {

// Set by the X11 stage for the tests it runs on its own X server.
inline bool InX11Stage() {
    const char* stage = std::getenv("VEXA_X11_STAGE");
    return stage && *stage && QGuiApplication::platformName() == QLatin1String("xcb");
}

// Runs xdotool with the arguments while the event loop keeps turning; true when it succeeded.
// What it printed goes to `output` when given.
inline bool XdoTool(const QStringList& arguments, QString* output = nullptr) {
    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForStarted(10000)) {
        ADD_FAILURE() << "xdotool does not start";
        return false;
    }
    const bool ended =
        QTest::qWaitFor([&tool] { return tool.state() == QProcess::NotRunning; }, 30000);
    const bool done = ended && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    EXPECT_TRUE(done) << "xdotool " << arguments.join(QLatin1Char(' ')).toStdString();
    if (output) {
        *output = QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
    }
    return done;
}

// Returns once the window manager has handled everything the X server got before: it changes
// the number of desktops only in the order of what it receives, so the stage asks it for one
// more desktop, waits for it, and gives it back.
inline bool SyncWithWindowManager() {
    QString count;
    if (!XdoTool({QStringLiteral("get_num_desktops")}, &count)) {
        return false;
    }
    const int desktops = count.toInt();
    for (const int wanted : {desktops + 1, desktops}) {
        if (!XdoTool({QStringLiteral("set_num_desktops"), QString::number(wanted)})) {
            return false;
        }
        const bool done = QTest::qWaitFor(
            [wanted] {
                QString now;
                return XdoTool({QStringLiteral("get_num_desktops")}, &now) && now.toInt() == wanted;
            },
            30000);
        if (!done) {
            ADD_FAILURE() << "the window manager does not answer";
            return false;
        }
    }
    return true;
}

// Brings the window to the front as a task bar or Alt+Tab does, through the window manager,
// and returns once the window manager has done so.
inline bool RaiseThroughWindowManager(const CWnd& window) {
    return XdoTool({QStringLiteral("windowraise"), QString::number(window.GetWidget()->winId())}) &&
           SyncWithWindowManager();
}

// A left click at a point of the screen.
inline bool ClickOnScreen(QPoint at) {
    return XdoTool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                    QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
}

// A left click at a point of the window's client area.
inline bool ClickInWindow(const CWnd& window, QPoint at) {
    POINT point{at.x(), at.y()};
    window.ClientToScreen(&point);
    return ClickOnScreen(QPoint(point.x, point.y));
}

// A left click in the middle of a window.
inline bool ClickWindowCentre(const CWnd& window) {
    RECT client{};
    window.GetClientRect(&client);
    return ClickInWindow(window, QPoint(client.Width() / 2, client.Height() / 2));
}

// Types the text key by key into whatever window has the keyboard.
inline bool TypeKeys(const QString& text) {
    return XdoTool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"),
                    QStringLiteral("--"), text});
}

// Presses and releases a key by its X name ("Return", "Tab").
inline bool PressKey(const QString& key) {
    return XdoTool({QStringLiteral("key"), key});
}

// Saves the whole screen as <name>.png in the artifact folder.
inline void SaveScreen(const char* name) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(SaveArtifact(screen->grabWindow(0).toImage(), QString::fromUtf8(name))) << name;
}

}  // namespace vexa::ui::test
