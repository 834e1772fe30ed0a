// The connect window of the home page while no phone is connected: one row per attached
// phone with its display name (a click asks to connect it over USB), an edit box for the
// code that the phone's app shows with a button that asks to connect over Wi-Fi, and a link
// to the connection help. The requests go to the notify target as its notify message, with
// wParam = a const wchar_t* to the serial or the code (owned by this window, valid while the
// object lives) and lParam 0 (USB) or 1 (Wi-Fi).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/ui/skinned_window.h"
#include "platform/ui/edit.h"

namespace vexa::shell::connect_skin {
inline constexpr wchar_t kLayout[] = L"connect_wnd";
inline constexpr wchar_t kList[] = L"usb_device_list";
inline constexpr wchar_t kListLayout[] = L"usb_device_layout";
inline constexpr wchar_t kRowTemplate[] = L"usb_device_list_item_template";
inline constexpr wchar_t kEditHost[] = L"edit_name";
inline constexpr wchar_t kWifiButton[] = L"wifi_connect_btn";
inline constexpr wchar_t kHelp[] = L"cannot_connect";
}  // namespace vexa::shell::connect_skin

namespace vexa::shell {

// The connection help beside the program: an HTML page that the desktop's default program for
// web pages shows.
inline constexpr char kConnectHelpFile[] = "VEXA Connect Helper.html";

// The height of the list's frame for a number of rows: 40 pixels a row and one for the
// frame, at most three rows' worth.
int DeviceListHeight(int rows);

}  // namespace vexa::shell

class CConnectHwndobj : public CSkinWnd {
  public:
    static constexpr UINT kEditId = 1001;
    // Private messages: lay the list's frame out for the rows shown (sent), and fill the list
    // from the application's device list (posted).
    static constexpr UINT kResizeMessage = WM_USER + 1;
    static constexpr UINT kFillMessage = WM_USER + 2;

    // Where the connect requests go; set by the home page right after creation.
    void SetNotify(CWnd* target, UINT message);
    // The attached phones changed: the list is filled again, or emptied and hidden when no
    // phone is attached.
    void OnDeviceListChanged();

    // The rows shown: (model, serial number) in the order of the device list.
    const std::vector<std::pair<std::wstring, std::wstring>>& Rows() const { return m_rows; }
    CEdit& CodeEdit() { return m_edit; }

  protected:
    int OnCreate() override;
    void OnDestroy() override;
    void OnSize(UINT type, int cx, int cy) override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;
    const MessageMap* GetMessageMap() const override;

  private:
    static const PluginEventEntry<CConnectHwndobj> kEvents[];

    LRESULT OnDeviceRowClick(IPlugin*, int, int);
    LRESULT OnWifiConnect(IPlugin*, int, int);
    LRESULT OnConnectHelp(IPlugin*, int, int);
    LRESULT OnResizeMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnFillMessage(WPARAM wParam, LPARAM lParam);

    void Fill();
    void Clear();
    void ResizeList();
    // Whether the node the user pressed lies in the row (the row itself or a node of it).
    bool WasPressedIn(IPlugin* row) const;
    void PostRequest(const std::wstring& text, LPARAM kind);

    IPlugin* m_pRoot = nullptr;
    IPlugin* m_pList = nullptr;
    IPlugin* m_pListLayout = nullptr;
    CWnd* m_pNotifyTarget = nullptr;
    UINT m_nNotifyMessage = 0;
    int m_nShownRows = 0;
    std::vector<std::pair<std::wstring, std::wstring>> m_rows;
    // The texts whose addresses the requests carry.
    std::wstring m_strSerial;
    std::wstring m_strWifiCode;
    CEdit m_edit;
    bool m_bCreated = false;
};
