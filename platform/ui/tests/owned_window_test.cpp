// Owned windows on the offscreen screen: their window type and transient parent, and how they
// move, hide and come back with their owner. Stacking and the keyboard on a real X server are
// the X11 stage's (owned_window_x11_test.cpp).
#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include "platform/ui/dialog.h"
#include "platform/ui/edit.h"
#include "platform/ui/tests/recording_window.h"
#include "platform/ui/wnd.h"

namespace vexa::ui::test {
namespace {

QPoint TopLeft(const CWnd& window) {
    RECT rect{};
    window.GetWindowRect(&rect);
    return QPoint(rect.left, rect.top);
}

Qt::WindowType TypeOf(const CWnd& window) {
    return window.GetWidget()->windowType();
}

class OwnedWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(
            owner_.CreateEx(0, L"owner", L"", WS_POPUP, Rect(100, 100, 300, 200), nullptr, 0));
        ASSERT_TRUE(child_.CreateEx(0, L"child", L"", WS_CHILD | WS_VISIBLE, Rect(10, 10, 50, 50),
                                    owner_.GetSafeHwnd(), 1));
    }
    void TearDown() override {
        owner_.DestroyWindow();
        FlushDeletes();
    }
    // A window owned by `by`, at the screen position.
    void MakeOwned(RecordingWindow& window, CWnd& by, QPoint at, DWORD style = WS_POPUP) {
        ASSERT_TRUE(window.CreateEx(0, L"owned", L"", style, Rect(at.x(), at.y(), 40, 20),
                                    by.GetSafeHwnd(), 0));
    }

    RecordingWindow owner_;
    RecordingWindow child_;
};

TEST_F(OwnedWindowTest, IsAToolOrDialogWindowTransientForItsOwnerAlsoWhenShownBeforeIt) {
    RecordingWindow edit, captioned, byChild, free;
    MakeOwned(edit, owner_, QPoint(150, 150), WS_POPUP | WS_VISIBLE);
    MakeOwned(captioned, owner_, QPoint(150, 180), WS_POPUP | WS_CAPTION | WS_VISIBLE);
    MakeOwned(byChild, child_, QPoint(150, 210), WS_POPUP | WS_VISIBLE);
    ASSERT_TRUE(
        free.CreateEx(0, L"free", L"", WS_POPUP | WS_VISIBLE, Rect(0, 0, 10, 10), nullptr, 0));
    owner_.ShowWindow(SW_SHOW);

    EXPECT_EQ(TypeOf(edit), Qt::Tool) << "kept above the owner, no task bar entry";
    EXPECT_EQ(TypeOf(captioned), Qt::Dialog);
    EXPECT_EQ(TypeOf(byChild), Qt::Tool);
    EXPECT_EQ(TypeOf(free), Qt::Window);
    QWindow* ownerWindow = owner_.GetWidget()->windowHandle();
    ASSERT_NE(ownerWindow, nullptr);
    for (CWnd* owned : {&edit, &captioned, &byChild}) {
        ASSERT_NE(owned->GetWidget()->windowHandle(), nullptr);
        EXPECT_EQ(owned->GetWidget()->windowHandle()->transientParent(), ownerWindow)
            << "a window owned through a child belongs to the child's top-level window";
    }
    EXPECT_EQ(free.GetWidget()->windowHandle()->transientParent(), nullptr);
    free.DestroyWindow();
}

TEST_F(OwnedWindowTest, MovesWithItsOwnerAndSoDoesWhatItOwns) {
    owner_.ShowWindow(SW_SHOW);
    RecordingWindow owned, ownedByOwned, byChild, hidden;
    MakeOwned(owned, owner_, QPoint(150, 160), WS_POPUP | WS_VISIBLE);
    MakeOwned(ownedByOwned, owned, QPoint(160, 170), WS_POPUP | WS_VISIBLE);
    MakeOwned(byChild, child_, QPoint(400, 50), WS_POPUP | WS_VISIBLE);
    MakeOwned(hidden, owner_, QPoint(20, 30));
    owned.received.clear();

    owner_.MoveWindow(130, 90, 300, 200);
    EXPECT_EQ(TopLeft(owned), QPoint(180, 150));
    EXPECT_EQ(TopLeft(ownedByOwned), QPoint(190, 160));
    EXPECT_EQ(TopLeft(byChild), QPoint(430, 40));
    EXPECT_EQ(TopLeft(hidden), QPoint(50, 20)) << "hidden ones keep their place by the owner";
    EXPECT_EQ(owned.Count(WM_MOVE), 1u);

    // Resizing alone moves nothing; moving a child within the owner neither.
    owner_.MoveWindow(130, 90, 320, 240);
    child_.MoveWindow(20, 20, 50, 50);
    EXPECT_EQ(TopLeft(owned), QPoint(180, 150));
    EXPECT_EQ(TopLeft(byChild), QPoint(430, 40));
}

TEST_F(OwnedWindowTest, HidesWhileItsOwnerIsHiddenOrMinimisedAndComesBackWithIt) {
    owner_.ShowWindow(SW_SHOW);
    RecordingWindow owned, ownedByOwned, hidden, shownLater;
    MakeOwned(owned, owner_, QPoint(150, 160), WS_POPUP | WS_VISIBLE);
    MakeOwned(ownedByOwned, owned, QPoint(160, 170), WS_POPUP | WS_VISIBLE);
    MakeOwned(hidden, owner_, QPoint(20, 30));
    MakeOwned(shownLater, owner_, QPoint(20, 60), WS_POPUP | WS_VISIBLE);

    for (const int away : {SW_HIDE, SW_MINIMIZE}) {
        SCOPED_TRACE(away);
        owner_.ShowWindow(away);
        EXPECT_FALSE(owned.IsWindowVisible());
        EXPECT_FALSE(ownedByOwned.IsWindowVisible());
        EXPECT_FALSE(shownLater.IsWindowVisible());
        owner_.ShowWindow(away == SW_HIDE ? SW_SHOW : SW_RESTORE);
        EXPECT_TRUE(owned.IsWindowVisible());
        EXPECT_TRUE(ownedByOwned.IsWindowVisible());
        EXPECT_TRUE(shownLater.IsWindowVisible());
        EXPECT_FALSE(hidden.IsWindowVisible()) << "only what was shown comes back";
    }

    // What the program hides itself while the owner is away stays hidden; what it shows then
    // shows.
    owner_.ShowWindow(SW_HIDE);
    shownLater.ShowWindow(SW_HIDE);
    hidden.ShowWindow(SW_SHOWNA);
    EXPECT_TRUE(hidden.IsWindowVisible());
    owner_.ShowWindow(SW_SHOW);
    EXPECT_TRUE(owned.IsWindowVisible());
    EXPECT_FALSE(shownLater.IsWindowVisible());
    EXPECT_TRUE(hidden.IsWindowVisible());
}

// A dialog that puts the focus into an edit it owns (as the edits over skinned dialogs are)
// and says so by returning FALSE; or returns FALSE without choosing a focus.
class FocusingDialog : public CDialog {
  public:
    explicit FocusingDialog(bool focusEdit)
        : CDialog(DialogTemplate{WS_POPUP, 200, 100, L""}), focusEdit_(focusEdit) {}
    CEdit edit;
    // The edit (or else the dialog) was the active window while the dialog ran.
    bool rightWindowActive = false;

  protected:
    BOOL OnInitDialog() override {
        if (focusEdit_) {
            RECT placed{};
            GetWindowRect(&placed);
            edit.Create(WS_POPUP | WS_VISIBLE, Rect(placed.left + 10, placed.top + 10, 100, 16),
                        this, 0);
            edit.SetFocus();
        }
        PostMessage(WM_USER);
        return FALSE;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_USER) {
            const QWidget* expected = focusEdit_ ? edit.GetWidget() : GetWidget();
            rightWindowActive =
                WaitFor([expected] { return QApplication::activeWindow() == expected; }, 60000);
            EndDialog(IDOK);
            return 0;
        }
        return CDialog::WindowProc(message, wParam, lParam);
    }

  private:
    bool focusEdit_;
};

TEST(OwnedEdit, KeepsTheFocusItsDialogGaveItWhenTheDialogIsShown) {
    // A window that was given the focus before stays behind either way.
    RecordingWindow before;
    ASSERT_TRUE(
        before.CreateEx(0, L"before", L"", WS_POPUP | WS_VISIBLE, Rect(0, 0, 50, 50), nullptr, 0));
    before.SetFocus();
    for (const bool focusEdit : {true, false}) {
        SCOPED_TRACE(focusEdit);
        FocusingDialog dialog(focusEdit);
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_TRUE(dialog.rightWindowActive);
    }
    before.DestroyWindow();
}

}  // namespace
}  // namespace vexa::ui::test
