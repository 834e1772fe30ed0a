// The storage choice dialog: its texts in both modes, the countdown that answers yes, the
// settings each answer stores, the SD card choice without a card, and Esc.
#include "app/apps/task/ui/install_tip_wnd.h"

#include <QTest>
#include <QTimer>

#include "app/apps/task/ui/tests/task_centre_fixture.h"
#include "app/ui/tests/popup_driver.h"
#include "settings/QLM.h"

namespace vexa::task::test {
namespace {

using app::test::ClickNode;
using app::test::Key;
using app::test::OpenWindowOf;
using app::test::SaveWindow;

std::wstring TextOf(CWnd& window, const wchar_t* name) {
    IPlugin* node = GetPluginByName(window.GetSafeHwnd(), name);
    const wchar_t* text = node ? node->GetText() : nullptr;
    return text ? text : L"";
}

// The -1 is neither of the stored values 0 and 1, so a getter that writes nothing fails the
// comparison.
int Setting(int (*get)(int*)) {
    int value = -1;
    get(&value);
    return value;
}

class InstallTipWndTest : public TaskCentreTest {
  protected:
    // Runs the dialog; `script` runs once it is up, on the event loop.
    int Run(CInstallTipWnd& tip, const std::function<void(CInstallTipWnd&)>& script) {
        // DoModal blocks until the dialog ends, so the script is queued first and runs 50 ms later
        // in the dialog's own event loop. A dialog that cannot be found is recorded as a failure
        // instead of skipping the script silently.
        QTimer::singleShot(50, qApp, [script] {
            if (CInstallTipWnd* open = OpenWindowOf<CInstallTipWnd>()) {
                script(*open);
            } else {
                ADD_FAILURE() << "the dialog did not open";
            }
        });
        return static_cast<int>(tip.DoModal());
    }
};

// Both settings start at 1 and must end at 0: the question is not asked again, and phone memory is
// the stored place.
TEST_F(InstallTipWndTest, LeftAloneTheInstallPlaceQuestionAnswersPhoneMemoryAfterThreeSeconds) {
    QLM_SetIsPopupInstallPlaceWnd(1);
    QLM_SetAppInstallPlaceOption(1);
    std::wstring yes;
    bool sdDisabled = false;
    int memoryTicked = 0;
    CInstallTipWnd tip(nullptr, CInstallTipWnd::kModeInstallPlace);
    const int result = Run(tip, [&](CInstallTipWnd& open) {
        // Node states are copied out while the dialog is open and checked after it closes. At
        // about 50 ms the first second has not passed, so the button still counts 3.
        yes = TextOf(open, install_tip_skin::kYes);
        sdDisabled = open.m_pToSdCard->IsDisabled() != 0;
        memoryTicked = open.m_pToMemory->GetCheck();
        SaveWindow(open, "install_tip");
        Key(open, Qt::Key_Escape);          // ignored
        ClickNode(open, open.m_pToSdCard);  // no card: cannot be ticked
    });
    // Yes after exactly three ticks shows that neither Esc nor the click on the disabled choice
    // ended the dialog early.
    EXPECT_EQ(result, IDYES);
    EXPECT_EQ(yes, L"确定(3)");
    EXPECT_TRUE(sdDisabled);
    EXPECT_EQ(memoryTicked, 1);
    EXPECT_EQ(tip.m_nTicks, 3);
    EXPECT_EQ(Setting(QLM_GetIsPopupInstallPlaceWnd), 0);
    EXPECT_EQ(Setting(QLM_GetAppInstallPlaceOption), 0);
}

// Each case starts with the preference on the storage that was full, 0 for the phone and 1 for the
// card. Yes moves it, 0 to 1 or 1 to 0; no leaves it as it was.
TEST_F(InstallTipWndTest, UploadRedirectedSaysWhichStorageWasFullAndOnlyYesMovesThePreference) {
    const struct {
        int value;
        bool yes;
        const wchar_t* tips;
        const wchar_t* content;
        int before;
        int after;
    } cases[] = {
        {CInstallTipWnd::kPhoneFullUsedSdCard, true, L"很抱歉，手机存储空间不足！",
         L"重新上传至SD卡？", 0, 1},
        {CInstallTipWnd::kSdCardFullUsedPhone, true, L"很抱歉，SD卡空间不足！",
         L"重新上传至手机存储？", 1, 0},
        // Declining keeps the preference the user had.
        {CInstallTipWnd::kPhoneFullUsedSdCard, false, L"很抱歉，手机存储空间不足！",
         L"重新上传至SD卡？", 0, 0},
        {CInstallTipWnd::kSdCardFullUsedPhone, false, L"很抱歉，SD卡空间不足！",
         L"重新上传至手机存储？", 1, 1},
    };
    for (const auto& c : cases) {
        QLM_SetFileUploadPlaceOption(c.before);
        std::wstring title, tips, content;
        // Starts true so that the check below fails if the script never ran.
        bool radiosShown = true;
        CInstallTipWnd tip(nullptr, CInstallTipWnd::kModeUploadRedirected, c.value);
        const int result = Run(tip, [&](CInstallTipWnd& open) {
            title = open.m_pRoot->GetText();
            tips = TextOf(open, install_tip_skin::kTips);
            content = TextOf(open, install_tip_skin::kContent);
            radiosShown = Plugin_IsVisible(open.m_pToMemory) || Plugin_IsVisible(open.m_pToSdCard);
            // One picture is enough, so it is taken in the first case alone.
            if (c.value == CInstallTipWnd::kPhoneFullUsedSdCard && c.yes) {
                SaveWindow(open, "install_tip_redirected");
            }
            ClickNode(open, c.yes ? open.m_pYes : open.m_pNo);
        });
        EXPECT_EQ(result, c.yes ? IDYES : IDNO);
        EXPECT_EQ(title, L"提示");
        EXPECT_EQ(tips, c.tips);
        EXPECT_EQ(content, c.content);
        EXPECT_FALSE(radiosShown);
        int preference = -1;
        QLM_GetFileUploadPlaceOption(&preference);
        EXPECT_EQ(preference, c.after) << c.value << c.yes;
    }
}

}  // namespace
}  // namespace vexa::task::test
