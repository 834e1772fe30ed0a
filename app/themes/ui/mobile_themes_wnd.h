// CMobileThemesWnd: the phone themes pane of the themes page: the tool bar (install, uninstall,
// export, refresh, select all, the selection tip, the search box, the loading animation) over
// the local theme view. The model's reports are re-posted to the pane before it touches a node.
#pragma once

#include <memory>
#include <string>

#include "app/themes/theme_types.h"
#include "app/themes/ui/mobile_themes_html.h"
#include "app/ui/animate_wnd.h"
#include "app/ui/search_box.h"
#include "app/ui/skinned_window.h"

namespace vexa::themes::mobile_pane_skin {
// These names are looked up in the skin's layout and must match it exactly; a name that is not
// found makes Node return null, and that part of the pane is skipped.
inline constexpr wchar_t kLayout[] = L"theme_of_mobile_wnd";
inline constexpr wchar_t kInstall[] = L"btn_install_Local_theme";
inline constexpr wchar_t kDelete[] = L"btn_delete_themes";
inline constexpr wchar_t kRefresh[] = L"btn_refresh_themes";
inline constexpr wchar_t kSelectAll[] = L"select_all_pic";
inline constexpr wchar_t kExport[] = L"export_theme_btn";
inline constexpr wchar_t kTip[] = L"tip_stc";
inline constexpr wchar_t kSearchArea[] = L"theme_of_download_search_ctrl";
inline constexpr wchar_t kAnimationArea[] = L"load_theme_animation";
inline constexpr wchar_t kViewHost[] = L"local_themes_view_wnd";
}  // namespace vexa::themes::mobile_pane_skin

class CMobileThemesWnd : public CSkinWnd, public vexa::themes::IThemeObserver {
  public:
    static constexpr UINT kPaneId = 7182;
    static constexpr UINT kSearchId = 7183;
    static constexpr UINT kAnimationId = 7184;
    // Private messages of this pane, counted from WM_USER (1024), so 1024 + 130 = 1154. Each needs
    // its own value, since the message map chooses the handler by it.
    static constexpr UINT kLoading = WM_USER + 130;       // 1154
    static constexpr UINT kLoaded = WM_USER + 131;        // 1155
    // Shared by four reports (added, removed, selection changed, checked), because all of them
    // need only UpdateState.
    static constexpr UINT kStateChanged = WM_USER + 132;  // 1156
    static constexpr UINT kGenreChanged = WM_USER + 133;  // 1157
    // wParam is a pointer to a std::wstring with the search text, or 0 to use the text in the box.
    static constexpr UINT kSearchAsked = WM_USER + 135;   // 1159

    CMobileThemesWnd() = default;
    ~CMobileThemesWnd() override;

    BOOL Create(CWnd* parent);
    CMobileThemesHtml& View() { return view_; }
    CSearchBox& SearchBox() { return search_; }
    // Null until OnCreate has bound the layout.
    IPlugin* Root() const { return root_; }

    // The tip for n selected themes, one of them the phone's current theme or not.
    static std::wstring SelectionTip(int selected, bool withCurrent);

    // The model may call these overrides from any thread, so they must not touch nodes or child
    // windows; they only post one of the messages above.
    void OnGenreChanged(vexa::themes::ThemeModel*) override;
    void OnThemesLoading(vexa::themes::ThemeModel*) override;
    void OnThemesLoaded(vexa::themes::ThemeModel*) override;
    void OnThemeAdded(vexa::themes::ThemeModel*, const vexa::themes::ThemeEntry&) override;
    void OnThemeRemoved(vexa::themes::ThemeModel*, int) override;
    void OnThemeSelectionChanged(vexa::themes::ThemeModel*, bool) override;
    void OnThemeChecked(vexa::themes::ThemeModel*) override;

  protected:
    int OnCreate() override;
    void OnSize(UINT type, int cx, int cy) override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;
    const MessageMap* GetMessageMap() const override;

  private:
    static const PluginEventEntry<CMobileThemesWnd> kEvents[];

    LRESULT OnInstallClick(IPlugin*, int, int);
    LRESULT OnDeleteClick(IPlugin*, int, int);
    LRESULT OnRefreshClick(IPlugin*, int, int);
    LRESULT OnExportClick(IPlugin*, int, int);
    LRESULT OnSelectAllCheck(IPlugin*, int, int);
    LRESULT OnLoadingMessage(WPARAM, LPARAM);
    LRESULT OnLoadedMessage(WPARAM, LPARAM);
    LRESULT OnStateMessage(WPARAM, LPARAM);
    LRESULT OnGenreMessage(WPARAM, LPARAM);
    LRESULT OnSearchMessage(WPARAM, LPARAM);

    // Must run on the user-interface thread, as it changes and redraws skin nodes.
    void UpdateState();
    RECT NodeRect(const wchar_t* name) const;
    IPlugin* Node(const wchar_t* name) const;

    IPlugin* root_ = nullptr;
    CSearchBox search_;
    // Null until the first loading message, and still null after a failed creation, so test it
    // before use.
    std::unique_ptr<CAnimateWnd> animation_;
    // Declared last and therefore destroyed first, before the animation and the search box; the
    // destructor has already destroyed the pane's window by then.
    CMobileThemesHtml view_;
};
