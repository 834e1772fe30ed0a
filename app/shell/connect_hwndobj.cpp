/*
 * Runs the connect window: it turns the application's device list into cloned list rows and turns
 * clicks into requests posted to another window. Fill rebuilds the rows and m_rows together, then
 * sends the resize message, whose handler ResizeList fits the frame and shows it. A row click goes
 * back from the row's name to its place in m_rows, so the two must stay in step. USB and Wi-Fi
 * requests both leave through PostRequest, which carries a pointer to a member string.
 */
#include "app/shell/connect_hwndobj.h"

#include <algorithm>

#include "app/shell/incompatible_model_tip.h"
#include "app/shell/vexa_mobile_zunaria_app.h"
#include "app/ui/common_util.h"
#include "app/ui/message_box.h"
#include "app/ui/string_table.h"
#include "outside/jotter/jotter.h"
#include "outside/tallyo/tallyo.h"
#include "platform/base/program_folder.h"
#include "platform/base/text_convert.h"
#include "platform/ui/shell_open.h"

namespace skin = vexa::shell::connect_skin;

namespace {

constexpr int kRowHeight = 40;
constexpr int kMaxListHeight = 121;

}  // namespace

namespace vexa::shell {

// No rows give 1, two give 81, three give 121, and four would give 161 but are cut to 121. A
// negative count is taken as zero.
int DeviceListHeight(int rows) {
    return std::min(std::max(rows, 0) * kRowHeight + 1, kMaxListHeight);
}

}  // namespace vexa::shell

const PluginEventEntry<CConnectHwndobj> CConnectHwndobj::kEvents[] = {
    {skin::kList, PLUGIN_EVENT_ITEM_CLICK, &CConnectHwndobj::OnDeviceRowClick},
    {skin::kWifiButton, PLUGIN_EVENT_CLICK, &CConnectHwndobj::OnWifiConnect},
    {skin::kHelp, PLUGIN_EVENT_CLICK, &CConnectHwndobj::OnConnectHelp},
    {nullptr, 0, nullptr},
};

const MessageMap* CConnectHwndobj::GetMessageMap() const {
    static const MessageMap map{CSkinWnd::GetMessageMap(),
                                {
                                    OnMessage(kResizeMessage, &CConnectHwndobj::OnResizeMessage),
                                    OnMessage(kFillMessage, &CConnectHwndobj::OnFillMessage),
                                }};
    return &map;
}

LRESULT CConnectHwndobj::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CConnectHwndobj>(*this, kEvents, node, args);
}

void CConnectHwndobj::SetNotify(CWnd* target, UINT message) {
    m_pNotifyTarget = target;
    m_nNotifyMessage = message;
}

// A layout that cannot be bound ends creation with -1. The list, its frame and the edit host may
// each be absent; the code that uses them checks for null.
int CConnectHwndobj::OnCreate() {
    m_pRoot = BindLayout(skin::kLayout);
    if (!m_pRoot) {
        return -1;
    }
    m_pList = m_pRoot->FindChild(skin::kList);
    m_pListLayout = m_pRoot->FindChild(skin::kListLayout);
    if (m_edit.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, RECT{}, this, kEditId)) {
        if (IPlugin* host = m_pRoot->FindChild(skin::kEditHost)) {
            host->AttachWindow(m_edit.GetSafeHwnd());
        }
        ApplySkinFont(m_edit);
    }
    if (theApp.GetDeviceCount() > 0) {
        // Posted instead of called, so the rows are built from the message loop after creation has
        // finished and m_bCreated is set.
        PostMessage(kFillMessage, 0, 0);
    } else if (m_pListLayout) {
        Plugin_SetVisible(m_pListLayout, 0);
    }
    m_bCreated = true;
    return 0;
}

// Clearing the pointers turns later calls into no-ops: OnDeviceListChanged, Clear, Fill and
// ResizeList return early on null. The flag and the row count do the same for OnSize.
void CConnectHwndobj::OnDestroy() {
    m_bCreated = false;
    m_nShownRows = 0;
    m_rows.clear();
    m_pRoot = m_pList = m_pListLayout = nullptr;
    CSkinWnd::OnDestroy();
}

void CConnectHwndobj::OnSize(UINT type, int cx, int cy) {
    CSkinWnd::OnSize(type, cx, cy);
    if (m_bCreated && m_nShownRows > 0) {
        ResizeList();
    }
}

// With phones attached, Fill does the clearing itself and the frame becomes visible through the
// resize message. Without any, the frame has to be hidden here, since Clear only empties the list.
void CConnectHwndobj::OnDeviceListChanged() {
    if (!m_pRoot) {
        return;
    }
    if (theApp.GetDeviceCount() > 0) {
        Fill();
        return;
    }
    Clear();
    if (m_pListLayout) {
        Plugin_SetVisible(m_pListLayout, 0);
    }
    Plugin_Redraw(m_pRoot, 0);
}

void CConnectHwndobj::Clear() {
    if (!m_pList) {
        return;
    }
    m_pList->DeleteAllItems();
    m_pList->SetSelectedItem(-1);
    // Rows are found by the template's name with their index appended, such as
    // "usb_device_list_item_template0". This needs the old m_nShownRows, which is why the count is
    // set to zero only at the end.
    for (int i = 0; i < m_nShownRows; ++i) {
        const std::wstring name = skin::kRowTemplate + std::to_wstring(i);
        if (IPlugin* row = m_pList->FindChild(name.c_str())) {
            Plugin_Delete(row);
        }
    }
    m_rows.clear();
    m_pList->RelayoutItems();
    Plugin_Redraw(m_pList, 0);
    m_nShownRows = 0;
}

// Starts from an empty list on each call, so a repeated fill does not double the rows. The loop
// ends at the first index for which the application has no device.
void CConnectHwndobj::Fill() {
    Clear();
    IPlugin* rowTemplate = m_pList ? m_pList->FindChild(skin::kRowTemplate) : nullptr;
    if (!rowTemplate) {
        return;
    }
    vexa::DeviceRecord device{};
    for (int i = 0; theApp.GetDeviceAt(i, device); ++i) {
        IPlugin* row = Plugin_Clone(rowTemplate, m_pList, m_pList->GetLastChild(), i);
        if (!row) {
            continue;
        }
        Plugin_SetClonedVisible(row, 1);
        m_rows.emplace_back(device.model, device.serial);
        std::wstring name;
        theApp.GetDeviceDisplayName(device.serial, device.model, name);
        // The display name goes into the row's second child; a row with fewer children stays
        // without text.
        IPlugin* first = row->GetFirstChild();
        if (IPlugin* text = first ? first->GetNextSibling() : nullptr) {
            text->SetText(name.c_str());
        }
    }
    m_nShownRows = static_cast<int>(m_rows.size());
    m_pList->RelayoutItems();
    Plugin_Redraw(m_pList, 0);
    // Sent, not posted, so the frame already has its new height and is visible when Fill returns.
    SendMessage(kResizeMessage, 0, 0);
}

LRESULT CConnectHwndobj::OnFillMessage(WPARAM, LPARAM) {
    Fill();
    return 0;
}

LRESULT CConnectHwndobj::OnResizeMessage(WPARAM, LPARAM) {
    ResizeList();
    return 0;
}

// The new height is set first, because the parent's layout, the frame's own layout and the items
// are then worked out from it in that order. The frame is shown only after that.
void CConnectHwndobj::ResizeList() {
    if (!m_pListLayout || !m_pList) {
        return;
    }
    m_pListLayout->SetHeight(vexa::shell::DeviceListHeight(m_nShownRows));
    if (IPlugin* parent = m_pListLayout->GetParent()) {
        parent->UpdateLayout(0);
    }
    m_pListLayout->UpdateLayout(0);
    m_pList->RelayoutItems();
    Plugin_SetVisible(m_pListLayout, 1);
    Plugin_Redraw(m_pListLayout, 0);
    Plugin_Redraw(m_pRoot, 0);
}

// Walks from the focused node up through its parents until it meets the row or runs out of nodes.
// The list's current item alone does not prove that the click landed on it.
bool CConnectHwndobj::WasPressedIn(IPlugin* row) const {
    for (IPlugin* node = GetFocusPlugin(GetSafeHwnd()); node; node = node->GetParent()) {
        if (node == row) {
            return true;
        }
    }
    return false;
}

LRESULT CConnectHwndobj::OnDeviceRowClick(IPlugin*, int, int) {
    tlyo_record(49);
    IPlugin* row = m_pList ? m_pList->GetCurrentItem() : nullptr;
    if (!row || !WasPressedIn(row)) {
        return 0;
    }
    // The row's name is matched against the template's name, with the number of rows as the limit.
    // A negative index means that the name belongs to no row, and the click is dropped.
    const int index =
        ItemIndexFromName(row->GetName(), skin::kRowTemplate, static_cast<int>(m_rows.size()));
    if (index < 0) {
        return 0;
    }
    // Copies: the tip's modal loop may refill the rows meanwhile.
    const auto [model, serial] = m_rows[static_cast<std::size_t>(index)];
    if (!IsModelAccepted(model, this)) {
        return 0;
    }
    // The serial is kept in a member because the posted message carries only its address and is
    // handled after this method has returned.
    m_strSerial = serial;
    PostRequest(m_strSerial, 0);
    return 0;
}

LRESULT CConnectHwndobj::OnWifiConnect(IPlugin*, int, int) {
    tlyo_record(50);
    // A missing edit window counts as an empty code, which brings up a message and sends no
    // request.
    m_strWifiCode = m_edit.GetSafeHwnd() ? m_edit.GetWindowText() : std::wstring();
    if (m_strWifiCode.empty()) {
        ShowMessageBox(L"", LoadResString(669).c_str(), MB_OK, nullptr, -1);
        return 0;
    }
    PostRequest(m_strWifiCode, 1);
    return 0;
}

// `text` must be a string that outlives the call, so callers pass a member and not a local.
// Without a target, a live target window or a message number the request is silently dropped.
void CConnectHwndobj::PostRequest(const std::wstring& text, LPARAM kind) {
    if (m_pNotifyTarget && m_pNotifyTarget->GetSafeHwnd() && m_nNotifyMessage != 0) {
        m_pNotifyTarget->PostMessage(m_nNotifyMessage, reinterpret_cast<WPARAM>(text.c_str()),
                                     kind);
    }
}

// A missing help file is reported to the user in a message box, while a failure to open an
// existing one is only logged.
LRESULT CConnectHwndobj::OnConnectHelp(IPlugin*, int, int) {
    tlyo_record(48);
    // The help opens in the desktop's viewer for its type, a program of its own whose window
    // this program cannot find; the viewer decides whether a second open raises the first.
    const std::wstring path =
        vexa::text::Utf8ToWide(vexa::platform::ProgramFile(vexa::shell::kConnectHelpFile));
    if (!CCommonUtil::FileExists(path)) {
        ShowMessageBoxById(0, 140, MB_OK);
        return 0;
    }
    if (!ShellOpenFile(path)) {
        LOG_Error("[CConnectHwndobj] The connection help cannot be opened.%s:%d", __FILE__,
                  __LINE__);
    }
    return 0;
}
