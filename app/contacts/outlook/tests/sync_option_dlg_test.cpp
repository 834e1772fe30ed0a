// The option dialogs of the Outlook contact synchronisation, run modally with their nodes
// clicked where they lie.
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "app/contacts/outlook/sync_contact.h"
#include "app/contacts/outlook/sync_option_dlg.h"
#include "app/ui/skin_objects.h"
#include "app/ui/tests/box_driver.h"
#include "app/ui/tests/test_skins.h"
#include "platform/ui/tests/artifacts.h"
#include "platform/ui/window_bridge.h"
#include "settings/QLM.h"
#include "testsupport/temp_folders.h"

namespace {

using vexa::app::test::ClickNode;

// The open dialog of the class, or null.
template <typename Dialog>
Dialog* OpenDialog() {
    // The bridge maps each visible widget back to its window object, and the dynamic_cast then
    // picks by class. When dialogs are stacked, asking for CDetailSyncSetting therefore passes
    // over the CSyncOptionDlg below it.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible()) {
            if (auto* dialog = dynamic_cast<Dialog*>(
                    CWnd::FromHandle(vexa::ui::bridge::WindowHandleOf(widget)))) {
                return dialog;
            }
        }
    }
    return nullptr;
}

// Runs the script once on the first dialog of the class that opens.
template <typename Dialog>
class WhenOpens {
  public:
    // Must be constructed before the call that opens the dialog, because that call blocks until
    // the dialog ends. The timeouts arrive through the event loop the modal dialog runs, so the
    // script executes inside the blocked call.
    explicit WhenOpens(std::function<void(Dialog&)> script) : script_(std::move(script)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (Dialog* dialog = OpenDialog<Dialog>(); dialog && !ran_) {
                // Set before the script runs, since the script may open a further modal dialog
                // whose event loop delivers timeouts again.
                ran_ = true;
                timer_.stop();
                script_(*dialog);
            }
        });
        timer_.start(2);
    }
    // Tests check this after the run, so a script that was never entered, and whose expectations
    // were never evaluated, counts as a failure.
    bool Ran() const { return ran_; }

  private:
    std::function<void(Dialog&)> script_;
    QTimer timer_;
    bool ran_ = false;
};

IPlugin* Node(CWnd& dialog, const wchar_t* name) {
    return GetPluginByName(dialog.GetSafeHwnd(), name);
}

struct StoredSync {
    int app, path, base, mode;
};

StoredSync Stored() {
    // The -1 start values match no expected setting, so a getter that leaves its argument
    // unwritten shows up as a mismatch.
    StoredSync s{-1, -1, -1, -1};
    QLM_GetSyncApp(&s.app);
    QLM_GetPhoneSyncPath(&s.path);
    QLM_GetSyncBase(&s.base);
    QLM_GetSyncMode(&s.mode);
    return s;
}

class SyncOptionDlgTest : public vexa::test::TempFoldersTest {
  protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so no dialog is opened without
        // its skin.
        ASSERT_TRUE(vexa::app::LoadAppSkin(vexa::app::test::ProductSkinPath()));
    }
    // Writes all four values under [sync], so {1, 0, 0, 2} becomes SyncApp=1, PhoneSyncPath=0,
    // SyncBase=0 and SyncMode=2. It must be called before the dialog is run.
    void Store(const StoredSync& s) {
        folders_.WriteFile("program/Mobivane.ini",
                           "[sync]\nSyncApp=" + std::to_string(s.app) + "\nPhoneSyncPath=" +
                               std::to_string(s.path) + "\nSyncBase=" + std::to_string(s.base) +
                               "\nSyncMode=" + std::to_string(s.mode) + "\n");
    }
};

// The four cases the dialogs must get right, each a stored state, what the user does and
// what must follow.
struct OptionCase {
    // Becomes part of the test name, so it must be unique among the cases and hold only letters,
    // digits and underscores.
    const char* name;
    // Handed to RunSyncOptionDialog. With 0 the Outlook radio is expected to be disabled, with 1
    // it can be chosen.
    int supported;
    StoredSync stored;
    // Runs on the option dialog; returns through the dialog's buttons.
    std::function<void(CSyncOptionDlg&)> script;
    // True for the scripts that end on btn_sync, false for the one that ends on btn_cancle.
    bool confirmed;
    StoredSync after;  // the settings after the run
};

class SyncOptionCaseTest : public SyncOptionDlgTest,
                           public ::testing::WithParamInterface<OptionCase> {};

TEST_P(SyncOptionCaseTest, RunsTheCase) {
    const OptionCase& c = GetParam();
    Store(c.stored);
    WhenOpens<CSyncOptionDlg> script(c.script);
    const SyncOptions options = RunSyncOptionDialog(c.supported);
    EXPECT_TRUE(script.Ran());
    EXPECT_EQ(options.confirmed, c.confirmed);
    // Read back from the settings rather than taken from the returned options, so the check covers
    // what was really written.
    const StoredSync after = Stored();
    EXPECT_EQ(after.app, c.after.app);
    EXPECT_EQ(after.path, c.after.path);
    EXPECT_EQ(after.base, c.after.base);
    EXPECT_EQ(after.mode, c.after.mode);
}

void ModeSevenOpensOnBoth(CSyncOptionDlg& dialog) {
    // Armed before the click on btn_setting_more, since that click returns only once the detail
    // dialog has closed again.
    WhenOpens<CDetailSyncSetting> detail([](CDetailSyncSetting& d) {
        EXPECT_EQ(d.m_pBoth->GetCheck(), 1);
        // The chosen radio is the disabled one and the others stay enabled, so both GetCheck and
        // IsDisabled tell which direction is selected.
        EXPECT_EQ(d.m_pBoth->IsDisabled(), 1);
        EXPECT_EQ(d.m_pToPhone->IsDisabled(), 0);
        EXPECT_EQ(d.m_pToSoft->GetCheck(), 0);
        vexa::ui::test::SaveArtifact(d.GetWidget()->grab().toImage(), "sync_detail_setting");
        ClickNode(d, Node(d, L"btn_ok"));
    });
    ClickNode(dialog, Node(dialog, L"btn_setting_more"));
    EXPECT_TRUE(detail.Ran());
    // OK has carried the direction "both" back as 2, replacing the stored 7 in the dialog only.
    // Cancelling next must leave the 7 in the settings.
    EXPECT_EQ(dialog.m_nSyncMode, 2);
    ClickNode(dialog, Node(dialog, L"btn_cancle"));
}

// Starts from a stored application 0 that is not supported, so the dialog has to move to 1 by
// itself. Both radios are disabled here, the first for lack of support and the second because it
// is the chosen one.
void WithoutOutlookTheSecondIsChosen(CSyncOptionDlg& dialog) {
    EXPECT_EQ(dialog.m_nSyncApp, 1);
    EXPECT_EQ(dialog.m_pOutlookExpress->GetCheck(), 1);
    EXPECT_EQ(dialog.m_pOutlookExpress->IsDisabled(), 1);
    EXPECT_STREQ(dialog.m_pOutlookExpress->GetText(), L"Windows Mail");
    EXPECT_EQ(dialog.m_pOutlook->IsDisabled(), 1);
    // Clicking the unsupported radio must change neither its state nor the chosen application.
    ClickNode(dialog, dialog.m_pOutlook);
    EXPECT_EQ(dialog.m_pOutlook->IsDisabled(), 1) << "a disabled radio stays so";
    EXPECT_EQ(dialog.m_nSyncApp, 1);
    vexa::ui::test::SaveArtifact(dialog.GetWidget()->grab().toImage(), "sync_option_dialog");
    ClickNode(dialog, Node(dialog, L"btn_sync"));
}

// Changes nothing before confirming, so any difference in the settings comes from the dialog's own
// reading and writing. That is how a stored path of 1 is seen to come back as 0.
void PressSync(CSyncOptionDlg& dialog) {
    ClickNode(dialog, Node(dialog, L"btn_sync"));
}

void CancelledDirectionKeepsValues(CSyncOptionDlg& dialog) {
    WhenOpens<CDetailSyncSetting> detail([](CDetailSyncSetting& d) {
        ClickNode(d, d.m_pToPhone);
        // The detail dialog works on its own mode, which follows the click at once. The option
        // dialog's mode changes only through OK.
        EXPECT_EQ(d.m_nSyncMode, 0);
        EXPECT_EQ(d.m_pToPhone->IsDisabled(), 1);
        EXPECT_EQ(d.m_pBoth->IsDisabled(), 0);
        ClickNode(d, Node(d, L"btn_cancle"));
    });
    ClickNode(dialog, Node(dialog, L"btn_setting_more"));
    EXPECT_TRUE(detail.Ran());
    // The 0 picked in the detail dialog was dropped with it, so the stored 1 is still in force
    // when sync is pressed.
    EXPECT_EQ(dialog.m_nSyncMode, 1);
    EXPECT_EQ(dialog.m_nSyncBase, 1);
    ClickNode(dialog, Node(dialog, L"btn_sync"));
}

// The last two cases differ in how the path fares: 1 is written back as 0, while 2 survives the
// same write.
INSTANTIATE_TEST_SUITE_P(Cases, SyncOptionCaseTest,
                         ::testing::Values(OptionCase{"ModeSevenOpensTheDirectionOnBoth",
                                                      1,
                                                      {0, 0, 0, 7},
                                                      ModeSevenOpensOnBoth,
                                                      false,
                                                      {0, 0, 0, 7}},
                                           OptionCase{"WithoutOutlookTheSecondApplicationIsChosen",
                                                      0,
                                                      {0, 0, 0, 2},
                                                      WithoutOutlookTheSecondIsChosen,
                                                      true,
                                                      {1, 0, 0, 2}},
                                           OptionCase{"PhonePathOneIsWrittenBackAsZero",
                                                      1,
                                                      {0, 1, 1, 0},
                                                      PressSync,
                                                      true,
                                                      {0, 0, 1, 0}},
                                           OptionCase{"CancellingTheDirectionKeepsTheValues",
                                                      1,
                                                      {1, 2, 1, 1},
                                                      CancelledDirectionKeepsValues,
                                                      true,
                                                      {1, 2, 1, 1}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SyncOptionDlgTest, ChoosingADirectionAndTheFirstApplicationIsStoredOnSync) {
    Store({1, 0, 0, 2});
    WhenOpens<CSyncOptionDlg> script([](CSyncOptionDlg& dialog) {
        ClickNode(dialog, dialog.m_pOutlook);
        EXPECT_EQ(dialog.m_nSyncApp, 0);
        // Choosing the first application releases the second radio, which was disabled only while
        // it was the chosen one.
        EXPECT_EQ(dialog.m_pOutlookExpress->IsDisabled(), 0);
        WhenOpens<CDetailSyncSetting> detail([](CDetailSyncSetting& d) {
            ClickNode(d, d.m_pToSoft);
            ClickNode(d, Node(d, L"btn_ok"));
        });
        ClickNode(dialog, Node(dialog, L"btn_setting_more"));
        // OK in the detail dialog changes just the option dialog's fields. The settings keep mode
        // 2 until btn_sync writes 1.
        EXPECT_EQ(Stored().mode, 2) << "nothing stored before sync";
        ClickNode(dialog, Node(dialog, L"btn_sync"));
    });
    const SyncOptions options = RunSyncOptionDialog(1);
    EXPECT_TRUE(options.confirmed);
    EXPECT_EQ(options.syncApp, 0);
    EXPECT_EQ(options.syncMode, 1);
    EXPECT_EQ(Stored().app, 0);
    EXPECT_EQ(Stored().mode, 1);
}

// Watches a window while its dialog runs: how far it faded. The look at the moment it hides
// counts too: on a loaded machine the fade can run as one frame between two looks.
class FadeWatch : public QObject {
  public:
    // Keeps the handle instead of the reference, so each tick looks the window up anew and skips
    // it when it is gone or hidden.
    explicit FadeWatch(CWnd& window) : handle_(window.GetSafeHwnd()) {
        window.GetWidget()->installEventFilter(this);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (CWnd* window = CWnd::FromHandle(handle_); window && window->IsWindowVisible()) {
                Note(window->GetWidget()->windowOpacity());
            }
        });
        timer_.start(5);
    }
    double Lowest() const { return lowest_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide) {
            if (auto* widget = qobject_cast<QWidget*>(watched)) {
                Note(widget->windowOpacity());
            }
        }
        // False lets the event go on to the widget, so watching does not alter how the window
        // hides.
        return false;
    }

  private:
    // Keeps the minimum, starting at 1.0, so a result of 1.0 means no fading was seen.
    void Note(double opacity) { lowest_ = std::min(lowest_, opacity); }

    HWND handle_;
    QTimer timer_;
    double lowest_ = 1.0;
};

// How a dialog ended when the user did something: how long it took, how far the window faded
// and whether it was hidden by the time the dialog ended.
struct Ending {
    // The defaults fail all three checks of the fade test, so an ending that was never recorded
    // cannot pass.
    qint64 ms = -1;
    double lowestOpacity = 1.0;
    bool hidden = false;
};

// The action must not return before the dialog has ended, as the elapsed time and the visibility
// are taken right after it.
Ending EndBy(CDialog& dialog, const std::function<void()>& action) {
    FadeWatch watch(dialog);
    QElapsedTimer clock;
    clock.start();
    action();
    EXPECT_TRUE(dialog.HasEnded());
    return Ending{clock.elapsed(), watch.Lowest(), !dialog.IsWindowVisible()};
}

TEST_F(SyncOptionDlgTest, OkAndEscFadeTheDialogsOutForHalfASecondBeforeTheyEnd) {
    Store({1, 0, 0, 2});
    // Declared outside both scripts and captured by reference, because the results are compared
    // only after the two dialogs are closed.
    Ending ok, escape;
    WhenOpens<CSyncOptionDlg> script([&](CSyncOptionDlg& dialog) {
        WhenOpens<CDetailSyncSetting> detail([&](CDetailSyncSetting& d) {
            ok = EndBy(d, [&] { ClickNode(d, Node(d, L"btn_ok")); });
        });
        ClickNode(dialog, Node(dialog, L"btn_setting_more"));
        // Runs after the detail dialog has closed, so the key reaches the option dialog, which
        // must then report itself as not confirmed.
        escape = EndBy(dialog, [&] { QTest::keyClick(dialog.GetWidget(), Qt::Key_Escape); });
    });
    EXPECT_FALSE(RunSyncOptionDialog(1).confirmed);
    for (const Ending& ending : {ok, escape}) {
        // Only a lower bound is checked, since a busy machine may take longer than the half
        // second.
        EXPECT_GE(ending.ms, 500);
        EXPECT_LT(ending.lowestOpacity, 1.0) << "the window faded";
        EXPECT_TRUE(ending.hidden) << "faded out before the dialog ended";
    }
}

}  // namespace
