// Static text, push button, progress bar and the system message box.
#include <QApplication>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/ui/common_controls.h"
#include "platform/ui/tests/recording_window.h"

namespace vexa::ui::test {
namespace {

TEST(CommonControls, ButtonsTellTheirParentAndBarsKeepTheirRange) {
    RecordingWindow parent;
    ASSERT_TRUE(
        parent.CreateEx(0, L"p", L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 200}, nullptr, 0));
    CStatic label;
    CButton button;
    CProgressCtrl bar;
    ASSERT_TRUE(label.Create(L"状态", WS_VISIBLE, RECT{5, 5, 200, 20}, &parent, 1001));
    ASSERT_TRUE(button.Create(L"OK", WS_VISIBLE, RECT{5, 30, 80, 50}, &parent, 1));
    ASSERT_TRUE(bar.Create(WS_VISIBLE, RECT{5, 60, 200, 80}, &parent, 1000));
    EXPECT_EQ(label.GetWindowText(), L"状态");
    label.SetWindowText(L"done");
    EXPECT_EQ(label.GetWindowText(), L"done");

    // The click goes to the Qt widget beneath the control, so the whole way from Qt input to the
    // parent's WM_COMMAND is exercised: id in the low word, BN_CLICKED in the high word, the
    // button's handle in lParam.
    QTest::mouseClick(qobject_cast<QPushButton*>(button.GetWidget()), Qt::LeftButton);
    const Received* command = parent.Last(WM_COMMAND);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->wParam, MAKEWPARAM(1, BN_CLICKED));
    EXPECT_EQ(command->lParam, reinterpret_cast<LPARAM>(button.GetSafeHwnd()));
    button.EnableWindow(FALSE);
    // Counted before the second click, so that an unchanged count proves the disabled button sent
    // nothing.
    const size_t commands = parent.Count(WM_COMMAND);
    QTest::mouseClick(qobject_cast<QPushButton*>(button.GetWidget()), Qt::LeftButton);
    EXPECT_EQ(parent.Count(WM_COMMAND), commands);

    bar.SetRange32(0, 100);
    // SetPos returns the position before the call: first 0, then 40. The 250 is cut to the upper
    // end of the range, so GetPos gives 100.
    EXPECT_EQ(bar.SetPos(40), 0);
    EXPECT_EQ(bar.SetPos(250), 40);
    EXPECT_EQ(bar.GetPos(), 100);
    parent.DestroyWindow();
}

TEST(CommonControls, TheMessageBoxShowsItsTextsAndEndsWithOk) {
    QString caption;
    QString text;
    // MessageBox returns only once the box is closed, so the timer has to be started first; it
    // copies the texts while the box exists and then accepts it.
    QTimer::singleShot(50, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            caption = box->windowTitle();
            text = box->text();
            box->accept();
        }
    });
    EXPECT_EQ(MessageBox(nullptr, L"完成", L"Renovix", MB_OK), IDOK);
    EXPECT_EQ(caption, QStringLiteral("Renovix"));
    EXPECT_EQ(text, QStringLiteral("完成"));
}

}  // namespace
}  // namespace vexa::ui::test
