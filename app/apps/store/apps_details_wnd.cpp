/*
 * Fills a skinned pane with the details of one installed app and drives the embedded store view
 * below them. OnCreate attaches the layout, looks up the permission list and its two templates,
 * and creates the view with the pane as its observer. ShowApp then copies the app's data into
 * members, from which RenderApp sets the texts, rebuilds the permission rows and sends the view to
 * the recommendations. The view reports back through the observer methods, which switch between
 * the loading, page and failure nodes. Rows are numbered clones of the templates, and rowCount_ is
 * what adding, removing and clicking them agree on.
 */
#include "app/apps/store/apps_details_wnd.h"

#include "app/apps/store/android_permission_table.h"
#include "app/apps/store/store_links.h"
#include "app/apps/store/store_page_address.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/skin_objects.h"
#include "app/ui/string_table.h"
#include "app/ui/version_text.h"
#include "common/appakg.h"
#include "common/vm_messages.h"
#include "outside/jotter/jotter.h"
#include "outside/tallyo/tallyo.h"
#include "platform/ui/window_messages.h"
#include "settings/QLM.h"

namespace skin = vexa::apps::details_skin;

namespace {

constexpr wchar_t kSourceName[] = L"AppsDetailsWnd";
constexpr int kUsageUninstall = 119;
constexpr int kUsageDownload = 126;

// Builds the name under which a numbered clone is looked up: "permission_details_node" with index
// 3 gives "permission_details_node3". It has to agree with the name a clone gets from Plugin_Clone
// for the same index.
std::wstring Indexed(const wchar_t* templateName, int index) {
    return templateName + std::to_wstring(index);
}

}  // namespace

// Events are matched by node name and event code. The entry with the null name closes the table
// and must stay last.
const PluginEventEntry<CAppsDetailsWnd> CAppsDetailsWnd::kEvents[] = {
    {skin::kUninstall, PLUGIN_EVENT_CLICK, &CAppsDetailsWnd::OnUninstallClick},
    {skin::kPermissionList, PLUGIN_EVENT_ITEM_CLICK, &CAppsDetailsWnd::OnPermissionClick},
    {nullptr, 0, nullptr},
};

CAppsDetailsWnd::CAppsDetailsWnd() = default;

// The window is destroyed in the destructor body, while the view, the icon player and the other
// members still exist. Members are torn down after the body has run.
CAppsDetailsWnd::~CAppsDetailsWnd() {
    if (GetSafeHwnd()) {
        DestroyWindow();
    }
}

// The map is built on the first call and shared by all panes. It starts from the map of CWnd, so
// messages not listed here still find the base handlers.
const MessageMap* CAppsDetailsWnd::GetMessageMap() const {
    static const MessageMap map{
        CWnd::GetMessageMap(),
        {
            OnMessage(WM_PLUGIN_EVENT, &CAppsDetailsWnd::OnPluginEventMessage),
            OnMessage(WM_MOUSEWHEEL, &CAppsDetailsWnd::OnMouseWheelMessage),
        }};
    return &map;
}

// Gives null when the layout was not attached or has no such node, so each caller tests the result
// before using it.
IPlugin* CAppsDetailsWnd::Node(const wchar_t* name) const {
    return root_ ? root_->FindChild(name) : nullptr;
}

void CAppsDetailsWnd::ShowNode(const wchar_t* name, bool shown) {
    if (IPlugin* node = Node(name)) {
        Plugin_SetVisible(node, shown ? 1 : 0);
    }
}

int CAppsDetailsWnd::OnCreate() {
    const HWND window = GetSafeHwnd();
    if (WindowManager_Attach(vexa::app::AppStyle(), window, skin::kLayout)) {
        root_ = GetPluginByName(window, skin::kLayout);
    }
    if (!root_) {
        LOG_Error("[CAppsDetailsWnd] The layout apps_details_show_wnd cannot be attached.%s:%d",
                  __FILE__, __LINE__);
    }
    // The player is a real child window. It is handed to the icon node so that the layout has a
    // node to place it by.
    if (iconPlayer_.CreateEx(0, L"AfxWnd", L"", WS_CHILD | WS_VISIBLE, RECT{}, window,
                             kIconPlayerId)) {
        if (IPlugin* iconArea = Node(skin::kIconArea)) {
            iconArea->AttachWindow(iconPlayer_.GetSafeHwnd());
        }
    }
    permissionList_ = Node(skin::kPermissionList);
    rowTemplate_ = Node(skin::kPermissionRow);
    detailTemplate_ = Node(skin::kPermissionDetail);
    ShowNode(skin::kLoading, true);

    // The observers are put into the setup before the view is created and sent to its first page,
    // so no page is requested before the pane is registered for its reports.
    view_ = std::make_unique<CTivolaAppView>();
    StoreViewSetup setup;
    setup.docCompleteObserver = this;
    setup.navigateObserver = this;
    setup.appDownloadObserver = this;
    setup.showScrollBars = FALSE;
    setup.owner = this;
    setup.initialAddress = vexa::apps::store::kBlankPage;
    view_->SetSetup(setup);
    if (view_->CreateInHost(this, kViewId)) {
        if (IPlugin* html = Node(skin::kHtmlArea)) {
            html->AttachWindow(view_->GetSafeHwnd());
        }
        view_->Navigate(setup.initialAddress);
    }
    return 0;  // the pane is made even when nodes are missing
}

// The app and its icon bytes are borrowed, not copied or freed here, while the texts are copied.
// When the operation scope is refused, app_ keeps its old value, so the same app can be asked for
// again later.
void CAppsDetailsWnd::ShowApp(vexa::Appakg* app) {
    DeviceOperationScope operation(kSourceName, __LINE__);
    if (!operation || app == app_) {
        return;
    }
    // Set before rendering, because RenderApp reads the app's type from app_ to decide on the
    // uninstall button.
    app_ = app;
    if (app == nullptr) {
        ClearApp();
        ShowNode(skin::kHtmlArea, false);
    } else {
        // The getters may give null, and a std::wstring must not be built from a null pointer, so
        // null becomes an empty text.
        name_ = app->GetName() ? app->GetName() : L"";
        version_ = FormatVersionName(app->GetVersion() ? app->GetVersion() : L"");
        icon_ = app->GetIcon();
        iconSize_ = app->GetIconSize();
        permissions_ = app->GetPermissions() ? app->GetPermissions() : L"";
        package_ = app->GetPackage() ? app->GetPackage() : L"";
        RenderApp();
    }
    if (root_) {
        Plugin_Redraw(root_, 0);
    }
}

void CAppsDetailsWnd::RenderApp() {
    ShowNode(skin::kUninstall, app_ && app_->GetType() == vexa::Appakg::Type::kUser);
    if (icon_ && iconSize_ > 0) {
        iconPlayer_.LoadMemory(iconSize_, icon_, FALSE);
        iconPlayer_.m_clrBackground = RGB(253, 253, 253);
        ShowNode(skin::kIconArea, true);
    }
    if (IPlugin* name = Node(skin::kName)) {
        name->SetText(name_.c_str());
    }
    if (IPlugin* version = Node(skin::kVersion)) {
        version->SetText(version_.c_str());
    }
    // The old rows go first: this puts rowCount_ back to 0, so the new clones can take the numbers
    // from 0 again without meeting older clones of the same name.
    RemovePermissionRows();
    for (const unsigned id : vexa::apps::store::PermissionTextIds(permissions_)) {
        AddPermissionRow(LoadResString(id));
    }
    // One layout pass after the loop covers all the added rows, since AddPermissionRow does none
    // itself.
    if (permissionList_) {
        permissionList_->RelayoutItems();
        Plugin_Redraw(permissionList_, 0);
    }
    // The store's recommendations for the app; the package is encoded into the address.
    std::wstring guessYouLike;
    QLM_GetTivolaUrlOfGuessYouLikePage(guessYouLike);
    if (view_) {
        view_->Navigate(vexa::apps::store::WithEncodedValue(guessYouLike, package_));
    }
}

// Each permission becomes two neighbouring clones with the same number, the row and behind it its
// detail. Two permissions give row 0, detail 0, row 1, detail 1. OnPermissionClick relies on this
// order when it takes the row's next sibling as its detail.
void CAppsDetailsWnd::AddPermissionRow(const std::wstring& text) {
    if (!permissionList_ || !rowTemplate_ || !detailTemplate_) {
        return;
    }
    IPlugin* row =
        Plugin_Clone(rowTemplate_, permissionList_, permissionList_->GetLastChild(), rowCount_);
    IPlugin* detail = Plugin_Clone(detailTemplate_, permissionList_, row, rowCount_);
    if (!row || !detail) {
        return;
    }
    // The row stays enabled: the skin engine gives a disabled node no clicks, and the row
    // opens and closes on a click.
    Plugin_SetClonedVisible(row, 1);
    // The title sits in the second child of the row, and PermissionRowText reads it back by the
    // same path. A change to the template's children has to be followed in both places.
    if (IPlugin* first = row->GetFirstChild()) {
        if (IPlugin* second = first->GetNextSibling()) {
            second->SetText(text.c_str());
        }
    }
    // The detail starts hidden, so a new row is closed until it is clicked.
    Plugin_SetClonedVisible(detail, 0);
    if (IPlugin* first = detail->GetFirstChild()) {
        first->SetText(text.c_str());
    }
    ++rowCount_;
}

void CAppsDetailsWnd::RemovePermissionRows() {
    if (!permissionList_) {
        rowCount_ = 0;
        return;
    }
    // The list's item references are reset before the clones they could refer to are deleted.
    permissionList_->ResetItemRefs();
    // Each number stands for a row and a detail, so a count of 2 leads to four lookups. The
    // templates carry no number and stay for later cloning. The count is the loop's bound and is
    // set to 0 after it.
    for (int i = 0; i < rowCount_; ++i) {
        for (const wchar_t* templateName : {skin::kPermissionRow, skin::kPermissionDetail}) {
            if (IPlugin* clone = permissionList_->FindChild(Indexed(templateName, i).c_str())) {
                Plugin_Delete(clone);
            }
        }
    }
    permissionList_->RelayoutItems();
    rowCount_ = 0;
}

std::wstring CAppsDetailsWnd::PermissionRowText(int row) const {
    IPlugin* node = permissionList_
                        ? permissionList_->FindChild(Indexed(skin::kPermissionRow, row).c_str())
                        : nullptr;
    IPlugin* first = node ? node->GetFirstChild() : nullptr;
    IPlugin* text = first ? first->GetNextSibling() : nullptr;
    return text && text->GetText() ? text->GetText() : L"";
}

// Expects app_ to be null already, as ShowApp sets it before the call. The store view is hidden
// but not sent to another page.
void CAppsDetailsWnd::ClearApp() {
    ShowNode(skin::kHtmlArea, false);
    ShowNode(skin::kIconArea, false);
    iconPlayer_.Clear();
    Invalidate();
    package_.clear();
    name_.clear();
    version_.clear();
    icon_ = nullptr;
    iconSize_ = 0;
    permissions_.clear();
    if (IPlugin* name = Node(skin::kName)) {
        name->SetText(L"");
    }
    if (IPlugin* version = Node(skin::kVersion)) {
        version->SetText(L"");
    }
    ShowNode(skin::kUninstall, false);
    RemovePermissionRows();
    if (root_) {
        Plugin_Redraw(root_, 0);
    }
}

// The plugin that raised the event travels in wParam and its arguments in lParam. A message
// without arguments is answered with 0 and reaches no handler.
LRESULT CAppsDetailsWnd::OnPluginEventMessage(WPARAM wParam, LPARAM lParam) {
    const auto* args = reinterpret_cast<const PluginEventArgs*>(lParam);
    return args ? DispatchPluginEvent<CAppsDetailsWnd>(*this, kEvents,
                                                       reinterpret_cast<IPlugin*>(wParam), *args)
                : 0;
}

LRESULT CAppsDetailsWnd::OnMouseWheelMessage(WPARAM wParam, LPARAM lParam) {
    // The scroll bar gets the focus before the default handling sees the wheel message. If it has
    // the focus already, it is not set again.
    if (IPlugin* scrollBar = Node(L"vertical_scrollbar");
        scrollBar && GetFocusPlugin(GetSafeHwnd()) != scrollBar) {
        SetFocusPlugin(GetSafeHwnd(), scrollBar);
    }
    return DefWindowProc(WM_MOUSEWHEEL, wParam, lParam);
}

// The message carries a list on the heap with one copied package name, so showing another app
// afterwards does not change the request. The window that receives it takes ownership and has to
// delete the list. Without a window to notify, nothing is allocated.
LRESULT CAppsDetailsWnd::OnUninstallClick(IPlugin*, int, int) {
    tlyo_record(kUsageUninstall);
    if (page_) {
        ::PostMessage(page_, uninstallMessage_,
                      reinterpret_cast<WPARAM>(new std::vector<std::wstring>{package_}), 0);
    }
    return 0;
}

LRESULT CAppsDetailsWnd::OnPermissionClick(IPlugin* list, int, int) {
    IPlugin* row = list ? list->GetCurrentItem() : nullptr;
    const wchar_t* name = row ? row->GetName() : nullptr;
    // Only the permission rows (not their detail rows) open and close.
    if (!name || ItemIndexFromName(name, skin::kPermissionRow, rowCount_) < 0) {
        return 0;
    }
    IPlugin* holder = row->GetItemHolder(0);
    IPlugin* afterHolder = holder ? holder->GetNextSibling() : nullptr;
    // The event names the list, not the part of the row that was hit, so the focused plugin tells
    // it. A click elsewhere in the row changes nothing.
    IPlugin* clicked = GetFocusPlugin(GetSafeHwnd());
    if (!holder || (clicked != holder && clicked != afterHolder)) {
        return 0;
    }
    IPlugin* detail = row->GetNextSibling();
    // A visible holder means the row is open, and it must be read before the nodes change. On a
    // closed row the click shows the detail, hides the holder's neighbour and shows the holder;
    // the next click reverses all three.
    const bool open = Plugin_IsVisible(holder) != 0;
    if (detail) {
        Plugin_SetClonedVisible(detail, open ? 0 : 1);
    }
    if (afterHolder) {
        Plugin_SetVisible(afterHolder, open ? 1 : 0);
    }
    Plugin_SetVisible(holder, open ? 0 : 1);
    // Showing or hiding the detail changes the space the items need, so the list is laid out again
    // before it is redrawn.
    list->RelayoutItems();
    Plugin_Redraw(list, 0);
    return 0;
}

// Each call sets all three nodes, so one of them is shown and the other two are hidden whatever
// the state was before. The failure node's item holder has a visibility of its own and is switched
// along with it.
void CAppsDetailsWnd::ShowPageState(PageState state) {
    ShowNode(skin::kLoading, state == PageState::kLoading);
    ShowNode(skin::kHtmlArea, state == PageState::kShown);
    ShowNode(skin::kFailed, state == PageState::kFailed);
    if (IPlugin* failed = Node(skin::kFailed)) {
        if (IPlugin* holder = failed->GetItemHolder(0)) {
            Plugin_SetVisible(holder, state == PageState::kFailed ? 1 : 0);
        }
    }
    if (root_) {
        Plugin_Redraw(root_, 0);
    }
}

void CAppsDetailsWnd::OnDocumentComplete(const std::wstring&) {
    ShowPageState(PageState::kShown);
}

void CAppsDetailsWnd::OnDocumentFailed(const std::wstring&) {
    ShowPageState(PageState::kFailed);
}

// True means the address was taken over here: it is posted to the main window and the current page
// state stays. Other addresses show the loading node and return false. An address that begins with
// the mark, at position 0, counts as one of those others.
bool CAppsDetailsWnd::OnNavigate(const std::wstring& address) {
    const std::size_t mark = address.find(kProductDetailMark);
    if (mark != std::wstring::npos && mark > 0) {
        if (CWnd* frame = AfxGetMainWnd()) {
            PostMessageWithData(frame->GetSafeHwnd(), vexa::VM_SHOW_STORE_PAGE, address, 0);
        }
        return true;
    }
    ShowPageState(PageState::kLoading);
    return false;
}

void CAppsDetailsWnd::OnAppDownload(const std::wstring& item) {
    tlyo_record(kUsageDownload);
    vexa::apps::store::PostStoreDownload(item);
}
