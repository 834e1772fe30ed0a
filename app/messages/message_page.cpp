/*
 * Sets up the messages page's window, skin nodes and child controls, drives the loading of its
 * data, and tears everything down again. OnCreate attaches the layout, makes the controls and ends
 * in RequestPageData, which either asks the main window to load or posts kBuildPage. A requested
 * load reports back through OnDataLoaded, which posts the same kBuildPage on success. OnBuildPage
 * then refills the list model, copies and sorts its summaries, builds the tree and picks a view.
 * SetControlsState switches the controls between loading, ready and failed, while `busy` spans the
 * time from a request to the finished build.
 */
#include "app/messages/message_page.h"

#include <cerrno>
#include <iterator>

#include "app/messages/message_text_helpers.h"
#include "app/messages/msg_page_views.h"
#include "app/messages/quick_reply_wnd.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/message_box.h"
#include "app/ui/skin_objects.h"
#include "app/ui/string_table.h"
#include "common/connection_manager.h"
#include "common/contact_system.h"
#include "common/korlib.h"
#include "common/media_msg_system.h"
#include "common/session.h"
#include "common/short_msg_system.h"
#include "common/vm_messages.h"
#include "outside/jotter/jotter.h"
#include "outside/tallyo/tallyo.h"

namespace skin = vexa::messages::message_page_skin;

CMessagePage* g_messagePage = nullptr;

// Null while no page has its layout attached, so callers must cope with having no font.
HFONT MessagePageFont() {
    return g_messagePage ? g_messagePage->GetFont() : nullptr;
}

namespace {

constexpr wchar_t kSourceName[] = L"MessagePage";
constexpr UINT kLoadFailedText = 306;
constexpr int kSendClickedEvent = 287;

// Looked up anew on each call rather than kept, so a new connection never leaves an old session
// pointer here. Null without a bridge or a session.
vexa::TSession* CurrentSession() {
    vexa::IConnectionManager* manager = korGetBridge();
    return manager ? manager->GetSession() : nullptr;
}

}  // namespace

// The tree list stands here twice, once for clicks and once for hovering, so an entry is told
// apart by its name and event together. New entries go before the null row that closes the table.
const PluginEventEntry<CMessagePage> CMessagePage::kEvents[] = {
    {skin::kSortButton, PLUGIN_EVENT_CLICK, &CMessagePage::OnSortDirectionClicked},
    {skin::kNewMessageButton, PLUGIN_EVENT_CLICK, &CMessagePage::OnNewMessageClicked},
    {skin::kDeleteButton, PLUGIN_EVENT_CLICK, &CMessagePage::OnDeleteClicked},
    {skin::kImportButton, PLUGIN_EVENT_CLICK, &CMessagePage::OnImportClicked},
    {skin::kExportButton, PLUGIN_EVENT_CLICK, &CMessagePage::OnExportClicked},
    {skin::kRefreshButton, PLUGIN_EVENT_CLICK, &CMessagePage::OnRefreshClicked},
    {skin::kSortMenuButton, PLUGIN_EVENT_CLICK, &CMessagePage::OnSortMenuClicked},
    {skin::kTreeList, PLUGIN_EVENT_ITEM_CLICK, &CMessagePage::OnTreeItemClicked},
    {skin::kTreeList, PLUGIN_EVENT_ITEM_HOVER, &CMessagePage::OnTreeItemHover},
    {skin::kNewMmsButton, PLUGIN_EVENT_CLICK, &CMessagePage::OnNewMmsClicked},
    {skin::kSelectAll, PLUGIN_EVENT_CHECK, &CMessagePage::OnSelectAllClicked},
    {skin::kAddToContactsButton, PLUGIN_EVENT_CLICK, &CMessagePage::OnAddNumberToContacts},
    {skin::kGroupByNumber, PLUGIN_EVENT_CLICK, &CMessagePage::OnGroupByNumberClicked},
    {skin::kGroupByTime, PLUGIN_EVENT_CLICK, &CMessagePage::OnGroupByTimeClicked},
    {nullptr, 0, nullptr},
};

CMessagePage::CMessagePage() = default;

CMessagePage::~CMessagePage() {
    // The window goes while the object is still a whole CMessagePage, so that virtual calls made
    // meanwhile reach this class's overrides; from a base destructor they would not.
    if (GetSafeHwnd()) {
        DestroyWindow();
    }
    // refreshThread must no longer be joinable when the members are destroyed, because std::thread
    // would then end the program.
    StopRefreshThread();
}

const MessageMap* CMessagePage::GetMessageMap() const {
    // Built on the first call and shared by every page, since the entries name member functions
    // and no object. A new window message needs its entry here.
    static const MessageMap map{
        CWnd::GetMessageMap(),
        {
            OnMessage(WM_PLUGIN_EVENT, &CMessagePage::OnPluginEventMessage),
            OnMessage(WM_MOUSEWHEEL, &CMessagePage::OnMouseWheel),
            OnMessage(kSearchTextChanged, &CMessagePage::OnSearchTextChanged),
            OnMessage(kQuickReplyOutcome, &CMessagePage::OnQuickReplyOutcome),
            OnMessage(kSendStarting, &CMessagePage::OnSendStarting),
            OnMessage(kDeleteOne, &CMessagePage::OnDeleteOne),
            OnMessage(kForward, &CMessagePage::OnForward),
            OnMessage(kSendFinished, &CMessagePage::OnSendFinished),
            OnMessage(kEdit, &CMessagePage::OnEdit),
            OnMessage(kBuildPage, &CMessagePage::OnBuildPage),
            OnMessage(kSelectionChanged, &CMessagePage::OnSelectionChanged),
            OnMessage(kEditDialogOutcome, &CMessagePage::OnEditDialogOutcome),
            OnMessage(kContactAdded, &CMessagePage::OnContactAdded),
            OnMessage(kResend, &CMessagePage::OnResend),
            OnMessage(kSendClicked, &CMessagePage::OnSendClickedMessage),
            OnMessage(kDeferredRefresh, &CMessagePage::OnDeferredRefresh),
        }};
    return &map;
}

void CMessagePage::SetReloadedFlags(std::atomic<int>* shortMessages,
                                    std::atomic<int>* mediaMessages) {
    // Only the pointers are kept, so the flags must outlive the page.
    shortMessagesReloaded_ = shortMessages;
    mediaMessagesReloaded_ = mediaMessages;
}

// ---------------------------------------------------------------------------------------
// Creation and destruction

int CMessagePage::OnCreate() {
    // Set before anything else and cleared when OnBuildPage completes, so the page counts as busy
    // until its first tree stands. Without a connected session no build is posted and the flag
    // stays set.
    busy = true;
    if (!AttachLayout()) {
        return -1;
    }
    // Set only after the layout is attached, so a failed creation leaves the pointer null, yet
    // before the child windows are made, because the compose box reaches the page through it.
    g_messagePage = this;
    hiddenEdit.Create(WS_CHILD | WS_VISIBLE, RECT{}, this, kHiddenEditId);
    CreateSortMenu();
    CreateQuickReply();
    FindNodes();
    CreateSearchBox();
    CreateLoadingAnimation();
    RequestPageData(false);
    return 0;
}

// A true result guarantees a non-null rootNode, which the creation steps after it use without
// checking. The scroll bar may be missing without failing the creation.
bool CMessagePage::AttachLayout() {
    const HWND window = GetSafeHwnd();
    if (!WindowManager_Attach(vexa::app::AppStyle(), window, skin::kLayout)) {
        LOG_Error("[CMessagePage] The layout message_page cannot be attached.%s:%d", __FILE__,
                  __LINE__);
        return false;
    }
    rootNode = GetPluginByName(window, skin::kLayout);
    scrollBar = GetPluginByName(window, skin::kScrollBar);
    if (!rootNode) {
        LOG_Error("[CMessagePage] The node message_page is missing.%s:%d", __FILE__, __LINE__);
        return false;
    }
    return true;
}

void CMessagePage::CreateQuickReply() {
    quickReplyHost = rootNode->FindChild(skin::kQuickReplyHost);
    if (!quickReplyHost) {
        return;
    }
    auto box = std::make_unique<CQuickReplyWnd>();
    if (!box->Create(RECT{}, this, kQuickReplyId)) {
        LOG_Error("[CMessagePage] The compose box cannot be made.%s:%d", __FILE__, __LINE__);
        return;
    }
    quickReplyHost->AttachWindow(box->GetSafeHwnd());
    // Ownership passes only after both creation and attachment, so quickReply_ is either null or a
    // usable window. Moving the pointer does not move the box, and its window handle stays valid.
    quickReply_ = std::move(box);
}

void CMessagePage::FindNodes() {
    // A node the layout lacks leaves its pointer null; hence the checks before each use.
    const auto find = [this](const wchar_t* name) { return rootNode->FindChild(name); };
    sortButton = find(skin::kSortButton);
    captionNode = find(skin::kCaption);
    importButton = find(skin::kImportButton);
    exportButton = find(skin::kExportButton);
    refreshButton = find(skin::kRefreshButton);
    deleteButton = find(skin::kDeleteButton);
    addToContactsButton = find(skin::kAddToContactsButton);
    listCaptionNode = GetPluginByName(GetSafeHwnd(), skin::kListCaption);
    quickReplyLine = find(skin::kQuickReplyLine);
    treeList = find(skin::kTreeList);
    rootTemplate = find(skin::kRootTemplate);
    leafTemplate = find(skin::kLeafTemplate);
    selectAllCheckbox = find(skin::kSelectAll);
    groupByNumberButton = find(skin::kGroupByNumber);
    groupByTimeButton = find(skin::kGroupByTime);
    for (IPlugin* button : {exportButton, deleteButton}) {
        if (button) {
            button->SetDisabled(1);
            Plugin_Redraw(button, 1);
        }
    }
    for (IPlugin* node :
         {addToContactsButton, selectAllCheckbox, groupByNumberButton, groupByTimeButton}) {
        if (node) {
            Plugin_SetVisible(node, 0);
        }
    }
    if (groupByNumberButton) {
        groupByNumberButton->SetDisabled(1);
    }
}

void CMessagePage::CreateSearchBox() {
    IPlugin* node = rootNode->FindChild(skin::kSearch);
    RECT rect{};
    if (node) {
        node->GetRect(&rect);
    }
    if (!searchBox.Create(rect, this, kSearchBoxId)) {
        LOG_Error("[CMessagePage] The search box cannot be made.%s:%d", __FILE__, __LINE__);
        return;
    }
    if (node) {
        node->AttachWindow(searchBox.GetSafeHwnd());
    }
    // The box is emptied before the notify window is set, so a text change reported by this call
    // does not reach the page as a search.
    searchBox.Clear();
    searchBox.m_hNotifyWnd = GetSafeHwnd();
    searchBox.m_nNotifyMessage = kSearchTextChanged;
    searchBox.m_edit.SetHintBitmap(257);
}

void CMessagePage::CreateLoadingAnimation() {
    IPlugin* node = rootNode->FindChild(skin::kLoadingAnimation);
    loadingAnimation.SetBkgStyle(skin::kLoadingBackground);
    if (!loadingAnimation.Create(WS_CHILD, RECT{}, this, kLoadingAnimationId)) {
        LOG_Error("[CMessagePage] The loading animation cannot be made.%s:%d", __FILE__, __LINE__);
        return;
    }
    if (node) {
        node->AttachWindow(loadingAnimation.GetSafeHwnd());
        Plugin_SetVisible(node, 0);
    }
    loadingAnimation.ShowWindow(SW_HIDE);
    // The animation starts hidden with its run event reset; SetControlsState(0) shows it and sets
    // the event, and the other states undo both.
    loadingAnimation.m_hRunEvent.Reset();
}

void CMessagePage::OnDestroy() {
    // The views go first, while g_messagePage still leads them to this page.
    DestroyViews();
    sortMenu.Destroy();
    if (refreshThread.joinable() && refreshRunning_) {
        // The thread gives up before the box runs its loop, so that no refresh reaches a
        // page that is going.
        stopRefresh_ = true;
        refreshWake_.notify_all();
        ShowMessageBox(L"", L"WaitForRefreshThread is in dead loop!", MB_OK, nullptr);
        LOG_Info("WaitForRefreshThread is in dead loop!  %d\n ", errno);
    }
    StopRefreshThread();
    // The check keeps a page that goes late from clearing the pointer of another page that has
    // since taken its place.
    if (g_messagePage == this) {
        g_messagePage = nullptr;
    }
    CTabPageWnd::OnDestroy();
}

// ---------------------------------------------------------------------------------------
// Loading the phone data

bool CMessagePage::NeedsPhoneData() const {
    // False has two meanings: all three systems are loaded, or there is no session or one of the
    // systems is absent. With contacts and SMS loaded but MMS not, the result is true.
    vexa::TSession* session = CurrentSession();
    if (!session) {
        return false;
    }
    vexa::TContactSystem* contacts = session->GetContactSystem();
    vexa::TShortMsgSystem* shortMsgs = session->GetShortMsgSystem();
    vexa::TMediaMsgSystem* mediaMsgs = session->GetMediaMsgSystem();
    if (!contacts || !shortMsgs || !mediaMsgs) {
        return false;
    }
    return !(contacts->IsLoaded() && shortMsgs->IsLoaded() && mediaMsgs->IsLoaded());
}

void CMessagePage::RequestPageData(bool force) {
    vexa::TSession* session = CurrentSession();
    if (!session || !session->IsConnected()) {
        return;
    }
    contactSystem = session->GetContactSystem();
    listModel.SetContactSystem(contactSystem);
    if (NeedsPhoneData() || force) {
        // The old tree and lists stay in place during the load; OnDataLoaded clears them once the
        // result is 1.
        SetControlsState(0);
        if (CWnd* frame = AfxGetMainWnd()) {
            frame->PostMessage(vexa::VM_LOAD_PAGE_DATA, vexa::kPageMessages, force ? 1 : 0);
        }
        return;
    }
    ClearPage();
    // Posted, not called, so the build runs from the message loop after the caller has returned;
    // during OnCreate that means after the window is complete.
    PostMessage(kBuildPage);
    ClearReloadedFlags();
}

void CMessagePage::OnShow() {
    if (NeedsPhoneData()) {
        ResetViews();
        busy = true;
        // Makes the coming build choose the initial view instead of restoring the selection of an
        // earlier refresh.
        refreshRequested = false;
        ClearPage();
        RequestPageData(false);
        return;
    }
    // The refresh button's visibility serves as the loading mark, as SetControlsState hides it
    // only in state 0. With no new load and the button visible, the page keeps its contents; a
    // page left in the loading state is rebuilt although no flag is set.
    if (!AnyReloadedFlag() && refreshButton && Plugin_IsVisible(refreshButton)) {
        return;
    }
    SetControlsState(1);
    ClearPage();
    PostMessage(kBuildPage);
    ClearReloadedFlags();
}

void CMessagePage::OnConnected() {
    vexa::TSession* session = CurrentSession();
    // The systems belong to the session, so both the page's contact pointer and the model's
    // pointers are replaced on each connect; without a session the contact pointer becomes null.
    contactSystem = session ? session->GetContactSystem() : nullptr;
    listModel.SetContactSystem(contactSystem);
    listModel.AttachSystems();
}

void CMessagePage::OnDataLoaded(int result) {
    LOG_Info("====================================> finish load msg %d.", result);
    DeviceOperationScope operation(kSourceName, __LINE__);
    if (!operation) {
        return;
    }
    if (result == 1) {
        ClearPage();
        PostMessage(kBuildPage);
        ClearReloadedFlags();
    } else if (result == 0) {
        // The state changes before the box opens, because the box runs its own message loop and
        // the page should already show the failure behind it. State 2 brings the refresh button
        // back, which lets the user try again.
        SetControlsState(2);
        ShowMessageBoxById(0, kLoadFailedText, MB_OK, nullptr);
    }
    // 2 (cancelled): the page stays in its loading state until the next request.
}

bool CMessagePage::AnyReloadedFlag() const {
    // A flag that was not supplied counts as not set.
    return (shortMessagesReloaded_ && *shortMessagesReloaded_ != 0) ||
           (mediaMessagesReloaded_ && *mediaMessagesReloaded_ != 0);
}

void CMessagePage::ClearReloadedFlags() {
    for (std::atomic<int>* flag : {shortMessagesReloaded_, mediaMessagesReloaded_}) {
        if (flag) {
            *flag = 0;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Building the page

LRESULT CMessagePage::OnBuildPage(WPARAM, LPARAM) {
    DeviceOperationScope operation(kSourceName, __LINE__);
    if (!operation) {
        return 0;
    }
    // A second build posted before the first one ran finds the first one's tree: it goes,
    // so that the tree holds each item once.
    ClearTree();
    listModel.ReloadAll();
    summaries = listModel.conversationSummaries;
    // Sorting must come before BuildTree, because a leaf stores its index into `summaries`. If the
    // order changed afterwards, the leaf with index 0 would open whichever number had moved to the
    // front. The list is a copy, so the model's own order is untouched.
    SortConversations();
    BuildTree();
    if (refreshRequested) {
        RestoreAfterRefresh();
    } else {
        SelectInitialView();
    }
    Invalidate();
    // The controls are enabled only now, when the tree and the view they act on exist.
    SetControlsState(1);
    busy = false;
    return 0;
}

void CMessagePage::SetControlsState(int state) {
    controlsState_ = state;
    // Only state 1 enables input. State 0 disables it, hides refresh and runs the animation; state
    // 2 disables it too, but shows refresh and stops the animation. Export and delete are left
    // out, as SetExportDeleteEnabled handles them.
    const int disabled = state != 1 ? 1 : 0;
    for (const wchar_t* name : {skin::kSearch, skin::kNewMessageButton, skin::kNewMmsButton}) {
        if (IPlugin* node = rootNode ? rootNode->FindChild(name) : nullptr) {
            node->SetDisabled(disabled);
        }
    }
    for (IPlugin* node : {importButton, selectAllCheckbox, addToContactsButton}) {
        if (node) {
            node->SetDisabled(disabled);
        }
    }
    if (searchBox.GetSafeHwnd()) {
        searchBox.EnableWindow(disabled ? FALSE : TRUE);
    }
    if (quickReply_) {
        quickReply_->EnableInput(state == 1);
    }
    if (refreshButton) {
        Plugin_SetVisible(refreshButton, state != 0 ? 1 : 0);
    }
    IPlugin* animationNode = rootNode ? rootNode->FindChild(skin::kLoadingAnimation) : nullptr;
    if (state == 0) {
        if (animationNode) {
            Plugin_SetVisible(animationNode, 1);
        }
        loadingAnimation.ShowWindow(SW_SHOW);
        loadingAnimation.m_hRunEvent.Set();
    } else {
        loadingAnimation.m_hRunEvent.Reset();
        loadingAnimation.ShowWindow(SW_HIDE);
        if (animationNode) {
            Plugin_SetVisible(animationNode, 0);
        }
    }
    if (rootNode) {
        Plugin_Redraw(rootNode, 1);
    }
}

void CMessagePage::ClearPage() {
    ClearTree();
    // ClearTree returns early when there is no tree list, so the map is emptied here as well.
    treeItems.clear();
    summaries.clear();
    listModel.Clear();
    totalViewStale = conversationViewStale = draftViewStale = false;
}

void CMessagePage::ClearTree() {
    if (!treeList) {
        return;
    }
    Plugin_SetVisible(treeList, 0);
    // Done before the deletions, so that the list is not left referring to deleted items.
    treeList->ResetItemRefs();
    // Leaves first: they live in the conversations root's holder.
    for (auto it = treeItems.rbegin(); it != treeItems.rend(); ++it) {
        if (it->second.kind == 2) {
            Plugin_Delete(it->first);
        }
    }
    // The map is ordered by pointer value, not by kind, so one pass could delete the conversations
    // root before its leaves. This second pass takes the two roots, kinds 1 and 3.
    for (const auto& [item, info] : treeItems) {
        if (info.kind != 2) {
            Plugin_Delete(item);
        }
    }
    treeItems.clear();
    // Both roots were also entries of the map and have just been deleted, so these pointers must
    // not survive them.
    conversationsRoot = nullptr;
    draftsRoot = nullptr;
    treeList->RelayoutItems();
    Plugin_Redraw(treeList, 1);
}

void CMessagePage::DestroyViews() {
    // Points into one of the three views below without owning it, so it is cleared before its
    // target goes.
    currentView = nullptr;
    totalView_.reset();
    conversationView_.reset();
    draftView_.reset();
}

// ---------------------------------------------------------------------------------------
// Window messages and skin events

LRESULT CMessagePage::OnPluginEventMessage(WPARAM wParam, LPARAM lParam) {
    const auto* args = reinterpret_cast<const PluginEventArgs*>(lParam);
    // wParam is the node the event came from, and lParam points to its arguments; kEvents supplies
    // the handler.
    return args ? DispatchPluginEvent<CMessagePage>(*this, kEvents,
                                                    reinterpret_cast<IPlugin*>(wParam), *args)
                : 0;
}

LRESULT CMessagePage::OnSendStarting(WPARAM, LPARAM) {
    // The deferred-refresh thread looks at this flag every kRefreshPollMs (200 ms). It is a plain
    // flag and no counter: after two starts, a single kSendFinished already clears it.
    busy = true;
    return 0;
}

LRESULT CMessagePage::OnSendFinished(WPARAM, LPARAM) {
    busy = false;
    return 0;
}

LRESULT CMessagePage::OnSendClickedMessage(WPARAM, LPARAM) {
    tlyo_record(kSendClickedEvent);
    return 0;
}
