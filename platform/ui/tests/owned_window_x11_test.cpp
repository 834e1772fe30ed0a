// Owned windows on a real X server under a window manager (the X11 stage): an edit owned by a
// window and shown before it lies above it, takes the keyboard when clicked, stays above it
// when the owner is clicked, and follows the owner when the user moves or minimises it.
#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include "platform/ui/edit.h"
#include "platform/ui/tests/recording_window.h"
#include "platform/ui/tests/x_input.h"
#include "platform/ui/wnd.h"

namespace vexa::ui::test {
namespace {

constexpr int kDeadlineMs = 20000;

QString WindowId(const CWnd& window) {
    return QString::number(window.GetWidget()->winId());
}

bool Exposed(const CWnd& window) {
    const QWindow* handle = window.GetWidget()->windowHandle();
    return handle && handle->isExposed();
}

class OwnedWindowX11Test : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!InX11Stage()) {
            GTEST_SKIP() << "runs in the X11 stage (tools/x11-stage.sh)";
        }
        ASSERT_TRUE(
            owner_.CreateEx(0, L"owner", L"owner", WS_POPUP, Rect(200, 200, 400, 300), nullptr, 0));
        // Made and shown while the owner is still hidden, as a dialog places its edits while
        // it initialises.
        ASSERT_TRUE(edit_.Create(WS_POPUP | WS_VISIBLE, Rect(250, 250, 200, 20), &owner_, 0));
        owner_.ShowWindow(SW_SHOW);
        ASSERT_TRUE(WaitFor([this] { return Exposed(owner_) && Exposed(edit_); }, kDeadlineMs));
    }
    void TearDown() override {
        owner_.DestroyWindow();
        FlushDeletes();
    }
    bool EditHasKeyboard() const {
        return QApplication::focusWidget() == edit_.GetWidget() &&
               QApplication::activeWindow() == edit_.GetWidget();
    }
    QString EditText() const { return QString::fromStdWString(edit_.GetWindowText()); }

    RecordingWindow owner_;
    CEdit edit_;
};

TEST_F(OwnedWindowX11Test, AnEditShownBeforeItsOwnerLiesAboveItAndTakesTheKeyboard) {
    ASSERT_TRUE(ClickWindowCentre(edit_));
    ASSERT_TRUE(WaitFor([this] { return EditHasKeyboard(); }, kDeadlineMs))
        << "the click reached the owner, which covers the edit";
    ASSERT_TRUE(TypeKeys(QStringLiteral("owned")));
    EXPECT_TRUE(WaitFor([this] { return EditText() == QLatin1String("owned"); }, kDeadlineMs))
        << EditText().toStdString();
    SaveScreen("x11_owned_edit");

    // The user turns to the owner and back: the edit is still on top.
    ASSERT_TRUE(ClickInWindow(owner_, QPoint(20, 250)));
    ASSERT_TRUE(WaitFor([this] { return QApplication::activeWindow() == owner_.GetWidget(); },
                        kDeadlineMs));
    ASSERT_TRUE(ClickWindowCentre(edit_));
    ASSERT_TRUE(WaitFor([this] { return EditHasKeyboard(); }, kDeadlineMs));
    ASSERT_TRUE(TypeKeys(QStringLiteral(" edit")));
    EXPECT_TRUE(WaitFor([this] { return EditText() == QLatin1String("owned edit"); }, kDeadlineMs));
}

TEST_F(OwnedWindowX11Test, FollowsItsOwnerWhenTheUserMovesOrMinimisesIt) {
    ASSERT_TRUE(XdoTool({QStringLiteral("windowmove"), WindowId(owner_), QStringLiteral("300"),
                         QStringLiteral("260")}));
    EXPECT_TRUE(WaitFor(
        [this] {
            RECT rect{};
            edit_.GetWindowRect(&rect);
            return rect.left == 350 && rect.top == 310;
        },
        kDeadlineMs));

    ASSERT_TRUE(XdoTool({QStringLiteral("windowminimize"), WindowId(owner_)}));
    EXPECT_TRUE(WaitFor([this] { return !edit_.IsWindowVisible(); }, kDeadlineMs));
    ASSERT_TRUE(XdoTool({QStringLiteral("windowactivate"), WindowId(owner_)}));
    ASSERT_TRUE(WaitFor([this] { return Exposed(owner_) && Exposed(edit_); }, kDeadlineMs));
    ASSERT_TRUE(ClickWindowCentre(edit_));
    EXPECT_TRUE(WaitFor([this] { return EditHasKeyboard(); }, kDeadlineMs));
}

}  // namespace
}  // namespace vexa::ui::test
