/*
 * Runs the contacts page: a tree, a contact list with its editor, and a call-record view that
 * takes the place of list and editor. The children report by messages to the page, which passes
 * the work to its filler, search and data helpers. Loading goes in a circle: RequestData posts to
 * the main frame, OnDataLoaded takes the result, and RebuildTree posts the node change that fills
 * the view. List and editor work on contacts cached by the contact system, so a search is stopped
 * before a reload or a node change. Unsaved edits are asked about before another node or row is
 * shown.
 */
#include "app/contacts/contact_page.h"

#include "app/messages/sms_edit_dlg.h"
#include "app/ui/animate_dialog.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/message_box.h"
#include "app/ui/skin_objects.h"
#include "app/ui/string_table.h"
#include "app/ui/worker_task.h"
#include "common/call_record_system.h"
#include "common/connection_manager.h"
#include "common/contact_system.h"
#include "common/korlib.h"
#include "common/session.h"
#include "common/vm_messages.h"
#include "outside/jotter/jotter.h"
#include "outside/tallyo/tallyo.h"

namespace skin = vexa::app::contact_page_skin;
namespace node = contact_node;

namespace {

constexpr wchar_t kSourceName[] = L"ContactPage";
constexpr UINT kLoadFailedText = 306;
constexpr UINT kPleaseWaitText = 990;
constexpr UINT kNoRecipientText = 397;
constexpr int kCallRecordNodeEvent = 208;
constexpr int kContactNodeEvent = 204;
constexpr int kCallRecordSearchEvent = 212;
constexpr int kContactSearchEvent = 163;
constexpr int kAddNumberEvent = 209;
constexpr int kDeleteRecordsEvent = 210;
constexpr int kReplyEvent = 211;
// The refresh button stands this far left of the load animation's place.
constexpr int kRefreshBeforeAnimation = 14;

vexa::TSession* CurrentSession() {
    vexa::IConnectionManager* bridge = korGetBridge();
    return bridge ? bridge->GetSession() : nullptr;
}

}  // namespace

// DispatchPluginEvent gets this table without a count, so the null row must stay last. The three
// call-record buttons share OnCallRecordTool, which tells them apart by node name.
const PluginEventEntry<CContactPage> CContactPage::kEvents[] = {
    {skin::kRefresh, PLUGIN_EVENT_CLICK, &CContactPage::OnRefreshClicked},
    {skin::kNewContact, PLUGIN_EVENT_CLICK, &CContactPage::OnNewContactClicked},
    {skin::kImport, PLUGIN_EVENT_CLICK, &CContactPage::OnImportClicked},
    {skin::kExport, PLUGIN_EVENT_CLICK, &CContactPage::OnExportClicked},
    {skin::kDelete, PLUGIN_EVENT_CLICK, &CContactPage::OnDeleteClicked},
    {skin::kMerge, PLUGIN_EVENT_CLICK, &CContactPage::OnMergeClicked},
    {skin::kMore, PLUGIN_EVENT_CLICK, &CContactPage::OnMoreClicked},
    {skin::kAddNumber, PLUGIN_EVENT_CLICK, &CContactPage::OnCallRecordTool},
    {skin::kDeleteRecord, PLUGIN_EVENT_CLICK, &CContactPage::OnCallRecordTool},
    {skin::kReplyRecord, PLUGIN_EVENT_CLICK, &CContactPage::OnCallRecordTool},
    {nullptr, 0, nullptr},
};

// One flag for the whole process, not one per page: the function-local static is made on first use
// and shared by all callers.
std::atomic<bool>& CContactPage::SaveQuestionFlag() {
    static std::atomic<bool> asking{false};
    return asking;
}

// The filler starts without a contact system; OnConnected binds it once the window is created.
CContactPage::CContactPage() : m_listFiller(&m_wndList, nullptr) {}

CContactPage::~CContactPage() {
    // Done here, while the object is still a CContactPage: from a base class destructor the
    // OnDestroy override that stops the search would no longer be reached.
    if (GetSafeHwnd()) {
        DestroyWindow();
    }
}

// The flags belong to the caller and must outlive the page. Either may be null, which counts as
// not reloaded.
void CContactPage::SetReloadedFlags(std::atomic<int>* contacts, std::atomic<int>* callRecords) {
    m_pContactsReloaded = contacts;
    m_pCallRecordsReloaded = callRecords;
}

const MessageMap* CContactPage::GetMessageMap() const {
    // Built on the first call and shared by all pages. Menu commands go through OnCommandOf, which
    // gets the message id as template argument, so a new command needs its own entry here. The
    // mouse moves of the children are taken and ignored.
    static const MessageMap map{
        CWnd::GetMessageMap(),
        {
            OnMessage(WM_PLUGIN_EVENT, &CContactPage::OnPluginEventMessage),
            OnMessage(kNodeChanged, &CContactPage::OnNodeChangedMessage),
            OnMessage(kGroupCommand, &CContactPage::OnGroupCommandMessage),
            OnMessage(kListNotice, &CContactPage::OnListNotice),
            OnMessage(kFirstShow, &CContactPage::OnFirstShow),
            OnMessage(kSaveEdits, &CContactPage::OnSaveEditsMessage),
            OnMessage(kCancelEdits, &CContactPage::OnCancelEditsMessage),
            OnMessage(kAddFavorite, &CContactPage::OnAddFavoriteMessage),
            OnMessage(kRemoveFavorite, &CContactPage::OnRemoveFavoriteMessage),
            OnMessage(kEditorSendSms, &CContactPage::OnEditorSendSms),
            OnMessage(kEditorSendMail, &CContactPage::OnEditorSendMail),
            OnMessage(kExportCsv, &CContactPage::OnCommandOf<kExportCsv>),
            OnMessage(kExportVcf, &CContactPage::OnCommandOf<kExportVcf>),
            OnMessage(kDeleteCommand, &CContactPage::OnCommandOf<kDeleteCommand>),
            OnMessage(kSendSms, &CContactPage::OnCommandOf<kSendSms>),
            OnMessage(kChangeGroups, &CContactPage::OnCommandOf<kChangeGroups>),
            OnMessage(kSendMail, &CContactPage::OnCommandOf<kSendMail>),
            OnMessage(kSendCard, &CContactPage::OnCommandOf<kSendCard>),
            OnMessage(kMoveContacts, &CContactPage::OnCommandOf<kMoveContacts>),
            OnMessage(kCopyContacts, &CContactPage::OnCommandOf<kCopyContacts>),
            OnMessage(kNewPhoneContact, &CContactPage::OnCommandOf<kNewPhoneContact>),
            OnMessage(kNewSimContact, &CContactPage::OnCommandOf<kNewSimContact>),
            OnMessage(kNewSim1Contact, &CContactPage::OnCommandOf<kNewSim1Contact>),
            OnMessage(kNewSim2Contact, &CContactPage::OnCommandOf<kNewSim2Contact>),
            OnMessage(kImportCsv, &CContactPage::OnCommandOf<kImportCsv>),
            OnMessage(kImportVcf, &CContactPage::OnCommandOf<kImportVcf>),
            OnMessage(kSyncOutlook, &CContactPage::OnCommandOf<kSyncOutlook>),
            OnMessage(kTreeMouseMove, &CContactPage::OnIgnored),
            OnMessage(kListMouseMove, &CContactPage::OnIgnored),
            OnMessage(kEditorMouseMove, &CContactPage::OnIgnored),
            OnMessage(kSearchChanged, &CContactPage::OnSearchChanged),
            OnMessage(kCallButtons, &CContactPage::OnCallButtons),
            OnMessage(kSaved, &CContactPage::OnSavedMessage),
            OnMessage(kAddNumberCommand, &CContactPage::OnAddNumberCommand),
            OnMessage(kReplyCommand, &CContactPage::OnReplyCommand),
            OnMessage(kDeleteRecordsCommand, &CContactPage::OnDeleteRecordsCommand),
        }};
    return &map;
}

// ---------------------------------------------------------------------------------------
// Creation

int CContactPage::OnCreate() {
    // The order matters: FindToolbar and CreateChildren look up nodes under the root that
    // AttachLayout finds, and the helpers take pointers to child windows made just before. A
    // result of -1 makes the window creation fail.
    if (!AttachLayout()) {
        return -1;
    }
    FindToolbar();
    if (!CreateChildren()) {
        return -1;
    }
    m_dataHelper.SetPage(this);
    m_dataHelper.SetControls(&m_wndTree, &m_treeSource, &m_wndList, &m_listFiller, &m_wndEditor);
    m_searchHelper.SetTargets(&m_wndList, &m_wndCallRecord);
    // A page made while a phone is connected works on that phone's contacts.
    OnConnected();
    // Posted, so that the first load starts after the creation has returned and the window is
    // complete.
    PostMessage(kFirstShow);
    return 0;
}

bool CContactPage::AttachLayout() {
    const HWND window = GetSafeHwnd();
    if (!WindowManager_Attach(vexa::app::AppStyle(), window, skin::kLayout)) {
        LOG_Error("[CContactPage] The layout contact_page cannot be attached.%s:%d", __FILE__,
                  __LINE__);
        return false;
    }
    m_pRoot = GetPluginByName(window, skin::kLayout);
    if (!m_pRoot) {
        LOG_Error("[CContactPage] The node contact_page is missing.%s:%d", __FILE__, __LINE__);
        return false;
    }
    return true;
}

void CContactPage::FindToolbar() {
    const auto find = [this](const wchar_t* name) { return m_pRoot->FindChild(name); };
    m_pExport = find(skin::kExport);
    m_pDelete = find(skin::kDelete);
    for (IPlugin* button : {m_pExport, m_pDelete}) {
        if (button) {
            button->SetDisabled(1);
            Plugin_Redraw(button, 1);
        }
    }
    m_pMore = find(skin::kMore);
    m_pRefresh = find(skin::kRefresh);
    m_pCallRecordButtons = find(skin::kCallRecordButtons);
    m_pContactButtons = find(skin::kContactButtons);
    if (m_pCallRecordButtons) {
        Plugin_SetVisible(m_pCallRecordButtons, 0);
        Plugin_Redraw(m_pCallRecordButtons, 1);
    }
    if (m_pContactButtons) {
        Plugin_SetVisible(m_pContactButtons, 1);
        Plugin_Redraw(m_pContactButtons, 1);
    }
    m_pDeleteRecord = find(skin::kDeleteRecord);
    m_pReplyRecord = find(skin::kReplyRecord);
}

bool CContactPage::CreateOver(CWnd& child, const wchar_t* placeholder, UINT id, DWORD style) {
    if (child.GetSafeHwnd()) {
        return true;
    }
    IPlugin* host = m_pRoot->FindChild(placeholder);
    // Without a placeholder the rectangle stays empty: the child is still made, at zero size, and
    // is not tied to the layout.
    RECT rect{};
    if (host) {
        host->GetRect(&rect);
    }
    if (!child.CreateEx(0, L"AfxWnd", L"", WS_CHILD | style, rect, GetSafeHwnd(), id)) {
        LOG_Error("[CContactPage] The child over %ls cannot be made.%s:%d", placeholder, __FILE__,
                  __LINE__);
        return false;
    }
    if (host) {
        host->AttachWindow(child.GetSafeHwnd());
    }
    return true;
}

bool CContactPage::CreateChildren() {
    // The search box.
    if (!m_wndSearch.GetSafeHwnd()) {
        IPlugin* host = m_pRoot->FindChild(skin::kSearch);
        RECT rect{};
        if (host) {
            host->GetRect(&rect);
        }
        if (!m_wndSearch.Create(rect, this, kSearchId)) {
            return false;
        }
        if (host) {
            host->AttachWindow(m_wndSearch.GetSafeHwnd());
        }
        m_wndSearch.Clear();
        m_wndSearch.m_hNotifyWnd = GetSafeHwnd();
        m_wndSearch.m_nNotifyMessage = kSearchChanged;
        m_wndSearch.m_edit.SetHintBitmap(kContactHint);
    }
    // The editor, the list and the tree.
    m_wndEditor.m_hEditOwner = GetSafeHwnd();
    m_wndEditor.m_nSaveMsg = kSaveEdits;
    m_wndEditor.m_nCancelMsg = kCancelEdits;
    m_wndEditor.m_hPageOwner = GetSafeHwnd();
    m_wndEditor.m_nFavoriteOnMsg = kAddFavorite;
    m_wndEditor.m_nFavoriteOffMsg = kRemoveFavorite;
    m_wndEditor.m_nSendSmsMsg = kEditorSendSms;
    m_wndEditor.m_nSendMailMsg = kEditorSendMail;
    m_wndEditor.m_nPointerMsg = kEditorMouseMove;
    if (!CreateOver(m_wndEditor, skin::kEditor, kEditorId, WS_VISIBLE)) {
        return false;
    }
    CPbListWnd::Targets targets;
    targets.page = GetSafeHwnd();
    m_wndList.SetTargets(targets);
    if (!CreateOver(m_wndList, skin::kList, kListId, WS_VISIBLE)) {
        return false;
    }
    m_wndTree.SetNotifyTarget(GetSafeHwnd(), kNodeChanged, kGroupCommand, kTreeMouseMove);
    if (!CreateOver(m_wndTree, skin::kTree, kTreeId, WS_VISIBLE)) {
        return false;
    }
    m_treeSource.SetTree(&m_wndTree);
    // The load animation, hidden.
    if (!m_wndAnimation.GetSafeHwnd()) {
        IPlugin* host = m_pRoot->FindChild(skin::kAnimation);
        m_wndAnimation.SetBkgStyle(skin::kAnimationBackground);
        if (!m_wndAnimation.Create(WS_CHILD, RECT{}, this, kAnimationId)) {
            return false;
        }
        if (host) {
            host->AttachWindow(m_wndAnimation.GetSafeHwnd());
            Plugin_SetVisible(host, 0);
        }
    }
    m_wndAnimation.ShowWindow(SW_HIDE);
    // The animation's run event stays unset until SetToolbarState shows it for a load.
    m_wndAnimation.m_hRunEvent.Reset();
    // The call-record view, hidden.
    CCallRecordWnd::Targets viewTargets;
    viewTargets.page = GetSafeHwnd();
    m_wndCallRecord.SetTargets(viewTargets);
    // Made without WS_VISIBLE, unlike the other three: the page starts in contact view, and
    // CallViewShown reads the view from this window's visibility.
    if (!CreateOver(m_wndCallRecord, skin::kCallRecordView, kCallRecordId, 0)) {
        return false;
    }
    m_wndCallRecord.ShowWindow(SW_HIDE);
    return true;
}

void CContactPage::OnDestroy() {
    // No search may reach the windows that are going.
    m_searchHelper.Stop(0);
    CTabPageWnd::OnDestroy();
}

// ---------------------------------------------------------------------------------------
// Loading

LRESULT CContactPage::OnFirstShow(WPARAM, LPARAM) {
    // The scope lasts until the method returns and must be tested: when it is false, nothing is
    // loaded or drawn here.
    DeviceOperationScope operation(kSourceName, __LINE__);
    if (!operation) {
        return 0;
    }
    Plugin_Redraw(m_pRoot, 1);
    for (CWnd* child : {static_cast<CWnd*>(&m_wndSearch), static_cast<CWnd*>(&m_wndEditor),
                        static_cast<CWnd*>(&m_wndList), static_cast<CWnd*>(&m_wndTree)}) {
        child->UpdateWindow();
    }
    if (NeedsData()) {
        RequestData();
    } else {
        RebuildTree();
    }
    return 0;
}

bool CContactPage::NeedsData() const {
    vexa::TSession* session = CurrentSession();
    // Without a session or one of its systems there is nothing to ask for, so the answer is no.
    // Otherwise one missing half is enough: with call records loaded and contacts not, the page
    // requests a load.
    if (!session) {
        return false;
    }
    vexa::TCallRecordSystem* calls = session->GetCallRecordSystem();
    vexa::TContactSystem* contacts = session->GetContactSystem();
    if (!calls || !contacts) {
        return false;
    }
    return !calls->IsLoaded() || !contacts->IsLoaded();
}

void CContactPage::RequestData() {
    SetToolbarState(kLoading);
    if (CWnd* frame = AfxGetMainWnd()) {
        frame->PostMessage(vexa::VM_LOAD_PAGE_DATA, vexa::kPageContacts, 1);
    }
}

void CContactPage::RebuildTree() {
    // The view on screen is kept, but not the selected node: a page showing received calls goes
    // back to all calls, one showing a group to all contacts.
    const ContactNodeId shown = CallViewShown() ? node::kAllCalls : node::kAllContacts;
    m_wndTree.Clear();
    m_treeSource.Build(shown);
    m_wndCallRecord.RegroupRecords();
    // The cached contacts are new: the search takes their readings afresh.
    m_searchHelper.ResetIndex();
    // Posted, so the view is filled after this method has ended and the caller has given up its
    // operation scope, which ShowNode takes itself.
    PostMessage(kNodeChanged, static_cast<WPARAM>(shown), static_cast<LPARAM>(node::kNone));
    ClearReloadedFlags();
}

void CContactPage::OnShow() {
    // Missing data means a full load. Data that is loaded but was renewed elsewhere needs only a
    // new tree, and with neither the page keeps what it shows.
    if (NeedsData()) {
        Reload();
    } else if (AnyReloadedFlag()) {
        SetToolbarState(kLoaded);
        RebuildTree();
    }
}

void CContactPage::OnConnected() {
    vexa::TSession* session = CurrentSession();
    // The null of a missing session is passed on as well, so no helper keeps the contact system of
    // a phone that has gone. A new holder of that pointer has to be rebound here too.
    m_pContacts = session ? session->GetContactSystem() : nullptr;
    m_listFiller.Rebind(m_pContacts);
    m_dataHelper.Rebind(m_pContacts);
    m_treeSource.Rebind(m_pContacts);
    m_searchHelper.ResetIndex();
}

void CContactPage::OnDataLoaded(int result) {
    DeviceOperationScope operation(kSourceName, __LINE__);
    if (!operation) {
        return;
    }
    if (result == 1) {
        SetToolbarState(kLoaded);
        RebuildTree();
    } else if (result == 0) {
        SetToolbarState(kLoadFailed);
        ShowMessageBoxById(0, kLoadFailedText, MB_OK, this);
    }
    // 2 (cancelled): the page stays loading until the next reload.
}

void CContactPage::Reload() {
    // The loader frees the cached contacts: no search may still read them.
    StopSearch();
    // The windows are emptied before the load is requested, because their rows and the shown
    // contact would point into the cache being replaced.
    m_wndTree.Clear();
    m_wndList.Clear();
    ResetEditor();
    m_wndCallRecord.ClearRecords();
    m_searchHelper.ResetIndex();
    DeviceOperationScope operation(kSourceName, __LINE__);
    if (operation) {
        RequestData();
    }
}

bool CContactPage::AnyReloadedFlag() const {
    return (m_pContactsReloaded && *m_pContactsReloaded != 0) ||
           (m_pCallRecordsReloaded && *m_pCallRecordsReloaded != 0);
}

void CContactPage::ClearReloadedFlags() {
    for (std::atomic<int>* flag : {m_pContactsReloaded, m_pCallRecordsReloaded}) {
        if (flag) {
            *flag = 0;
        }
    }
}

void CContactPage::SetToolbarState(int state) {
    m_nToolbarState = state;
    // Only the loaded state enables creating, importing, merging and searching; loading and a
    // failed load both block them.
    const bool loaded = state == kLoaded;
    for (const wchar_t* name : {skin::kNewContact, skin::kImport, skin::kMerge}) {
        if (IPlugin* button = m_pRoot->FindChild(name)) {
            button->SetDisabled(loaded ? 0 : 1);
            Plugin_Redraw(button, 1);
        }
    }
    // Disabled in each state, even when loaded, because they depend on checked rows; OnListNotice
    // and OnCallButtons enable them later.
    for (IPlugin* button : {m_pExport, m_pDelete, m_pRoot->FindChild(skin::kAddNumber),
                            m_pDeleteRecord, m_pReplyRecord}) {
        if (button) {
            button->SetDisabled(1);
            Plugin_Redraw(button, 1);
        }
    }
    if (m_wndSearch.GetSafeHwnd()) {
        m_wndSearch.EnableWindow(loaded ? TRUE : FALSE);
    }
    if (m_pRefresh) {
        // The button and the animation take turns: only during a load is the button hidden and the
        // animation run.
        Plugin_SetVisible(m_pRefresh, state == kLoading ? 0 : 1);
        Plugin_Redraw(m_pRefresh, 1);
    }
    IPlugin* host = m_pRoot->FindChild(skin::kAnimation);
    if (state == kLoading) {
        if (host) {
            Plugin_SetVisible(host, 1);
        }
        m_wndAnimation.ShowWindow(SW_SHOW);
        m_wndAnimation.m_hRunEvent.Set();
    } else {
        m_wndAnimation.m_hRunEvent.Reset();
        m_wndAnimation.ShowWindow(SW_HIDE);
        if (host) {
            Plugin_SetVisible(host, 0);
        }
    }
    Plugin_Redraw(m_pRoot, 1);
}

// ---------------------------------------------------------------------------------------
// Nodes and views

LRESULT CContactPage::OnNodeChangedMessage(WPARAM wParam, LPARAM lParam) {
    if (!ConfirmSaveOfEdits()) {
        return 0;
    }
    // The box is disabled during the switch, so no search can be typed while the list is being
    // filled, which may happen on a worker behind a modal dialog.
    m_wndSearch.EnableWindow(FALSE);
    ShowNode(static_cast<ContactNodeId>(wParam), static_cast<ContactNodeId>(lParam), nullptr);
    // Read after ShowNode, so the hint fits the new view.
    m_wndSearch.m_edit.SetHintBitmap(CallViewShown() ? kCallRecordHint : kContactHint);
    m_wndSearch.EnableWindow(TRUE);
    return 0;
}

void CContactPage::StopSearch() {
    m_searchHelper.Stop(kSearchStopWaitMs);
}

void CContactPage::ShowNode(ContactNodeId id, ContactNodeId oldNode, vexa::Contact* select) {
    // A running search writes to the same list and call view, so it has to end before they are
    // filled.
    StopSearch();
    m_nCurrentNode = id;
    DeviceOperationScope operation(kSourceName, __LINE__);
    if (!operation) {
        return;
    }
    if (node::IsCallRecordNode(id) || id == node::kCallRecordRoot) {
        tlyo_record(kCallRecordNodeEvent);
        m_wndSearch.Clear();
        m_wndCallRecord.RegroupRecords();
        ShowCallView(true);
        m_wndCallRecord.ShowKind(id);
        // Fills the hidden list for no node, so it does not keep the contacts of the node left
        // behind.
        m_listFiller.FillForNode(node::kNone, nullptr);
        return;
    }
    ShowCallView(false);
    tlyo_record(kContactNodeEvent);
    // Both sizes count, the old node's for the list being given up and the new one's for the list
    // being built. With one of them at the limit or above, the fill runs behind the wait dialog.
    const bool direct = m_dataHelper.GetNodeContactCount(id) < kDirectFillLimit &&
                        m_dataHelper.GetNodeContactCount(oldNode) < kDirectFillLimit;
    FillList(id, select, !direct);
    m_wndSearch.Clear();
}

void CContactPage::FillList(ContactNodeId id, vexa::Contact* select, bool behindWaitDialog) {
    if (!behindWaitDialog) {
        m_listFiller.FillForNode(id, select);
        return;
    }
    ++m_nWaitedFills;
    CAnimateDialogNoCaption dialog(this);
    // Declared after the dialog and therefore destroyed before it, as the task uses the dialog by
    // reference. Its Close ends DoModal, so the caller goes on after the fill.
    WorkerTask worker([this, &dialog, id, select] {
        dialog.SetTipText(LoadResString(kPleaseWaitText));
        m_listFiller.FillForNode(id, select);
        dialog.Close(1);
    });
    worker.Start();
    dialog.DoModal();
    UpdateWindow();
}

bool CContactPage::CallViewShown() const {
    // IsWindowVisible also asks the parents, so the answer is false while the page itself is
    // hidden, whichever view it holds.
    return m_wndCallRecord.GetSafeHwnd() && m_wndCallRecord.IsWindowVisible();
}

void CContactPage::ShowCallView(bool callView) {
    // A change within one view, such as from missed to received calls, ends here without moving or
    // redrawing anything.
    if (CallViewShown() == callView) {
        return;
    }
    IPlugin* place =
        m_pRoot->FindChild(callView ? skin::kAnimationPlaceCall : skin::kAnimationPlaceContact);
    // Each view has its own place for the animation. With the place at left 200, the animation
    // goes to 200 and the refresh button to 186; without a place both stay where they are.
    if (place) {
        if (IPlugin* host = m_pRoot->FindChild(skin::kAnimation)) {
            host->SetLeft(place->GetLeft());
            host->SetTop(place->GetTop());
        }
        if (m_pRefresh) {
            m_pRefresh->SetLeft(place->GetLeft() - kRefreshBeforeAnimation);
            Plugin_Redraw(m_pRefresh, 1);
        }
    }
    const auto show = [this](CWnd& window, const wchar_t* host, bool shown) {
        if (IPlugin* node = m_pRoot->FindChild(host)) {
            Plugin_SetVisible(node, shown ? 1 : 0);
        }
        window.ShowWindow(shown ? SW_SHOW : SW_HIDE);
    };
    show(m_wndList, skin::kList, !callView);
    show(m_wndEditor, skin::kEditor, !callView);
    show(m_wndCallRecord, skin::kCallRecordView, callView);
    if (m_pContactButtons) {
        Plugin_SetVisible(m_pContactButtons, callView ? 0 : 1);
        Plugin_Redraw(m_pContactButtons, 1);
    }
    if (m_pCallRecordButtons) {
        Plugin_SetVisible(m_pCallRecordButtons, callView ? 1 : 0);
        Plugin_Redraw(m_pCallRecordButtons, 1);
    }
    Plugin_Redraw(m_pRoot, 1);
}

void CContactPage::ResetEditor() {
    m_wndEditor.ShowSelection(nullptr, 0);
    m_wndEditor.ShowNoContact();
}

LRESULT CContactPage::OnListNotice(WPARAM wParam, LPARAM lParam) {
    if (!ConfirmSaveOfEdits()) {
        return 0;
    }
    auto* contact = reinterpret_cast<vexa::Contact*>(wParam);
    const std::vector<PbRow>& checked = m_wndList.CheckedRows();
    // A notice without a contact falls back to the first checked row, so with rows checked the
    // editor is not emptied.
    if (!contact && !checked.empty()) {
        contact = m_wndList.ContactOfRow(checked.front());
    }
    // 1 asks for a single contact, so the editor leaves its selection display first. Other values
    // report a change of the checks.
    if (lParam == 1) {
        m_wndEditor.ShowSelection(nullptr, 0);
        if (contact) {
            m_wndEditor.ShowContact(contact);
        } else {
            m_wndEditor.ShowNoContact();
        }
        return 0;
    }
    const bool any = !checked.empty();
    for (IPlugin* button : {m_pExport, m_pDelete}) {
        if (button) {
            button->SetDisabled(any ? 0 : 1);
            Plugin_Redraw(button, 1);
        }
    }
    // With three rows checked the editor gets the count 3 and one contact; with none it keeps what
    // it shows.
    if (any) {
        m_wndEditor.ShowSelection(contact, static_cast<int>(checked.size()));
    }
    return 0;
}

LRESULT CContactPage::OnCallButtons(WPARAM wParam, LPARAM lParam) {
    // The two parameters work in opposite ways: a nonzero wParam disables adding, a zero lParam
    // disables deleting and replying. With 0 and 2 all three are enabled.
    if (IPlugin* add = m_pRoot->FindChild(skin::kAddNumber)) {
        add->SetDisabled(wParam != 0 ? 1 : 0);
        Plugin_Redraw(add, 1);
    }
    for (IPlugin* button : {m_pDeleteRecord, m_pReplyRecord}) {
        if (button) {
            button->SetDisabled(lParam == 0 ? 1 : 0);
            Plugin_Redraw(button, 1);
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------------------
// Search

LRESULT CContactPage::OnSearchChanged(WPARAM wParam, LPARAM) {
    if (m_wndTree.SelectedElement()) {
        m_wndTree.Select(nullptr);
        m_wndTree.RefreshList();
        Invalidate();
    }
    const auto* committed = reinterpret_cast<const std::wstring*>(wParam);
    // wParam may point to the sender's text, which is copied here at once; without it, the text is
    // read from the box.
    const std::wstring text = committed ? *committed : m_wndSearch.GetText();
    if (CallViewShown()) {
        tlyo_record(kCallRecordSearchEvent);
        // Page and view are both set to all calls, so the search is not limited to the kind chosen
        // before.
        m_nCurrentNode = node::kAllCalls;
        m_wndCallRecord.m_nCurrentKind = node::kAllCalls;
        m_searchHelper.SetMode(CContactSearchHelper::kSearchCallRecords);
    } else {
        tlyo_record(kContactSearchEvent);
        ResetEditor();
        m_searchHelper.SetMode(CContactSearchHelper::kSearchContacts);
    }
    // Comes after SetMode in both views, so that the new text is looked up in the right records.
    m_searchHelper.SetQuery(text);
    return 0;
}

// ---------------------------------------------------------------------------------------
// Toolbar

LRESULT CContactPage::OnPluginEventMessage(WPARAM wParam, LPARAM lParam) {
    const auto* args = reinterpret_cast<const PluginEventArgs*>(lParam);
    return args ? DispatchPluginEvent<CContactPage>(*this, kEvents,
                                                    reinterpret_cast<IPlugin*>(wParam), *args)
                : 0;
}

LRESULT CContactPage::OnRefreshClicked(IPlugin*, int, int) {
    if (!ConfirmSaveOfEdits()) {
        return 0;
    }
    Reload();
    return 0;
}

LRESULT CContactPage::OnLaterPartEvent(IPlugin* node, int, int) {
    LOG_Info("[CContactPage] %ls is not offered yet.%s:%d", node ? node->GetName() : L"", __FILE__,
             __LINE__);
    return 0;
}

LRESULT CContactPage::OnLaterPartMessage(WPARAM, LPARAM) {
    return 0;
}

// ---------------------------------------------------------------------------------------
// Call log commands

LRESULT CContactPage::OnCallRecordTool(IPlugin* node, int, int) {
    // A view compares the characters, not the pointers; a missing node or name becomes empty and
    // matches no button.
    const std::wstring_view name = node && node->GetName() ? node->GetName() : L"";
    if (name == skin::kAddNumber) {
        // Posted like the other two, so the button's click handler returns before a command opens
        // a dialog.
        PostMessage(kAddNumberCommand);
    } else if (name == skin::kReplyRecord) {
        PostMessage(kReplyCommand);
    } else if (name == skin::kDeleteRecord) {
        PostMessage(kDeleteRecordsCommand);
    }
    return 0;
}

LRESULT CContactPage::OnAddNumberCommand(WPARAM, LPARAM) {
    tlyo_record(kAddNumberEvent);
    DeviceOperationScope operation(kSourceName, __LINE__);
    if (!operation) {
        return 0;
    }
    m_wndCallRecord.AddCheckedToContacts();
    m_treeSource.RefreshAllCounts();
    return 0;
}

LRESULT CContactPage::OnReplyCommand(WPARAM, LPARAM) {
    tlyo_record(kReplyEvent);
    // Tested before the operation scope is taken, so the message box does not hold it.
    const std::wstring recipients = m_wndCallRecord.GetRecipientsText();
    if (recipients.empty()) {
        ShowMessageBoxById(0, kNoRecipientText, MB_OK, this);
        return 0;
    }
    DeviceOperationScope operation(kSourceName, __LINE__);
    if (!operation) {
        return 0;
    }
    // The scope above lives as long as the modal dialog, so the device operation covers writing
    // the message as well.
    CSmsEditDlg dialog(this, CSmsEditDlg::kModeNew);
    dialog.recipientsText = recipients;
    dialog.DoModal();
    return 0;
}

LRESULT CContactPage::OnDeleteRecordsCommand(WPARAM, LPARAM) {
    tlyo_record(kDeleteRecordsEvent);
    // After a search the kind is all calls, since OnSearchChanged sets it.
    m_wndCallRecord.DeleteChecked(m_wndCallRecord.m_nCurrentKind);
    return 0;
}
