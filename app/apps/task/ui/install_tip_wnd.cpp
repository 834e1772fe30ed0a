/*
 * Asks a storage question in one of two modes and turns the answer into a stored option.
 * OnInitDialog binds the layout, fills it for the mode and starts a one-second timer; the yes
 * button, the no button and the last tick all end in Answer, which stores the option and closes
 * the dialog. The caption of the yes button is kept aside so that each tick can rebuild it with
 * the seconds left.
 */
#include "app/apps/task/ui/install_tip_wnd.h"

#include <cstdio>

#include "app/ui/phone_session_queries.h"
#include "app/ui/string_table.h"
#include "settings/QLM.h"

namespace vexa::task {

namespace skin = install_tip_skin;

namespace {

constexpr UINT kDialogTemplate = 130;
constexpr UINT_PTR kCountdownTimer = 1;
constexpr UINT kTitleText = 330;

std::wstring WithSeconds(const std::wstring& text, int seconds) {
    wchar_t buffer[256];
    std::swprintf(buffer, std::size(buffer), L"%ls(%d)", text.c_str(), seconds);
    return buffer;
}

}  // namespace

const PluginEventEntry<CInstallTipWnd> CInstallTipWnd::kEvents[] = {
    {skin::kYes, PLUGIN_EVENT_CLICK, &CInstallTipWnd::OnYes},
    {skin::kNo, PLUGIN_EVENT_CLICK, &CInstallTipWnd::OnNo},
    {skin::kClose, PLUGIN_EVENT_CLICK, &CInstallTipWnd::EndCancelNode},
    {nullptr, 0, nullptr},
};

CInstallTipWnd::CInstallTipWnd(CWnd* owner, int mode, int value)
    : CSkinDialog(kDialogTemplate, owner), m_nMode(mode), m_nValue(value) {}

BOOL CInstallTipWnd::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    m_pRoot = BindLayout(skin::kLayout);
    m_pYes = m_pRoot ? m_pRoot->FindChild(skin::kYes) : nullptr;
    m_pNo = m_pRoot ? m_pRoot->FindChild(skin::kNo) : nullptr;
    // Without these three nodes the dialog is neither filled nor placed and gets no timer, so no
    // countdown answers it.
    if (!m_pRoot || !m_pYes || !m_pNo) {
        return TRUE;
    }
    // Saved before the first ShowCountdown, which overwrites the caption; building on the shown
    // text would pile up suffixes such as (3)(2).
    m_strYesText = m_pYes->GetText() ? m_pYes->GetText() : L"";
    ShowCountdown(kCountdownSeconds);
    m_pToMemory = FindNode(skin::kToMemory);
    m_pToSdCard = FindNode(skin::kToSdCard);
    if (IPlugin* close = FindNode(skin::kClose)) {
        close->SetDisabled(1);
    }
    if (m_nMode == kModeUploadRedirected) {
        FillUploadRedirected();
    } else {
        FillInstallPlace();
    }
    PlaceOver(m_pRoot, ReferenceRect(nullptr));
    AttachShadow();
    SetCapture();
    SetFocus();
    Plugin_Redraw(m_pRoot, 1);
    SetTimer(kCountdownTimer, 1000);
    return TRUE;
}

void CInstallTipWnd::FillInstallPlace() {
    bool sdCardMounted = false;
    // A failed query counts as no card, which leaves the SD card radio disabled below.
    if (!IsSdCardMounted(sdCardMounted)) {
        sdCardMounted = false;
    }
    if (m_pToSdCard) {
        m_pToSdCard->SetDisabled(sdCardMounted ? 0 : 1);
    }
    if (m_pToMemory) {
        m_pToMemory->SetCheck(1);
    }
}

// The value picks the wording: 2 means the phone was full, so the texts offer the SD card; any
// other value, the default 0 included, gives the texts for the opposite case.
void CInstallTipWnd::FillUploadRedirected() {
    if (IPlugin* content = FindNode(skin::kContent)) {
        Plugin_SetVisible(content, 1);
        content->SetText(m_nValue == kPhoneFullUsedSdCard ? L"重新上传至SD卡？"
                                                          : L"重新上传至手机存储？");
    }
    Plugin_SetVisible(m_pToMemory, 0);
    Plugin_SetVisible(m_pToSdCard, 0);
    m_pRoot->SetText(LoadResString(kTitleText).c_str());
    if (IPlugin* tips = FindNode(skin::kTips)) {
        tips->SetText(m_nValue == kPhoneFullUsedSdCard ? L"很抱歉，手机存储空间不足！"
                                                       : L"很抱歉，SD卡空间不足！");
    }
}

void CInstallTipWnd::ShowCountdown(int seconds) {
    m_pYes->SetText(WithSeconds(m_strYesText, seconds).c_str());
    Plugin_Redraw(m_pYes, 1);
}

void CInstallTipWnd::OnTimer(UINT_PTR id) {
    if (id != kCountdownTimer || !m_pYes) {
        return;
    }
    // Ticks one to three change the caption from 3 to 2, 1 and 0, and the third one answers yes.
    ++m_nTicks;
    ShowCountdown(kCountdownSeconds - m_nTicks);
    if (m_nTicks >= kCountdownSeconds) {
        KillTimer(kCountdownTimer);
        Answer(IDYES);
    }
}

LRESULT CInstallTipWnd::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CInstallTipWnd>(*this, kEvents, node, args);
}

LRESULT CInstallTipWnd::OnYes(IPlugin*, int, int) {
    Answer(IDYES);
    return 0;
}

LRESULT CInstallTipWnd::OnNo(IPlugin*, int, int) {
    Answer(IDNO);
    return 0;
}

void CInstallTipWnd::Answer(int result) {
    // Stopped first, so that no further tick is due once a button has answered.
    KillTimer(kCountdownTimer);
    if (m_nMode == kModeUploadRedirected) {
        // Declining keeps the preferred storage as it was; only yes moves it to the storage
        // that took the file.
        if (result == IDYES) {
            QLM_SetFileUploadPlaceOption(m_nValue == kPhoneFullUsedSdCard ? 1 : 0);
        }
    } else {
        QLM_SetIsPopupInstallPlaceWnd(0);
        // Yes and no both store the radio choice: 0 when the memory radio is ticked, otherwise 1.
        // FillInstallPlace ticks that radio, so an untouched dialog stores 0 when its countdown
        // ends.
        QLM_SetAppInstallPlaceOption(m_pToMemory && m_pToMemory->GetCheck() ? 0 : 1);
    }
    EndDialog(result);
}

}  // namespace vexa::task
