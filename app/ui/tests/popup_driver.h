// Helpers of the tests that drive the choosers, drop-down lists and tips like a user: a main
// window that stays the active one, finding the window of a class that is open, clicking at
// points of nodes, and saving what a window shows.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/ui/tests/box_driver.h"
#include "platform/ui/tests/artifacts.h"
#include "platform/ui/tests/recording_window.h"
#include "platform/ui/window_bridge.h"

namespace vexa::app::test {

using ui::test::FlushDeletes;
using ui::test::RecordingWindow;
using ui::test::WaitFor;

// The open (visible) window of the class T, or null.
template <class T>
T* OpenWindowOf() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible()) {
            continue;
        }
        if (auto* window = dynamic_cast<T*>(CWnd::FromHandle(ui::bridge::WindowHandleOf(widget)))) {
            return window;
        }
    }
    return nullptr;
}

// How long a script's dialog or pop-up loop may stay open after the script before the test
// counts it as left open. Only a broken script reaches it: a script whose last click starts
// work on the phone ends its dialog when that work is done, which a loaded machine may take
// many seconds to finish.
inline constexpr int kLeftOpenAfterMs = 60000;

// Runs `script` once a window of the class T is open (polling the event loop, during the
// test that asked). A dialog that the script leaves open is ended with IDABORT later on, so
// that a failing script fails its test instead of hanging it.
template <class T>
void WhenOpen(const std::function<void(T&)>& script) {
    PollDuringThisTest([script] {
        T* window = OpenWindowOf<T>();
        if (!window) {
            return false;
        }
        const HWND handle = window->GetSafeHwnd();
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        script(*window);
        QTimer::singleShot(kLeftOpenAfterMs, qApp, [handle, test] {
            if (::testing::UnitTest::GetInstance()->current_test_info() != test) {
                return;
            }
            if (auto* left = dynamic_cast<CDialog*>(CWnd::FromHandle(handle))) {
                ADD_FAILURE() << "the dialog was still open after its script";
                left->EndDialog(IDABORT);
            }
        });
        return true;
    });
}

// Runs `script` as soon as the event loop turns (from inside a modal or pop-up loop).
inline void Soon(const std::function<void()>& script) {
    QTimer::singleShot(0, qApp, script);
}

// Ends a pop-up loop that a broken script left running, so that a failing test fails
// instead of hanging; it ends with the object.
class LoopGuard {
  public:
    explicit LoopGuard(const std::function<void()>& end, int ms = kLeftOpenAfterMs) {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [end] {
            ADD_FAILURE() << "the pop-up was still open after its script";
            end();
        });
        timer_.start(ms);
    }

  private:
    QTimer timer_;
};

// Types the text into the widget key by key, Chinese characters included (QTest types ASCII
// only).
inline void TypeText(QWidget* widget, const QString& text) {
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

// Saves what the window shows as <name>.png in the artifact folder.
inline void SaveWindow(CWnd& window, const char* name) {
    EXPECT_TRUE(
        ui::test::SaveArtifact(window.GetWidget()->grab().toImage(), QString::fromUtf8(name)))
        << name;
}

// Clicks a point given in the window's client coordinates, on whatever lies there.
inline void ClickAt(CWnd& window, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    QWidget* widget = window.GetWidget();
    QWidget* target = widget->childAt(at);
    target = target ? target : widget;
    QTest::mouseClick(target, button, {}, target->mapFrom(widget, at));
}

// A plain main window for the pop-ups to belong to; it is the active window while it lives.
// The offscreen test screen is 800 x 600: windows that must be hovered lie inside it and
// beside the main window.
class MainWindowTest : public ProductSkinTest {
  protected:
    void SetUp() override {
        ProductSkinTest::SetUp();
        ASSERT_TRUE(main_.CreateEx(0, L"main", L"", WS_POPUP | WS_VISIBLE, RECT{50, 50, 650, 450},
                                   nullptr, 0));
        AfxSetMainWnd(&main_);
        ActivateMain();
    }
    // The user turns to the main window, or to another one.
    void ActivateMain() { Activate(main_); }
    static void Activate(CWnd& window) {
        window.SetFocus();
        ASSERT_TRUE(
            WaitFor([&window] { return QApplication::activeWindow() == window.GetWidget(); }));
    }
    void TearDown() override {
        AfxSetMainWnd(nullptr);
        main_.DestroyWindow();
        FlushDeletes();
    }

    RecordingWindow main_;
};

}  // namespace vexa::app::test
