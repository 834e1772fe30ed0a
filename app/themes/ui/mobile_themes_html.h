// CMobileThemesHtml: the phone's installed themes as the skin's local page
// "Theme_Page/local_theme_page/LocalThemes.htm" shows them. The model's reports are re-posted
// to the view, which then calls the page's AddNode, RemoveNode, RemoveAllNodes and select_all
// (arguments JSON-encoded by the web layer). The page's check boxes, uninstall links and
// context menu come back through window.external. Only that page gets the bridge: navigation
// anywhere else is refused. Previews are served from the model's work folder under their
// own host.
#pragma once

#include <string>

#include "app/themes/theme_types.h"
#include "app/ui/html_dialog.h"
#include "platform/web/html_view.h"

class CMobileThemesHtml : public CBaseDHtmlDialog, public vexa::themes::IThemeObserver {
  public:
    static constexpr UINT kLoading = WM_USER + 140;           // 1164
    static constexpr UINT kAdded = WM_USER + 141;             // 1165
    static constexpr UINT kRemoved = WM_USER + 142;           // 1166
    static constexpr UINT kSelectionChanged = WM_USER + 143;  // 1167
    static constexpr UINT kRebuild = WM_USER + 144;           // 1168
    static constexpr UINT kUninstallAsked = WM_USER + 145;    // the page's uninstall link
    static constexpr UINT_PTR kRedrawTimer = 1;
    static constexpr UINT kRedrawDelayMs = 200;
    static constexpr UINT kUninstallCommand = 7188;
    static constexpr UINT kExportCommand = 7189;
    static constexpr wchar_t kPageSubfolder[] = L"Theme_Page/local_theme_page";
    static constexpr wchar_t kPageFile[] = L"LocalThemes.htm";
    static constexpr wchar_t kPreviewHost[] = L"themepreview";

    CMobileThemesHtml();
    ~CMobileThemesHtml() override;

    // Creates the view as a child of parent and loads the page.
    BOOL CreateView(CWnd* parent);
    vexa::web::CHtmlView* Web() const { return web_; }
    std::wstring PageUrl() const { return pageUrl_; }

    // Keys the browser must not act on: Ctrl+N, Ctrl+F, F5, Esc and Enter.
    static bool IsIgnoredKey(WPARAM key, bool ctrl);
    // The page's address of a preview file of the model's work folder; empty for another path.
    static std::wstring PreviewAddress(const std::wstring& previewPath,
                                       const std::wstring& workFolder);

    // The page's calls.
    void OnExternalTrackMenu();
    void OnExternalUnistallTheme(int id);
    void OnExternalCheckboxClick(int state, int id);
    // The context menu's command, as chosen.
    void OnMenuCommand(UINT id);

    void OnGenreChanged(vexa::themes::ThemeModel*) override;
    void OnThemesLoading(vexa::themes::ThemeModel*) override;
    void OnThemeAdded(vexa::themes::ThemeModel*, const vexa::themes::ThemeEntry& theme) override;
    void OnThemeRemoved(vexa::themes::ThemeModel*, int id) override;
    void OnThemeSelectionChanged(vexa::themes::ThemeModel*, bool all) override;
    void OnThemeSearchDone(vexa::themes::ThemeModel*) override;

  protected:
    BOOL OnInitDialog() override;
    const MessageMap* GetMessageMap() const override;
    void OnTimer(UINT_PTR id) override;

  private:
    LRESULT OnLoadingMessage(WPARAM, LPARAM);
    LRESULT OnAddedMessage(WPARAM, LPARAM);
    LRESULT OnRemovedMessage(WPARAM, LPARAM);
    LRESULT OnSelectionMessage(WPARAM, LPARAM);
    LRESULT OnRebuildMessage(WPARAM, LPARAM);
    LRESULT OnUninstallAskedMessage(WPARAM, LPARAM);
    void AddNode(const vexa::themes::ThemeEntry& theme);
    void Call(const wchar_t* function, const std::vector<ScriptValue>& arguments);
    // True while a rebuild draws the list: each of its script calls lets other reports run,
    // which then only ask for another rebuild, so that no theme is drawn twice.
    bool DeferWhileRebuilding();

    vexa::web::CHtmlView* web_;
    std::wstring pageUrl_;
    std::wstring workFolder_;
    bool rebuilding_ = false;
    bool rebuildAgain_ = false;
};
