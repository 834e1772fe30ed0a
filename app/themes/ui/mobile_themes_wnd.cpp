/*
 * Runs the phone themes pane: binds the skin layout, places a search box, the theme view and a
 * loading animation at named nodes, and keeps buttons and tip in step with the theme model. The
 * model reports on any thread, so the observer overrides only post a message; its handler then
 * runs on the user-interface thread, enters a device operation scope and reads the model afresh.
 * Clicks go the other way, through kEvents to handlers that record usage and hand the work to a
 * helper or a posted action. The layout must be bound first, since node lookups go through root_.
 */
#include "app/themes/ui/mobile_themes_wnd.h"

#include <cstdio>

#include "app/themes/theme_model.h"
#include "app/themes/ui/theme_ui_actions.h"
#include "app/ui/action_manager.h"
#include "app/ui/action_params.h"
#include "app/ui/device_operation_guard.h"
#include "outside/jotter/jotter.h"
#include "outside/qorvel/qorvel.h"
#include "outside/tallyo/tallyo.h"

namespace skin = vexa::themes::mobile_pane_skin;
using vexa::themes::ThemeModel;

namespace {

constexpr wchar_t kSourceName[] = L"MobileThemesWnd";
constexpr int kUsageInstall = 292;
constexpr int kUsageRefresh = 288;
constexpr int kUsageUninstall = 294;
constexpr int kUsageSearch = 295;
constexpr int kUsageExport = 296;

}  // namespace

// Ties a node name and an event to a handler; the null row marks the end, so new rows go above it.
// Select all listens for the check event, not the click, because its handler needs the box's new
// state.
const PluginEventEntry<CMobileThemesWnd> CMobileThemesWnd::kEvents[] = {
    {skin::kInstall, PLUGIN_EVENT_CLICK, &CMobileThemesWnd::OnInstallClick},
    {skin::kDelete, PLUGIN_EVENT_CLICK, &CMobileThemesWnd::OnDeleteClick},
    {skin::kRefresh, PLUGIN_EVENT_CLICK, &CMobileThemesWnd::OnRefreshClick},
    {skin::kExport, PLUGIN_EVENT_CLICK, &CMobileThemesWnd::OnExportClick},
    {skin::kSelectAll, PLUGIN_EVENT_CHECK, &CMobileThemesWnd::OnSelectAllCheck},
    {nullptr, 0, nullptr},
};

// Leaves the model's observers before the window goes, so that reports stop reaching a pane that
// is being torn down. The window is destroyed here, while the child controls and this class's
// overrides still exist.
CMobileThemesWnd::~CMobileThemesWnd() {
    if (const auto model = ThemeModel::Existing()) {
        model->RemoveObserver(this);
    }
    if (GetSafeHwnd()) {
        DestroyWindow();
    }
}

const MessageMap* CMobileThemesWnd::GetMessageMap() const {
    static const MessageMap map{CSkinWnd::GetMessageMap(),
                                {
                                    OnMessage(kLoading, &CMobileThemesWnd::OnLoadingMessage),
                                    OnMessage(kLoaded, &CMobileThemesWnd::OnLoadedMessage),
                                    OnMessage(kStateChanged, &CMobileThemesWnd::OnStateMessage),
                                    OnMessage(kGenreChanged, &CMobileThemesWnd::OnGenreMessage),
                                    OnMessage(kSearchAsked, &CMobileThemesWnd::OnSearchMessage),
                                }};
    return &map;
}

// The style lacks WS_VISIBLE, so the pane starts hidden and its owner has to show it.
BOOL CMobileThemesWnd::Create(CWnd* parent) {
    return CreateEx(0, L"Class_of_Mobile_Themes_Wnd", L"", WS_CHILD, RECT{0, 0, 797, 573},
                    parent ? parent->GetSafeHwnd() : nullptr, kPaneId);
}

// Null before the layout is bound or when the skin has no such node; callers test for it, so a
// skin may leave a node out.
IPlugin* CMobileThemesWnd::Node(const wchar_t* name) const {
    return root_ ? root_->FindChild(name) : nullptr;
}

// A missing node gives the all-zero rectangle, so a control placed by it gets no area.
RECT CMobileThemesWnd::NodeRect(const wchar_t* name) const {
    RECT rect{};
    if (IPlugin* node = Node(name)) {
        node->GetRect(&rect);
    }
    return rect;
}

// Returning -1 makes the window's creation fail, which happens only when the layout cannot be
// bound. A search box or theme view that cannot be made leaves the rest of the pane working.
int CMobileThemesWnd::OnCreate() {
    root_ = BindLayout(skin::kLayout);
    if (!root_) {
        return -1;
    }
    if (IPlugin* button = Node(skin::kDelete)) {
        button->SetDisabled(1);
    }
    if (IPlugin* button = Node(skin::kExport)) {
        button->SetDisabled(1);
    }
    // The box reports a search by sending kSearchAsked to this window, where OnSearchMessage takes
    // it up.
    if (search_.Create(NodeRect(skin::kSearchArea), this, kSearchId)) {
        search_.m_hNotifyWnd = GetSafeHwnd();
        search_.m_nNotifyMessage = kSearchAsked;
        search_.m_edit.SetHintBitmap(1102);
    }
    if (view_.CreateView(this)) {
        if (IPlugin* host = Node(skin::kViewHost)) {
            host->AttachWindow(view_.GetSafeHwnd());
        }
    } else {
        LOG_Error("[CMobileThemesWnd] The local theme view cannot be made.%s:%d", __FILE__,
                  __LINE__);
    }
    // Registration waits until the nodes and child controls exist. The UpdateState after it picks
    // up whatever the model already held, for which no report will come.
    ThemeModel::GetInstance()->AddObserver(this);
    UpdateState();
    return 0;
}

void CMobileThemesWnd::OnSize(UINT type, int cx, int cy) {
    // The base class handles the new size first, so that the search area is read from the updated
    // layout. The check below covers a size message that comes before the search box exists.
    CSkinWnd::OnSize(type, cx, cy);
    if (search_.GetSafeHwnd()) {
        const RECT rect = NodeRect(skin::kSearchArea);
        search_.MoveWindow(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    }
}

LRESULT CMobileThemesWnd::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CMobileThemesWnd>(*this, kEvents, node, args);
}

// Zero or less gives an empty text, which clears the tip. For 3 the short form reads "(已选取3个主题)";
// withCurrent adds that built-in themes cannot be uninstalled or exported.
std::wstring CMobileThemesWnd::SelectionTip(int selected, bool withCurrent) {
    if (selected <= 0) {
        return {};
    }
    wchar_t text[128];
    std::swprintf(text, 128,
                  withCurrent ? L"(已选取%d个主题。内置主题不允许卸载和导出)" : L"(已选取%d个主题)",
                  selected);
    return text;
}

// Takes everything from the model's present state and nothing from the message that led here, so
// several queued reports may each call it and the last call still shows the right state. Without a
// model it shows a default state.
void CMobileThemesWnd::UpdateState() {
    const auto model = ThemeModel::Existing();
    const vexa::themes::GenreState state =
        model ? model->CurrentGenreState() : vexa::themes::GenreState{};
    const bool reloading = model && model->IsReloadPending();
    if (IPlugin* tip = Node(skin::kTip)) {
        tip->SetText(SelectionTip(state.selected, state.selectedCurrent).c_str());
        Plugin_Redraw(tip, 0);
    }
    if (IPlugin* all = Node(skin::kSelectAll)) {
        // The count test keeps the box clear for an empty list, where 0 selected would equal 0
        // themes. With 5 themes, 5 selected checks it and 4 does not.
        all->SetCheck(state.count > 0 && state.selected == state.count ? 1 : 0);
    }
    if (IPlugin* button = Node(skin::kDelete)) {
        // Counts removable themes, not selected ones: with 2 selected and none removable the tip
        // shows 2 while both buttons stay off. A pending reload blocks uninstalling only, not
        // exporting.
        button->SetDisabled(!reloading && state.selectedRemovable > 0 ? 0 : 1);
    }
    if (IPlugin* button = Node(skin::kExport)) {
        button->SetDisabled(state.selectedRemovable > 0 ? 0 : 1);
    }
    if (root_) {
        Plugin_Redraw(root_, 0);
    }
}

// --- reports of the model (any thread) ---------------------------------------------------

void CMobileThemesWnd::OnThemesLoading(ThemeModel*) {
    ::PostMessage(GetSafeHwnd(), kLoading, 0, 0);
}
void CMobileThemesWnd::OnThemesLoaded(ThemeModel*) {
    ::PostMessage(GetSafeHwnd(), kLoaded, 0, 0);
}
// The theme itself is not passed on: the pane needs only the new totals, which UpdateState reads
// from the model.
void CMobileThemesWnd::OnThemeAdded(ThemeModel*, const vexa::themes::ThemeEntry&) {
    ::PostMessage(GetSafeHwnd(), kStateChanged, 0, 0);
}
void CMobileThemesWnd::OnThemeRemoved(ThemeModel*, int) {
    ::PostMessage(GetSafeHwnd(), kStateChanged, 0, 0);
}
void CMobileThemesWnd::OnThemeSelectionChanged(ThemeModel*, bool) {
    ::PostMessage(GetSafeHwnd(), kStateChanged, 0, 0);
}
void CMobileThemesWnd::OnThemeChecked(ThemeModel*) {
    ::PostMessage(GetSafeHwnd(), kStateChanged, 0, 0);
}
void CMobileThemesWnd::OnGenreChanged(ThemeModel*) {
    ::PostMessage(GetSafeHwnd(), kGenreChanged, 0, 0);
}

// --- on the user-interface thread ---------------------------------------------------------

LRESULT CMobileThemesWnd::OnLoadingMessage(WPARAM, LPARAM) {
    DeviceOperationScope operation(kSourceName, __LINE__);
    if (!operation) {
        return 0;
    }
    // Made at the first load and reused afterwards. If creation fails the pointer is reset, so the
    // pane loads without an animation and the next load tries again.
    if (!animation_) {
        animation_ = std::make_unique<CAnimateWnd>();
        animation_->SetBkgStyle(L"style_rect_239");
        if (!animation_->Create(WS_CHILD, NodeRect(skin::kAnimationArea), this, kAnimationId)) {
            animation_.reset();
        }
    }
    if (IPlugin* refresh = Node(skin::kRefresh)) {
        Plugin_SetVisible(refresh, 0);
    }
    if (animation_) {
        animation_->ShowWindow(SW_SHOW);
        animation_->PostMessage(CAnimateWnd::kStartMessage);
    }
    UpdateState();
    // The search box is emptied and locked while themes load; OnLoadedMessage unlocks it and
    // brings back the refresh button hidden above.
    search_.Clear();
    search_.EnableWindow(FALSE);
    return 0;
}

LRESULT CMobileThemesWnd::OnLoadedMessage(WPARAM, LPARAM) {
    DeviceOperationScope operation(kSourceName, __LINE__);
    if (!operation) {
        return 0;
    }
    if (animation_) {
        // The animation is told to stop before it is hidden; the object stays for the next load.
        animation_->m_hStopEvent.Set();
        animation_->ShowWindow(SW_HIDE);
    }
    if (IPlugin* refresh = Node(skin::kRefresh)) {
        Plugin_SetVisible(refresh, 1);
    }
    search_.EnableWindow(TRUE);
    UpdateState();
    return 0;
}

LRESULT CMobileThemesWnd::OnStateMessage(WPARAM, LPARAM) {
    DeviceOperationScope operation(kSourceName, __LINE__);
    if (operation) {
        UpdateState();
    }
    return 0;
}

LRESULT CMobileThemesWnd::OnGenreMessage(WPARAM, LPARAM) {
    DeviceOperationScope operation(kSourceName, __LINE__);
    if (operation) {
        UpdateState();
        // A search belongs to the genre it was typed in, so its text goes when the genre changes;
        // plain state messages leave it alone.
        search_.Clear();
    }
    return 0;
}

LRESULT CMobileThemesWnd::OnSearchMessage(WPARAM wParam, LPARAM) {
    DeviceOperationScope operation(kSourceName, __LINE__);
    if (!operation) {
        return 0;
    }
    tlyo_record(kUsageSearch);
    UpdateState();
    const auto* text = reinterpret_cast<const std::wstring*>(wParam);
    ActionParams params;
    // wParam may carry the text to search for; when it is null the box's present text is used.
    params.SetString("theme_serch_key", text ? *text : search_.GetText());
    g_pActionManager.Post("search_theme", &params);
    return 0;
}

// --- the tool bar ---------------------------------------------------------------------------

LRESULT CMobileThemesWnd::OnInstallClick(IPlugin*, int, int) {
    DeviceOperationScope operation(kSourceName, __LINE__);
    if (operation) {
        tlyo_record(kUsageInstall);  // the pane records the click before the storage check
        // Passes 0 because the click is already recorded; the online page passes its usage id here
        // and records nothing itself.
        vexa::themes::InstallLocalThemeFiles(0);
    }
    return 0;
}

LRESULT CMobileThemesWnd::OnDeleteClick(IPlugin*, int, int) {
    DeviceOperationScope operation(kSourceName, __LINE__);
    if (operation) {
        tlyo_record(kUsageUninstall);
        vexa::themes::UninstallSelectedThemes();
    }
    return 0;
}

LRESULT CMobileThemesWnd::OnRefreshClick(IPlugin*, int, int) {
    DeviceOperationScope operation(kSourceName, __LINE__);
    if (operation) {
        tlyo_record(kUsageRefresh);
        ActionParams params;
        params.SetInt("theme_reload", 1);
        // Only asks for the reload; the animation and the locked search box follow from the
        // model's loading report.
        g_pActionManager.Post("Load_Themes", &params);
    }
    return 0;
}

LRESULT CMobileThemesWnd::OnExportClick(IPlugin*, int, int) {
    DeviceOperationScope operation(kSourceName, __LINE__);
    if (operation) {
        tlyo_record(kUsageExport);
        vexa::themes::ExportSelectedThemes(GetSafeHwnd());
    }
    return 0;
}

LRESULT CMobileThemesWnd::OnSelectAllCheck(IPlugin* node, int, int) {
    DeviceOperationScope operation(kSourceName, __LINE__);
    if (operation && node) {
        ActionParams params;
        // Sends the box's state after the click, so one handler serves both selecting and
        // clearing. Tip and buttons change only when the model reports back.
        params.SetInt("check_state", node->GetCheck() ? 1 : 0);
        g_pActionManager.Post("select_all_theme", &params);
    }
    return 0;
}
