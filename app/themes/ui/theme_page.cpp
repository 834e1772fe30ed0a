/*
 * Runs the themes tab: a tree built from skin templates chooses between the online page and the
 * phone pane, and the installed count follows the theme model. OnCreate() builds the tree and both
 * panes, then posts the first reload. A click passes through OnTreeItemClick() to ClickNode(),
 * which swaps the panes and moves the mark. Model reports can come on any thread, so they just
 * post window messages, and the handlers of those messages touch the tree. current_ holds the
 * chosen leaf, and a disconnect sets it back to the online one.
 */
#include "app/themes/ui/theme_page.h"

#include <cstdio>

#include "app/themes/theme_model.h"
#include "app/ui/action_manager.h"
#include "app/ui/action_params.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/phone_session_queries.h"
#include "app/ui/skin_objects.h"
#include "app/ui/string_table.h"
#include "common/connection_manager.h"
#include "common/korlib.h"
#include "common/session.h"
#include "common/theme_system.h"
#include "outside/jotter/jotter.h"
#include "outside/qorvel/qorvel.h"
#include "outside/tallyo/tallyo.h"

namespace skin = vexa::themes::page_skin;
using vexa::themes::ThemeModel;

namespace {

constexpr wchar_t kSourceName[] = L"ThemePage";
constexpr UINT kInstalledLabel = 1153;
// This string is a format that takes the count; the plain label above is used while no phone is
// connected.
constexpr UINT kInstalledCountLabel = 1154;
constexpr UINT kManagementLabel = 1155;
constexpr UINT kDownloadLabel = 1156;
constexpr UINT kAllThemesLabel = 1157;
constexpr int kUsageAllThemes = 289;
constexpr int kUsageInstalled = 291;

// Folds three conditions into one pointer: null means no bridge, no session or a session that is
// not connected.
vexa::TSession* ConnectedSession() {
    vexa::IConnectionManager* bridge = korGetBridge();
    vexa::TSession* session = bridge ? bridge->GetSession() : nullptr;
    return session && session->IsConnected() ? session : nullptr;
}

void PostReload() {
    ActionParams params;
    params.SetInt("theme_reload", 1);
    g_pActionManager.Post("Load_Themes", &params);
}

}  // namespace

const PluginEventEntry<CThemePage> CThemePage::kEvents[] = {
    {skin::kTree, PLUGIN_EVENT_ITEM_CLICK, &CThemePage::OnTreeItemClick},
    {nullptr, 0, nullptr},
};

// GetInstance() makes the model if needed, so it exists before OnCreate() asks for a load.
CThemePage::CThemePage() {
    ThemeModel::GetInstance()->AddObserver(this);
}

// The panes go before the model, and the page stops observing before it releases it. Existing() is
// used so that no new model is made just to leave it.
CThemePage::~CThemePage() {
    mobile_.reset();
    network_.reset();
    if (const auto model = ThemeModel::Existing()) {
        model->RemoveObserver(this);
    }
    ThemeModel::Release();
    if (GetSafeHwnd()) {
        DestroyWindow();
    }
}

const MessageMap* CThemePage::GetMessageMap() const {
    static const MessageMap map{CWnd::GetMessageMap(),
                                {
                                    OnMessage(WM_PLUGIN_EVENT, &CThemePage::OnPluginEventMessage),
                                    OnMessage(kLoadingCount, &CThemePage::OnCountMessage),
                                    OnMessage(kCountChanged, &CThemePage::OnCountChangedMessage),
                                    OnMessage(kSearchDone, &CThemePage::OnSearchDoneMessage),
                                }};
    return &map;
}

// Adds a copy of the template behind the last child, so the order of the calls is the order on
// screen. cloneCount_ gives each copy its own number. The result is null when the tree, the
// template or the copy is missing, so callers must check it.
IPlugin* CThemePage::AddNode(IPlugin* templateNode, Node node, UINT labelId) {
    if (!tree_ || !templateNode) {
        return nullptr;
    }
    IPlugin* clone = Plugin_Clone(templateNode, tree_, tree_->GetLastChild(), cloneCount_++);
    if (!clone) {
        return nullptr;
    }
    nodes_[clone] = node;
    if (IPlugin* label = clone->GetFirstChild()) {
        label->SetText(LoadResString(labelId).c_str());
    }
    Plugin_SetClonedVisible(clone, 1);
    return clone;
}

// The map is keyed by plugin to suit clicks, so this way round is a search over its few entries.
IPlugin* CThemePage::TreeNode(Node node) const {
    for (const auto& [plugin, id] : nodes_) {
        if (id == node) {
            return plugin;
        }
    }
    return nullptr;
}

int CThemePage::OnCreate() {
    if (WindowManager_Attach(vexa::app::AppStyle(), GetSafeHwnd(), skin::kLayout)) {
        root_ = GetPluginByName(GetSafeHwnd(), skin::kLayout);
    }
    // Without the layout nothing below is built: root_ and tree_ stay null, and the later methods
    // test them.
    if (!root_) {
        LOG_Error("[CThemePage] The layout theme_page cannot be attached.%s:%d", __FILE__,
                  __LINE__);
        return 0;
    }
    tree_ = root_->FindChild(skin::kTree);
    IPlugin* rootTemplate = root_->FindChild(skin::kRootTemplate);
    IPlugin* leafTemplate = root_->FindChild(skin::kLeafTemplate);
    if (IPlugin* node = AddNode(rootTemplate, kDownloadRoot, kDownloadLabel)) {
        node->SetDisabled(1);
    }
    AddNode(leafTemplate, kAllThemes, kAllThemesLabel);
    if (IPlugin* node = AddNode(rootTemplate, kManagementRoot, kManagementLabel)) {
        node->SetDisabled(1);
    }
    AddNode(leafTemplate, kInstalledThemes, kInstalledLabel);
    current_ = kAllThemes;
    SetMark(kAllThemes);
    // The management nodes are made in any case and just hidden while no phone is connected.
    ShowManagement(ConnectedSession() != nullptr);
    MakeNetworkPage();
    MakeMobilePane();
    // Runs after both panes are made, so that one is hidden and the other shown from the start.
    ShowMobilePane(false);
    PostReload();
    return 0;
}

// Shows the mark, the sibling after the label, on one leaf and hides it on the other. Node{} is 0
// and the enum starts at 1, so passing it clears both marks.
void CThemePage::SetMark(Node marked) {
    for (const auto& [plugin, id] : nodes_) {
        if (id != kAllThemes && id != kInstalledThemes) {
            continue;
        }
        IPlugin* label = plugin->GetFirstChild();
        if (IPlugin* mark = label ? label->GetNextSibling() : nullptr) {
            Plugin_SetVisible(mark, id == marked ? 1 : 0);
        }
    }
    if (tree_) {
        Plugin_Redraw(tree_, 1);
    }
}

void CThemePage::ShowManagement(bool shown) {
    for (Node node : {kManagementRoot, kInstalledThemes}) {
        if (IPlugin* plugin = TreeNode(node)) {
            Plugin_SetClonedVisible(plugin, shown ? 1 : 0);
        }
    }
    if (tree_) {
        // Hiding or showing a node changes the rows, so the tree rebuilds its items and layout
        // before it is drawn.
        tree_->ResetItemRefs();
        tree_->RelayoutItems();
        Plugin_Redraw(tree_, 1);
    }
}

void CThemePage::MakeNetworkPage() {
    network_ = std::make_unique<CNetworkThemeWnd>();
    if (!network_->CreateView(this)) {
        LOG_Error("[CThemePage] The online theme page cannot be made.%s:%d", __FILE__, __LINE__);
        // Left null after a failure, so a later click on the online leaf can try again.
        network_.reset();
        return;
    }
    if (IPlugin* host = root_ ? root_->FindChild(skin::kNetworkHost) : nullptr) {
        host->AttachWindow(network_->GetSafeHwnd());
    }
}

// Does nothing while a pane exists, so OnConnected() and ClickNode() can both call it freely. A
// failed pane is dropped, and the next call tries again.
void CThemePage::MakeMobilePane() {
    if (mobile_) {
        return;
    }
    mobile_ = std::make_unique<CMobileThemesWnd>();
    if (!mobile_->Create(this)) {
        LOG_Error("[CThemePage] The phone themes pane cannot be made.%s:%d", __FILE__, __LINE__);
        mobile_.reset();
        return;
    }
    if (IPlugin* host = root_ ? root_->FindChild(skin::kMobileHost) : nullptr) {
        host->AttachWindow(mobile_->GetSafeHwnd());
    }
}

// Switches the skin hosts and the windows attached to them together; the two sides are always set
// to opposite states.
void CThemePage::ShowMobilePane(bool shown) {
    if (!root_) {
        return;
    }
    if (IPlugin* host = root_->FindChild(skin::kMobileHost)) {
        Plugin_SetVisible(host, shown ? 1 : 0);
    }
    if (IPlugin* host = root_->FindChild(skin::kNetworkHost)) {
        Plugin_SetVisible(host, shown ? 0 : 1);
    }
    if (mobile_) {
        mobile_->ShowWindow(shown ? SW_SHOW : SW_HIDE);
    }
    if (network_) {
        network_->ShowWindow(shown ? SW_HIDE : SW_SHOW);
    }
    Plugin_Redraw(root_, 1);
}

void CThemePage::OnShow() {
    vexa::TSession* session = ConnectedSession();
    vexa::TThemeSystem* themes = session ? session->GetThemeSystem() : nullptr;
    // A list that is already loaded is kept, so coming back to the tab does not read the phone
    // again.
    if (themes && !themes->IsLoaded()) {
        PostReload();
    }
}

void CThemePage::OnConnected() {
    ShowManagement(true);
    // The online page is made anew because its address carries the phone's model. The view goes
    // back to that page, whatever was chosen before.
    if (network_) {
        network_.reset();
        MakeNetworkPage();
        ShowMobilePane(false);
        current_ = kAllThemes;
        SetMark(kAllThemes);
    }
    MakeMobilePane();
    // A hidden page skips the reload; OnShow() posts it later if the list is still not loaded.
    if (IsWindowVisible()) {
        PostReload();
    }
}

void CThemePage::OnDisconnected() {
    current_ = kAllThemes;
    SetMark(kAllThemes);
    ShowMobilePane(false);
    if (IPlugin* installed = TreeNode(kInstalledThemes)) {
        if (IPlugin* label = installed->GetFirstChild()) {
            label->SetText(LoadResString(kInstalledLabel).c_str());
        }
    }
    ShowManagement(false);
    // Comes last, after the view has left the pane. From here on, late count messages are dropped
    // by OnCountChangedMessage().
    mobile_.reset();
}

void CThemePage::ClickNode(Node node) {
    const auto model = ThemeModel::Existing();
    const bool searching = model && model->CurrentGenreState().id == vexa::themes::kSearchGenre;
    switch (node) {
        case kDownloadRoot:
        case kManagementRoot:
            // A heading is no choice: current_ stays, and the mark is put back, or kept clear
            // while search results show.
            SetMark(searching ? Node{} : current_);
            return;
        case kInstalledThemes:
            // A second click on the current leaf does nothing, except during a search, where it is
            // the way back to the full list. Without a phone the click is ignored.
            if ((current_ == kInstalledThemes && !searching) || !IsDeviceConnected()) {
                return;
            }
            MakeMobilePane();
            ShowMobilePane(true);
            if (searching) {
                ActionParams params;
                params.SetInt("Theme_Item", 0);
                g_pActionManager.Post("Theme_Item_Change", &params);
            }
            tlyo_record(kUsageInstalled);
            break;
        case kAllThemes:
            if (current_ == kAllThemes) {
                return;
            }
            if (!network_) {
                MakeNetworkPage();
            }
            ShowMobilePane(false);
            tlyo_record(kUsageAllThemes);
            break;
    }
    current_ = node;
    SetMark(node);
}

LRESULT CThemePage::OnPluginEventMessage(WPARAM wParam, LPARAM lParam) {
    const auto* args = reinterpret_cast<const PluginEventArgs*>(lParam);
    return args ? DispatchPluginEvent<CThemePage>(*this, kEvents,
                                                  reinterpret_cast<IPlugin*>(wParam), *args)
                : 0;
}

LRESULT CThemePage::OnTreeItemClick(IPlugin* node, int, int) {
    IPlugin* item = node ? node->GetCurrentItem() : nullptr;
    // A null item is simply not found, because AddNode() never stores a null key.
    const auto found = nodes_.find(item);
    if (found != nodes_.end()) {
        ClickNode(found->second);
    }
    return 0;
}

// Fills the count into the label's format, so 5 gives "已安装主题(5)". The number is that of the
// model's current genre, or 0 without a model.
void CThemePage::UpdateInstalledCount() {
    const auto model = ThemeModel::Existing();
    const int count = model ? model->CurrentGenreState().count : 0;
    wchar_t text[128];
    std::swprintf(text, 128, LoadResString(kInstalledCountLabel).c_str(), count);
    if (IPlugin* installed = TreeNode(kInstalledThemes)) {
        if (IPlugin* label = installed->GetFirstChild()) {
            label->SetText(text);
            Plugin_Redraw(label, 0);
        }
    }
}

// --- reports of the model (any thread) ---------------------------------------------------

void CThemePage::OnThemesLoading(ThemeModel*) {
    ::PostMessage(GetSafeHwnd(), kLoadingCount, 0, 0);
}
// The entry is not passed on. The handler reads the count afresh from the model, so several queued
// messages end at the same number.
void CThemePage::OnThemeAdded(ThemeModel*, const vexa::themes::ThemeEntry&) {
    ::PostMessage(GetSafeHwnd(), kCountChanged, 0, 0);
}
void CThemePage::OnThemeRemoved(ThemeModel*, int) {
    ::PostMessage(GetSafeHwnd(), kCountChanged, 0, 0);
}
void CThemePage::OnThemeSearchDone(ThemeModel*) {
    ::PostMessage(GetSafeHwnd(), kSearchDone, 0, 0);
}

LRESULT CThemePage::OnCountMessage(WPARAM, LPARAM) {
    DeviceOperationScope operation(kSourceName, __LINE__);
    if (operation) {
        UpdateInstalledCount();
    }
    return 0;
}

LRESULT CThemePage::OnCountChangedMessage(WPARAM wParam, LPARAM lParam) {
    // After a disconnect a message may still be queued; without this test it would write a count
    // over the plain label.
    return mobile_ ? OnCountMessage(wParam, lParam) : 0;
}

LRESULT CThemePage::OnSearchDoneMessage(WPARAM, LPARAM) {
    DeviceOperationScope operation(kSourceName, __LINE__);
    if (operation) {
        // Search results belong to neither leaf, so both marks go. current_ is left alone for the
        // next click.
        SetMark(Node{});
        if (tree_) {
            tree_->RelayoutItems();
            Plugin_Redraw(tree_, 1);
        }
    }
    return 0;
}
