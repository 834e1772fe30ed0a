/*
 * Runs modal dialogs from start to end and checks their results, messages and keyboard handling.
 * DoModal blocks, so each test stores its steps in a ScriptedDialog, whose initialisation queues
 * them to run inside the modal loop. The steps send keys, clicks or posted messages, and the test
 * checks the outcome after DoModal returns. Every script has to bring its dialog to an end, or
 * DoModal would not return.
 */
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>

#include "platform/ui/dialog.h"
#include "platform/ui/edit.h"
#include "platform/ui/tests/recording_window.h"

namespace vexa::ui::test {
namespace {

const DialogTemplate kTemplate{WS_POPUP, 100, 60, L"对话框"};
// Ends a ScriptedDialog from its message queue, with wParam as the result of DoModal.
constexpr UINT kEndWith = WM_USER + 1;

// A dialog whose test body runs once it is up and running its modal loop.
class ScriptedDialog : public Recording<CDialog> {
  public:
    explicit ScriptedDialog(CWnd* parent = nullptr) : Recording<CDialog>(kTemplate, parent) {}
    std::function<void(ScriptedDialog&)> whenShown;
    // Takes the place of the usual initialisation: when it is set, whenShown is not queued.
    std::function<BOOL(ScriptedDialog&)> onInit;

  protected:
    BOOL OnInitDialog() override {
        if (onInit) {
            return onInit(*this);
        }
        if (whenShown) {
            // The widget is the timer's context, so the call is dropped if the widget is destroyed
            // before the timer fires.
            QTimer::singleShot(0, GetWidget(), [this] { whenShown(*this); });
        }
        return TRUE;
    }
    const MessageMap* GetMessageMap() const override {
        // Chained to CDialog's map, so messages not listed here still find the dialog's own
        // handlers.
        static const MessageMap map{CDialog::GetMessageMap(),
                                    {OnMessage(kEndWith, &ScriptedDialog::OnEndWith)}};
        return &map;
    }
    LRESULT OnEndWith(WPARAM wParam, LPARAM) {
        EndDialog(static_cast<int>(wParam));
        return 0;
    }
};

TEST(Dialog, RunsModallyUntilEndDialogAndCanRunAgain) {
    ScriptedDialog dialog;
    std::vector<HWND> handles;
    dialog.whenShown = [&](ScriptedDialog& d) {
        handles.push_back(d.GetSafeHwnd());
        EXPECT_TRUE(d.IsWindowVisible());
        EXPECT_TRUE(d.IsRunningModal());
        // The list holds one handle in the first run and two in the second, so the results are 41
        // and 42 and cannot be mistaken for each other.
        d.PostMessage(kEndWith, 40 + handles.size());
    };
    EXPECT_EQ(dialog.DoModal(), 41);
    EXPECT_EQ(dialog.GetSafeHwnd(), nullptr);
    EXPECT_EQ(dialog.DoModal(), 42);
    ASSERT_EQ(handles.size(), 2u);
    // Each run creates a new window with its own handle, and the handle of the earlier run is no
    // longer a window.
    EXPECT_NE(handles[0], handles[1]);
    EXPECT_FALSE(IsWindow(handles[0]));
    // The recording belongs to the object and not to its window, so it adds up over both runs.
    EXPECT_EQ(dialog.Count(WM_INITDIALOG), 2u);
}

TEST(Dialog, EndDialogDuringInitialisationNeverShowsTheDialog) {
    ScriptedDialog dialog;
    dialog.onInit = [](ScriptedDialog& d) {
        d.EndDialog(IDCANCEL);
        return FALSE;
    };
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // Ending during initialisation must skip the showing altogether, so not even one WM_SHOWWINDOW
    // may arrive.
    EXPECT_EQ(dialog.Count(WM_SHOWWINDOW), 0u);
}

TEST(Dialog, FailedCreationReturnsMinusOne) {
    class Refusing : public CDialog {
      public:
        Refusing() : CDialog(kTemplate) {}

      protected:
        // A result of -1 makes the creation fail, and DoModal passes the failure on as -1 without
        // running a loop.
        int OnCreate() override { return -1; }
    };
    Refusing dialog;
    EXPECT_EQ(dialog.DoModal(), -1);
}

TEST(Dialog, EnterAndEscapeBecomeOkAndCancel) {
    const struct {
        Qt::Key key;
        INT_PTR expected;
    } cases[] = {{Qt::Key_Return, IDOK}, {Qt::Key_Enter, IDOK}, {Qt::Key_Escape, IDCANCEL}};
    for (const auto& c : cases) {
        // A new dialog for each key, so the last WM_COMMAND found belongs to this key and not to
        // the one before.
        ScriptedDialog dialog;
        dialog.whenShown = [&](ScriptedDialog& d) { QTest::keyClick(d.GetWidget(), c.key); };
        EXPECT_EQ(dialog.DoModal(), c.expected) << c.key;
        const Received* command = dialog.Last(WM_COMMAND);
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(LOWORD(command->wParam), c.expected);
    }
}

TEST(Dialog, EnterInAChildEditEndsTheDialogAfterTheTextArrived) {
    class WithEdit : public ScriptedDialog {
      public:
        CEdit edit;
        std::vector<std::wstring> changes;

      protected:
        BOOL OnChildNotify(WORD) override { return FALSE; }
        BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
            // WM_COMMAND carries the notification code in the high word and the control's id in
            // the low word. Everything else goes to CDialog, including the IDOK that ends the
            // dialog.
            if (HIWORD(wParam) == EN_CHANGE && LOWORD(wParam) == 101) {
                changes.push_back(edit.GetWindowText());
                return TRUE;
            }
            return CDialog::OnCommand(wParam, lParam);
        }
    };
    WithEdit dialog;
    dialog.whenShown = [&](ScriptedDialog&) {
        ASSERT_TRUE(dialog.edit.Create(WS_CHILD | WS_VISIBLE, Rect(5, 5, 80, 20), &dialog, 101));
        dialog.edit.SetFocus();
        QTest::keyClicks(dialog.edit.GetWidget(), QStringLiteral("ab"));
        // A click into the dialog itself leaves the focus in the edit.
        ASSERT_EQ(dialog.GetWidget()->focusWidget(), dialog.edit.GetWidget());
        QTest::mouseClick(dialog.GetWidget(), Qt::LeftButton, {}, QPoint(100, 60));
        EXPECT_EQ(dialog.GetWidget()->focusWidget(), dialog.edit.GetWidget());
        // Return is pressed in the edit, not in the dialog, so it has to find its way up and
        // become IDOK.
        QTest::keyClick(dialog.edit.GetWidget(), Qt::Key_Return);
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // The text is read at each notification, so the list shows that it had already changed by
    // then: "a" after the first key, "ab" after the second.
    EXPECT_EQ(dialog.changes, (std::vector<std::wstring>{L"a", L"ab"}));
    EXPECT_EQ(dialog.edit.GetSafeHwnd(), nullptr) << "the child outlived its dialog";
}

TEST(Dialog, EnterInAMultiLineEditBreaksTheLineAndEscapeStillCancels) {
    ScriptedDialog dialog;
    CEdit edit;
    std::wstring typed, selected;
    dialog.whenShown = [&](ScriptedDialog& d) {
        ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE,
                                Rect(5, 5, 90, 50), &d, 102));
        edit.SetFocus();
        QTest::keyClicks(edit.GetWidget(), QStringLiteral("ab"));
        QTest::keyClick(edit.GetWidget(), Qt::Key_Return);
        QTest::keyClicks(edit.GetWidget(), QStringLiteral("c"));
        typed = edit.GetWindowText();
        edit.SetWindowText(L"one\ntwo");
        // In "one\ntwo" position 4 is the "t" and -1 stands for the end, so "two" is selected and
        // the typed "2" leaves "one\n2".
        edit.SetSel(4, -1);
        QTest::keyClicks(edit.GetWidget(), QStringLiteral("2"));
        selected = edit.GetWindowText();
        QTest::keyClick(edit.GetWidget(), Qt::Key_Escape);
    };
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(typed, L"ab\nc");
    EXPECT_EQ(selected, L"one\n2") << "typing replaced the selection up to the end";
    // The result alone would not show a stray IDOK, so the whole recording is searched for one.
    for (const Received& r : dialog.received) {
        EXPECT_FALSE(r.message == WM_COMMAND && LOWORD(r.wParam) == IDOK)
            << "Enter reached the dialog";
    }
}

TEST(Dialog, ModalLoopKeepsServingMessagesFromWorkers) {
    ScriptedDialog dialog;
    std::thread worker;
    dialog.whenShown = [&](ScriptedDialog& d) {
        // Fetched on the UI thread, so the worker needs only the handle and never touches the
        // dialog object.
        const HWND target = d.GetSafeHwnd();
        worker = std::thread([target] {
            PostMessage(target, WM_USER + 5, 0, 0);
            // Posted second: messages are handled in the order they were posted, so the one
            // counted below arrives before the dialog ends.
            PostMessage(target, WM_COMMAND, IDOK, 0);
        });
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // A std::thread that is still joinable when destroyed terminates the program.
    worker.join();
    EXPECT_EQ(dialog.Count(WM_USER + 5), 1u);
}

TEST(Dialog, AltF4AndCloseCancelTheDialog) {
    ScriptedDialog dialog;
    dialog.whenShown = [](ScriptedDialog& d) {
        QTest::keyClick(d.GetWidget(), Qt::Key_F4, Qt::AltModifier);
    };
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // The same dialog runs a second time with a new script, now closed through its Qt widget.
    dialog.whenShown = [](ScriptedDialog& d) { d.GetWidget()->close(); };
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST(Dialog, NestedModalDialogsEndInnermostFirst) {
    ScriptedDialog outer;
    // The outer dialog has no window yet; its handle is needed only when the inner one runs.
    ScriptedDialog inner(&outer);
    INT_PTR innerResult = 0;
    HWND innerOwner = nullptr;
    inner.whenShown = [&](ScriptedDialog& d) {
        // Looked up while the inner dialog is up, since its window is gone after DoModal.
        innerOwner = d.GetParent() ? d.GetParent()->GetSafeHwnd() : nullptr;
        d.PostMessage(kEndWith, 7);
    };
    outer.whenShown = [&](ScriptedDialog& d) {
        // Blocks inside the outer dialog's script until the inner loop has ended with 7; only then
        // is the outer one told to end with 8.
        innerResult = inner.DoModal();
        EXPECT_EQ(innerOwner, d.GetSafeHwnd());
        d.PostMessage(kEndWith, 8);
    };
    EXPECT_EQ(outer.DoModal(), 8);
    EXPECT_EQ(innerResult, 7);
}

}  // namespace
}  // namespace vexa::ui::test
