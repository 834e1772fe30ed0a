// CThemePage: the themes tab. A small tree on the left ("主题下载" / "全部主题" and, while a
// phone is connected, "主题管理" / "已安装主题(n)") chooses between the online theme page and
// the phone themes pane. The page makes the theme model and hears its reports.
#pragma once

#include <map>
#include <memory>

#include "app/themes/theme_types.h"
#include "app/themes/ui/mobile_themes_wnd.h"
#include "app/themes/ui/network_theme_wnd.h"
#include "app/ui/skinned_window.h"
#include "app/ui/tab_page_wnd.h"

namespace vexa::themes::page_skin {
inline constexpr wchar_t kLayout[] = L"theme_page";
inline constexpr wchar_t kTree[] = L"theme_listboxex";
inline constexpr wchar_t kRootTemplate[] = L"theme_tree_root_node";
inline constexpr wchar_t kLeafTemplate[] = L"theme_tree_leaf_node";
inline constexpr wchar_t kNetworkHost[] = L"theme_of_network_view";
inline constexpr wchar_t kMobileHost[] = L"theme_of_mobile_view";
}  // namespace vexa::themes::page_skin

class CThemePage : public CTabPageWnd, public vexa::themes::IThemeObserver {
  public:
    static constexpr UINT kLoadingCount = WM_USER + 160;  // 1184
    static constexpr UINT kCountChanged = WM_USER + 161;  // 1185
    static constexpr UINT kSearchDone = WM_USER + 162;    // 1186
    enum Node { kDownloadRoot = 1, kAllThemes, kManagementRoot, kInstalledThemes };

    CThemePage();
    ~CThemePage() override;

    void OnShow() override;
    void OnHide() override {}
    void OnConnected() override;
    void OnDisconnected() override;
    void OnDataLoaded(int) override {}

    void OnThemesLoading(vexa::themes::ThemeModel*) override;
    void OnThemeAdded(vexa::themes::ThemeModel*, const vexa::themes::ThemeEntry&) override;
    void OnThemeRemoved(vexa::themes::ThemeModel*, int) override;
    void OnThemeSearchDone(vexa::themes::ThemeModel*) override;

    // A click on a tree node, as the tree's item click reports it.
    void ClickNode(Node node);
    IPlugin* TreeNode(Node node) const;
    Node CurrentLeaf() const { return current_; }
    CMobileThemesWnd* MobilePane() const { return mobile_.get(); }
    CNetworkThemeWnd* NetworkPage() const { return network_.get(); }

  protected:
    int OnCreate() override;
    const MessageMap* GetMessageMap() const override;

  private:
    static const PluginEventEntry<CThemePage> kEvents[];

    LRESULT OnPluginEventMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnTreeItemClick(IPlugin* node, int, int);
    LRESULT OnCountMessage(WPARAM, LPARAM);
    LRESULT OnCountChangedMessage(WPARAM, LPARAM);
    LRESULT OnSearchDoneMessage(WPARAM, LPARAM);

    IPlugin* AddNode(IPlugin* templateNode, Node node, UINT labelId);
    void SetMark(Node node);
    void ShowManagement(bool shown);
    void MakeNetworkPage();
    void MakeMobilePane();
    void ShowMobilePane(bool shown);
    void UpdateInstalledCount();

    IPlugin* root_ = nullptr;
    IPlugin* tree_ = nullptr;
    std::map<IPlugin*, Node> nodes_;
    int cloneCount_ = 0;
    Node current_ = kAllThemes;
    std::unique_ptr<CMobileThemesWnd> mobile_;
    std::unique_ptr<CNetworkThemeWnd> network_;
};
