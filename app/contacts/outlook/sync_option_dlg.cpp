/*
 * Two modal skinned dialogs let the user pick what a synchronisation does. The option dialog holds
 * the working copy of four values; LoadSettings fills it, replacing what is out of range, before
 * any radio is shown. The detail dialog works on copies of three of them, and the option dialog
 * takes these back only on IDOK. Node events go through each class's kEvents table to a handler,
 * and the radio handlers change a member and then redraw the radios from it. RunSyncOptionDialog
 * turns the members into the caller's result once the dialog has ended.
 */
#include "app/contacts/outlook/sync_option_dlg.h"

#include "app/contacts/outlook/sync_contact.h"
#include "outside/tallyo/tallyo.h"
#include "platform/ui/window_animation.h"
#include "settings/QLM.h"

namespace skin = vexa::app::sync_option_skin;

namespace {

// Template 130: the generic empty dialog.
constexpr UINT kEmptyDialogTemplate = 130;

// Both bounds are allowed. A value outside them gives the fallback, not the nearer bound: for a
// mode, InRange(-1, 0, 2, 2) is 2, not 0.
int InRange(int value, int low, int high, int fallback) {
    return value < low || value > high ? fallback : value;
}

// How long the dialogs take to fade out when they end.
constexpr DWORD kFadeOutMs = 500;

// Has to run while the window still exists, so callers fade first and end the dialog after.
void FadeOut(CWnd& dialog) {
    AnimateWindow(dialog.GetSafeHwnd(), kFadeOutMs, AW_BLEND | AW_HIDE);
}

// The chosen radio is also disabled, so a click can move the choice but not repeat it. A null node
// is skipped.
void Choose(IPlugin* radio, bool chosen) {
    if (radio != nullptr) {
        radio->SetCheck(chosen ? 1 : 0);
        radio->SetDisabled(chosen ? 1 : 0);
    }
}

}  // namespace

// The row of nulls ends the table, so new rows go above it.
const PluginEventEntry<CDetailSyncSetting> CDetailSyncSetting::kEvents[] = {
    {skin::kCancel, PLUGIN_EVENT_CLICK, &CDetailSyncSetting::EndCancelNode},
    {skin::kClose, PLUGIN_EVENT_CLICK, &CDetailSyncSetting::EndCancelNode},
    {skin::kOk, PLUGIN_EVENT_CLICK, &CDetailSyncSetting::OnOk},
    {skin::kBoth, PLUGIN_EVENT_RADIO, &CDetailSyncSetting::OnBoth},
    {skin::kToPhone, PLUGIN_EVENT_RADIO, &CDetailSyncSetting::OnToPhone},
    {skin::kToSoft, PLUGIN_EVENT_RADIO, &CDetailSyncSetting::OnToSoft},
    {nullptr, 0, nullptr},
};

// The three values are copies; of them this dialog changes only m_nSyncMode.
CDetailSyncSetting::CDetailSyncSetting(int phoneSyncPath, int syncBase, int syncMode, CWnd* parent)
    : CSkinDialog(kEmptyDialogTemplate, parent),
      m_nPhoneSyncPath(phoneSyncPath),
      m_nSyncBase(syncBase),
      m_nSyncMode(syncMode) {}

BOOL CDetailSyncSetting::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    m_pRoot = BindLayout(skin::kDetailLayout);
    if (!m_pRoot) {
        return FALSE;
    }
    m_pBoth = FindNode(skin::kBoth);
    m_pToPhone = FindNode(skin::kToPhone);
    m_pToSoft = FindNode(skin::kToSoft);
    // Needs the nodes found above: Choose skips null ones, so an earlier call would mark nothing.
    ShowMode();
    PlaceOver(m_pRoot, ReferenceRect(nullptr));
    AttachShadow();
    return TRUE;
}

void CDetailSyncSetting::ShowMode() {
    // 0 is to the phone, 1 to the PC, 2 both ways. Only the display falls back to 2; m_nSyncMode
    // keeps its value.
    const int mode = InRange(m_nSyncMode, 0, 2, 2);
    Choose(m_pToPhone, mode == 0);
    Choose(m_pToSoft, mode == 1);
    Choose(m_pBoth, mode == 2);
    if (m_pRoot) {
        Plugin_Redraw(m_pRoot, 0);
    }
}

LRESULT CDetailSyncSetting::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CDetailSyncSetting>(*this, kEvents, node, args);
}

LRESULT CDetailSyncSetting::OnBoth(IPlugin*, int, int) {
    tlyo_record(187);
    m_nSyncMode = 2;
    ShowMode();
    return 0;
}

LRESULT CDetailSyncSetting::OnToPhone(IPlugin*, int, int) {
    tlyo_record(188);
    m_nSyncMode = 0;
    ShowMode();
    return 0;
}

LRESULT CDetailSyncSetting::OnToSoft(IPlugin*, int, int) {
    tlyo_record(189);
    m_nSyncMode = 1;
    ShowMode();
    return 0;
}

// Saves nothing itself: IDOK tells OnSettingMore to copy the values back.
LRESULT CDetailSyncSetting::OnOk(IPlugin*, int, int) {
    FadeOut(*this);
    EndDialog(IDOK);
    return 0;
}

void CDetailSyncSetting::OnCancel() {
    FadeOut(*this);
    CSkinDialog::OnCancel();
}

const PluginEventEntry<CSyncOptionDlg> CSyncOptionDlg::kEvents[] = {
    {skin::kCancel, PLUGIN_EVENT_CLICK, &CSyncOptionDlg::EndCancelNode},
    {skin::kClose, PLUGIN_EVENT_CLICK, &CSyncOptionDlg::EndCancelNode},
    {skin::kSettingMore, PLUGIN_EVENT_CLICK, &CSyncOptionDlg::OnSettingMore},
    {skin::kSync, PLUGIN_EVENT_CLICK, &CSyncOptionDlg::OnSync},
    {skin::kOutlook, PLUGIN_EVENT_RADIO, &CSyncOptionDlg::OnOutlook},
    {skin::kOutlookExpress, PLUGIN_EVENT_RADIO, &CSyncOptionDlg::OnOutlookExpress},
    {nullptr, 0, nullptr},
};

CSyncOptionDlg::CSyncOptionDlg(int outlookSupported, CWnd* parent)
    : CSkinDialog(kEmptyDialogTemplate, parent), m_bOutlookSupported(outlookSupported) {}

void CSyncOptionDlg::LoadSettings() {
    // These start values stand if a getter leaves its argument alone.
    int app = 1, path = 0, base = 0, mode = 2;
    QLM_GetSyncApp(&app);
    QLM_GetPhoneSyncPath(&path);
    QLM_GetSyncBase(&base);
    QLM_GetSyncMode(&mode);
    m_nSyncApp = InRange(app, 0, 1, 1);
    m_nPhoneSyncPath = InRange(path, 0, 2, 0);
    m_nSyncBase = InRange(base, 0, 1, 0);
    m_nSyncMode = InRange(mode, 0, 2, 2);
    // A stored choice of Outlook (0) gives way to 1 where Outlook is not supported.
    if (m_nSyncApp == 0 && !m_bOutlookSupported) {
        m_nSyncApp = 1;
    }
    // 1 passes the range check above but is turned into 0, so only 0 and 2 remain.
    if (m_nPhoneSyncPath == 1) {
        m_nPhoneSyncPath = 0;
    }
}

BOOL CSyncOptionDlg::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    // Comes before ShowApp, which draws the radios from m_nSyncApp.
    LoadSettings();
    m_pRoot = BindLayout(skin::kOptionLayout);
    if (!m_pRoot) {
        return FALSE;
    }
    m_pOutlook = FindNode(skin::kOutlook);
    m_pOutlookExpress = FindNode(skin::kOutlookExpress);
    if (m_pOutlookExpress && kSyncOsMajorVersion > 5) {
        m_pOutlookExpress->SetText(L"Windows Mail");
    }
    ShowApp();
    PlaceOver(m_pRoot, ReferenceRect(nullptr));
    AttachShadow();
    return TRUE;
}

void CSyncOptionDlg::ShowApp() {
    Choose(m_pOutlook, m_nSyncApp == 0);
    Choose(m_pOutlookExpress, m_nSyncApp == 1);
    // Has to follow Choose, which enables the Outlook radio whenever it is not the chosen one.
    if (m_pOutlook && !m_bOutlookSupported) {
        m_pOutlook->SetDisabled(1);
    }
    if (m_pRoot) {
        Plugin_Redraw(m_pRoot, 0);
    }
}

void CSyncOptionDlg::OnCancel() {
    FadeOut(*this);
    CSkinDialog::OnCancel();
}

LRESULT CSyncOptionDlg::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CSyncOptionDlg>(*this, kEvents, node, args);
}

LRESULT CSyncOptionDlg::OnSettingMore(IPlugin*, int, int) {
    tlyo_record(193);
    CDetailSyncSetting detail(m_nPhoneSyncPath, m_nSyncBase, m_nSyncMode, this);
    if (detail.DoModal() == IDOK) {
        m_nPhoneSyncPath = detail.m_nPhoneSyncPath;
        m_nSyncBase = detail.m_nSyncBase;
        m_nSyncMode = detail.m_nSyncMode;
    }
    return 0;
}

LRESULT CSyncOptionDlg::OnSync(IPlugin*, int, int) {
    tlyo_record(192);
    // RunSyncOptionDialog asks for this flag as well as for IDOK.
    m_bConfirmed = 1;
    QLM_SetSyncApp(m_nSyncApp);
    QLM_SetPhoneSyncPath(m_nPhoneSyncPath);
    QLM_SetSyncBase(m_nSyncBase);
    QLM_SetSyncMode(m_nSyncMode);
    EndDialog(IDOK);
    return 0;
}

LRESULT CSyncOptionDlg::OnOutlook(IPlugin*, int, int) {
    tlyo_record(190);
    if (!m_bOutlookSupported) {
        ShowApp();  // a disabled radio cannot be chosen
        return 0;
    }
    m_nSyncApp = 0;
    ShowApp();
    return 0;
}

LRESULT CSyncOptionDlg::OnOutlookExpress(IPlugin*, int, int) {
    tlyo_record(191);
    m_nSyncApp = 1;
    ShowApp();
    return 0;
}

// The values are filled in after a cancel too, so a caller has to look at confirmed first. DoModal
// stands left of the && so that the flag is read after the dialog has ended.
SyncOptions RunSyncOptionDialog(int outlookSupported) {
    CSyncOptionDlg dlg(outlookSupported);
    SyncOptions options;
    options.confirmed = dlg.DoModal() == IDOK && dlg.m_bConfirmed != 0;
    options.syncApp = dlg.m_nSyncApp;
    options.syncBase = dlg.m_nSyncBase;
    options.syncMode = dlg.m_nSyncMode;
    return options;
}
