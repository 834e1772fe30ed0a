// The parts of the connected home page that the program does not offer yet: the firmware
// area, the phone screen and the store's recommendations. Each is a child window in its node
// of the page that says what it will show. They carry the operations and flags the home page
// uses, so that the page's logic stays whole; those do nothing beyond what is noted.
#pragma once

#include <string>

#include "app/ui/skinned_window.h"

namespace vexa::shell::home_part_skin {
inline constexpr wchar_t kLayout[] = L"home_part_placeholder";
inline constexpr wchar_t kText[] = L"home_part_text";
}  // namespace vexa::shell::home_part_skin

// A window of the layout "home_part_placeholder" that shows one text.
class CHomePartPlaceholder : public CSkinWnd {
  public:
    explicit CHomePartPlaceholder(std::wstring text) : text_(std::move(text)) {}

    const std::wstring& Text() const { return text_; }

  protected:
    int OnCreate() override;
    void SetText(std::wstring text);

  private:
    std::wstring text_;
    IPlugin* textNode_ = nullptr;
};

// The firmware area: the phone's name and firmware version, and later the firmware check
// and update.
class CMobileVersionHwnobj : public CHomePartPlaceholder {
  public:
    // wParam: a std::wstring* with the path of a web offer file (freed by the window layer).
    static constexpr UINT kWebOfferMessage = WM_USER + 4;

    CMobileVersionHwnobj();

    // The host's window and its proceed query, screen pause and backup messages.
    void SetHost(HWND host, UINT queryMessage, UINT pauseMessage, UINT backupMessage);
    // Where a phone chosen in the widget is asked to be connected.
    void SetSwitchTarget(HWND target, UINT message);
    // Shows the connected phone's display name and firmware version; called once per
    // connection inside the caller's device operation. `serial` is empty over Wi-Fi.
    void ShowDevice(const std::wstring& serial);

    // Set when the user picked another phone in the widget; the home page reads and clears
    // it while the connection changes. Never set yet.
    int m_bConnectRequest = 0;
    // A web offer or a flash is being handled; the user is flashing a local file.
    bool m_bJobBusy = false;
    bool m_bLocalFlash = false;
    // The host and its messages (a message goes out only when it is not 0).
    HWND m_hHost = nullptr;
    UINT m_nQueryMessage = 0;
    UINT m_nPauseMessage = 0;
    UINT m_nBackupMessage = 0;
    HWND m_hSwitchTarget = nullptr;
    UINT m_nSwitchMessage = 0;

  protected:
    const MessageMap* GetMessageMap() const override;

  private:
    LRESULT OnWebOffer(WPARAM wParam, LPARAM lParam);
};

// The store's recommendations for the connected phone.
class CRecommAppView : public CHomePartPlaceholder {
  public:
    CRecommAppView();

    // Shows the view (it is made hidden); the store's page comes later.
    void ShowRecommendations();
};
