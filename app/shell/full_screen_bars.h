// The two tool bars of the full-screen view: the top bar with its close button and the
// bottom bar with the live, refresh, turn, size and screenshot buttons. Each sends its
// buttons' messages to the view's dialog; the view shows and hides both together.
#pragma once

#include <array>

#include "app/ui/remind_popup.h"
#include "app/ui/skinned_window.h"

namespace vexa::shell::full_screen_skin {
inline constexpr wchar_t kLayout[] = L"wnd_full_screen_demonstrate";
inline constexpr wchar_t kImagePlayer[] = L"image_player";
inline constexpr wchar_t kTopBarHost[] = L"top_tool_bar";
inline constexpr wchar_t kBottomBarHost[] = L"bottom_tool_bar";
inline constexpr wchar_t kTopBarLayout[] = L"top_bar_of_fullscreen_demonstrate";
inline constexpr wchar_t kBottomBarLayout[] = L"bottom_bar_of_fullscreen_demonstrate";
inline constexpr wchar_t kClose[] = L"button_close";
inline constexpr wchar_t kAutoplay[] = L"button_autoplay";
inline constexpr wchar_t kStopAutoplay[] = L"button_stop_autoplay";
inline constexpr wchar_t kFullWindow[] = L"button_view_full_window";
inline constexpr wchar_t kOriginalScale[] = L"button_view_original_scale";
inline constexpr wchar_t kFullWindowSelected[] = L"button_view_full_window_selected";
inline constexpr wchar_t kOriginalScaleSelected[] = L"button_view_original_scale_selected";
inline constexpr wchar_t kRotateLeft[] = L"button_rotate_left";
inline constexpr wchar_t kRotateRight[] = L"button_rotate_right";
inline constexpr wchar_t kSave[] = L"button_save_screenshot_as_file";
inline constexpr wchar_t kCopy[] = L"button_copy_screenshot_to_clipboard";
inline constexpr wchar_t kRefresh[] = L"button_refresh";
inline constexpr wchar_t kPhoneOutline[] = L"button_screenshot_with_phone_outline";
}  // namespace vexa::shell::full_screen_skin

class CTopBarOfFullscreenDemo : public CSkinWnd {
  public:
    static constexpr UINT kToolTipId = 101;

    CTopBarOfFullscreenDemo() = default;
    ~CTopBarOfFullscreenDemo() override;

    // Where the close button's message goes.
    void SetTarget(HWND dialog, UINT closeMessage);
    IPlugin* Node(const wchar_t* name) const;
    CVexaRemindTextPopupWnd& ToolTip() { return m_toolTip; }

  protected:
    int OnCreate() override;
    void OnDestroy() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;
    const MessageMap* GetMessageMap() const override;

  private:
    static const PluginEventEntry<CTopBarOfFullscreenDemo> kEvents[];
    LRESULT OnCloseNode(IPlugin*, int, int);
    LRESULT OnMouseMove(WPARAM wParam, LPARAM lParam);
    void ShowToolTip(POINT at);

    IPlugin* m_pRoot = nullptr;
    IPlugin* m_pClose = nullptr;
    HWND m_hTarget = nullptr;
    UINT m_nCloseMessage = 0;
    CVexaRemindTextPopupWnd m_toolTip;
};

class CBottomBarOfFullscreenDemo : public CSkinWnd {
  public:
    static constexpr UINT kToolTipId = 101;
    // The messages in the order the bar keeps them (the dialog numbers them from 1030).
    enum Message {
        kRotateRight,
        kRotateLeft,
        kAutoplay,
        kStopAutoplay,
        kRefresh,
        kSave,
        kCopy,
        kPhoneOutline,
        kFullWindow,
        kOriginalScale,
        kMessageCount
    };

    explicit CBottomBarOfFullscreenDemo(int modelShell);
    ~CBottomBarOfFullscreenDemo() override;

    // The dialog and its ten messages, first .. first + 9 in the order above.
    void SetTarget(HWND dialog, UINT firstMessage);
    // Sets the disabled state of the buttons (the phone outline keeps its own).
    void EnableButtons(bool enable);
    IPlugin* Node(const wchar_t* name) const;
    CVexaRemindTextPopupWnd& ToolTip() { return m_toolTip; }

  protected:
    int OnCreate() override;
    void OnDestroy() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;
    const MessageMap* GetMessageMap() const override;

  private:
    static const PluginEventEntry<CBottomBarOfFullscreenDemo> kEvents[];
    LRESULT OnMouseMove(WPARAM wParam, LPARAM lParam);

    LRESULT OnRotateLeft(IPlugin*, int, int);
    LRESULT OnRotateRight(IPlugin*, int, int);
    LRESULT OnAutoplay(IPlugin*, int, int);
    LRESULT OnStopAutoplay(IPlugin*, int, int);
    LRESULT OnRefresh(IPlugin*, int, int);
    LRESULT OnSave(IPlugin*, int, int);
    LRESULT OnCopy(IPlugin*, int, int);
    LRESULT OnPhoneOutline(IPlugin*, int value, int);
    LRESULT OnFullWindow(IPlugin*, int, int);
    LRESULT OnOriginalScale(IPlugin*, int, int);

    // Sends the message to the dialog when it is set and the dialog exists; 0 otherwise.
    LRESULT Tell(Message message, WPARAM wParam = 0);
    void ShowFillMode(bool fill);
    void ShowToolTip(POINT at);

    int m_nModelShell;
    IPlugin* m_pRoot = nullptr;
    HWND m_hTarget = nullptr;
    std::array<UINT, kMessageCount> m_messages{};
    CVexaRemindTextPopupWnd m_toolTip;
};
