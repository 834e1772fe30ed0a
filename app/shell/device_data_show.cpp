/*
 * Puts the phone's message, contact and app totals on three buttons and turns a click on one of
 * them into a tab choice posted to another window. OnCreate looks the buttons up in the layout,
 * Refresh reads the totals through bridge, session and summary and passes them on to
 * UpdateButtonTexts, and the three click handlers meet in SelectTab. SetTabTarget has to run
 * before the first click, because SelectTab posts to whatever target is stored.
 */
#include "app/shell/device_data_show.h"

#include <array>
#include <cstdio>
#include <iterator>
#include <span>

#include "app/ui/string_table.h"
#include "common/korlib.h"
#include "common/session.h"
#include "common/summary_system.h"
#include "outside/jotter/jotter.h"
#include "outside/tallyo/tallyo.h"

namespace {

constexpr const wchar_t* kLayout = L"Mobile_Data_Window";
constexpr const wchar_t* kSmsButton = L"To_sms_tab_btn";
constexpr const wchar_t* kContactButton = L"To_contact_tab_btn";
constexpr const wchar_t* kAppButton = L"To_app_tab_btn";

constexpr UINT kSmsTextId = 334;      // "信息      %d条"
constexpr UINT kContactTextId = 335;  // "通讯录    %d位"
constexpr UINT kAppTextId = 336;      // "游戏·应用 %d个"

// The tab indexes of the frame's tab-select message.
constexpr WPARAM kMessagesTab = 1;
constexpr WPARAM kContactsTab = 2;
constexpr WPARAM kAppsTab = 3;

// Usage events of the three buttons.
constexpr int kSmsUsageEvent = 80;
constexpr int kContactUsageEvent = 78;
constexpr int kAppUsageEvent = 77;

// The string resource itself is the swprintf format, so each text needs exactly one %d for the
// int. A result that does not fit the 96 wide characters makes swprintf return a negative value,
// and the button then keeps its old text.
void SetCountText(IPlugin* button, UINT textId, int count) {
    if (!button) {
        return;
    }
    wchar_t text[96];
    if (std::swprintf(text, std::size(text), LoadResString(textId).c_str(), count) >= 0) {
        button->SetText(text);
    }
}

}  // namespace

// The window goes while this object is still whole, so messages sent during its destruction still
// find the members and overrides of this class.
CDeviceDataShow::~CDeviceDataShow() {
    if (GetSafeHwnd()) {
        DestroyWindow();
    }
}

void CDeviceDataShow::SetTabTarget(HWND target, UINT message) {
    m_hTabTarget = target;
    m_nTabMessage = message;
}

int CDeviceDataShow::OnCreate() {
    // Without its layout the widget stays an empty window; every step that needs a node
    // skips it.
    m_pRoot = BindLayout(kLayout);
    if (m_pRoot) {
        m_pSmsButton = m_pRoot->FindChild(kSmsButton);
        m_pContactButton = m_pRoot->FindChild(kContactButton);
        m_pAppButton = m_pRoot->FindChild(kAppButton);
    }
    return 0;
}

// Any missing link in the chain from bridge to summary ends the refresh early: the stored totals,
// the button texts and the visibility stay as they were.
void CDeviceDataShow::Refresh() {
    vexa::IConnectionManager* bridge = korGetBridge();
    vexa::TSession* session = bridge ? bridge->GetSession() : nullptr;
    vexa::TSummarySystem* summary = session ? session->GetSummarySystem() : nullptr;
    if (!summary) {
        LOG_Error("[CDeviceDataShow] no phone summary to read.%s:%d", __FILE__, __LINE__);
        return;
    }
    // A failed read is logged but does not end the refresh; whatever totals the summary then
    // returns are shown.
    if (!summary->Refresh()) {
        LOG_Error("[CDeviceDataShow] the phone did not report its totals.%s:%d", __FILE__,
                  __LINE__);
    }
    m_nContactTotal = summary->GetContactTotal();
    m_nShortMsgTotal = summary->GetShortMsgTotal();
    m_nAppTotal = summary->GetAppTotal();
    UpdateButtonTexts();
    // Made hidden, the widget shows itself once it has totals to show.
    ShowWindow(SW_SHOW);
}

// With 25 apps reported the button shows 24; totals of 1 and 0 both show 0. The redraw comes once,
// after all three texts are set.
void CDeviceDataShow::UpdateButtonTexts() {
    SetCountText(m_pSmsButton, kSmsTextId, m_nShortMsgTotal);
    SetCountText(m_pContactButton, kContactTextId, m_nContactTotal);
    // The phone counts its own companion app among the apps; an empty list still shows 0.
    SetCountText(m_pAppButton, kAppTextId, m_nAppTotal > 0 ? m_nAppTotal - 1 : 0);
    if (m_pRoot) {
        Plugin_Redraw(m_pRoot, 0);
    }
}

LRESULT CDeviceDataShow::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    // Pairs a node name and an event with its handler. A further button needs an entry here and a
    // larger array size.
    static constexpr std::array<PluginEventEntry<CDeviceDataShow>, 3> kEvents{{
        {kSmsButton, PLUGIN_EVENT_CLICK, &CDeviceDataShow::OnSmsTab},
        {kContactButton, PLUGIN_EVENT_CLICK, &CDeviceDataShow::OnContactTab},
        {kAppButton, PLUGIN_EVENT_CLICK, &CDeviceDataShow::OnAppTab},
    }};
    return DispatchPluginEvent<CDeviceDataShow>(*this, kEvents, node, args);
}

LRESULT CDeviceDataShow::OnSmsTab(IPlugin*, int, int) {
    SelectTab(kSmsUsageEvent, kMessagesTab);
    return 0;
}

LRESULT CDeviceDataShow::OnContactTab(IPlugin*, int, int) {
    SelectTab(kContactUsageEvent, kContactsTab);
    return 0;
}

LRESULT CDeviceDataShow::OnAppTab(IPlugin*, int, int) {
    SelectTab(kAppUsageEvent, kAppsTab);
    return 0;
}

// The message is queued, so the click handler returns without waiting for the tab switch; wParam
// carries the tab index.
void CDeviceDataShow::SelectTab(int usageEvent, WPARAM tab) {
    tlyo_record(usageEvent);
    ::PostMessage(m_hTabTarget, m_nTabMessage, tab, 0);
}
