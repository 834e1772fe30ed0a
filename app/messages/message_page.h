// The messages page, the Messages tab of the main window (layout "message_page"). On the
// left the conversation tree: a root item for all conversations with one leaf per phone
// number (name, message count, unread mark) and a root item for the drafts, sorted by time,
// name or count in either direction. On the right a caption line and the content views, with
// the compose box under the one-conversation view; a toolbar with new SMS and MMS, import,
// export, delete and refresh, and a search box on top.
//
// The main window creates the page on the first click of its tab, attached to its
// placeholder "message_page", and then calls the tab-page notices, OnSmsArrived after a
// pushed SMS and, on its refresh message, RebuildConversations, UpdateDraftCount and
// RefreshCurrentView. The page asks the main window for the phone data (VM_LOAD_PAGE_DATA)
// and builds itself from the data systems' caches once they are loaded.
//
// The content views (msg_page_views.h) show all conversations, one conversation or the
// drafts as HTML pages, each made on first use and refreshed lazily through its stale flag
// (message_page_switching.cpp). The message commands (message_page_commands.cpp) import and
// export messages, resend failed ones, check forwards, open the SMS edit dialog to write,
// forward or edit a message, run the MMS composer and save what it composed as drafts; the
// quick add of a contact is the contacts subsystem's, plugged in by the main window.
// Deleting runs behind a progress dialog (message_page_delete.cpp); the refresh paths after
// changes live in message_page_refresh.cpp.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/messages/message_list_model.h"
#include "app/ui/animate_wnd.h"
#include "app/ui/search_box.h"
#include "app/ui/skinned_window.h"
#include "app/ui/tab_page_wnd.h"
#include "platform/ui/edit.h"
#include "platform/ui/tray_icon.h"

namespace vexa {
class TContactSystem;
}  // namespace vexa

class CAnimateDialog;
class CMsgContentView;
class CVexaProgressDlg;
struct QuickReplyOutcome;
struct SelectedMessage;
class CQuickReplyWnd;
class CMsgPageTotalConfView;
class IMessageFileChooser;
class MediaMsg;
namespace vexa {
class MMS;
}  // namespace vexa
namespace vexa::messages {
struct MmsSendOutcome;
}  // namespace vexa::messages
class CMsgPageConfView;
class CMsgPageDraftView;

namespace vexa::messages::message_page_skin {
inline constexpr wchar_t kLayout[] = L"message_page";
inline constexpr wchar_t kSortButton[] = L"time_sort_message_btn";
inline constexpr wchar_t kSortMenuButton[] = L"time_sort_Icon_btn";
inline constexpr wchar_t kCaption[] = L"messages_of_contact_static";
inline constexpr wchar_t kNewMessageButton[] = L"new_message_btn";
inline constexpr wchar_t kNewMmsButton[] = L"new_MMS_message_btn";
inline constexpr wchar_t kImportButton[] = L"import_message_btn";
inline constexpr wchar_t kExportButton[] = L"export_message__btn";
inline constexpr wchar_t kRefreshButton[] = L"refresh_message_btn";
inline constexpr wchar_t kDeleteButton[] = L"delete_messages_btn";
inline constexpr wchar_t kAddToContactsButton[] = L"message_page_addNumToPhoneBook_btn";
inline constexpr wchar_t kListCaption[] = L"caption_of_msg_list";
inline constexpr wchar_t kQuickReplyLine[] = L"qucik_reply_draw_line_layout";
inline constexpr wchar_t kQuickReplyHost[] = L"edit_and_send_msg_hwndobj";
inline constexpr wchar_t kTreeList[] = L"listboxex_message";
inline constexpr wchar_t kRootTemplate[] = L"msg_tree_root_node";
inline constexpr wchar_t kLeafTemplate[] = L"msg_tree_leaf_node";
inline constexpr wchar_t kSelectAll[] = L"select_all_messages_checkbox";
inline constexpr wchar_t kScrollBar[] = L"scrollbar_vert_message";
inline constexpr wchar_t kGroupByNumber[] = L"message_page_total_view_telnumber";
inline constexpr wchar_t kGroupByTime[] = L"message_page_total_view_time";
inline constexpr wchar_t kSearch[] = L"search_ctrl";
inline constexpr wchar_t kLoadingAnimation[] = L"load_message_animation";
inline constexpr wchar_t kTotalViewHost[] = L"message_page_view_total_conference_hwndObj";
inline constexpr wchar_t kConversationViewHost[] = L"message_page_view_conference_hwndObj";
inline constexpr wchar_t kDraftViewHost[] = L"message_page_view_draft_hwndObj";
// The background style of the loading animation.
inline constexpr wchar_t kLoadingBackground[] = L"style_rect_239";
}  // namespace vexa::messages::message_page_skin

// A tree item's place: kind 1 the conversations root, 2 a conversation leaf (index into the
// page's summaries), 3 the drafts root.
struct TreeItemInfo {
    int kind = -1;
    int index = -1;
};

// The sort keys' pop-up menu: three commands, one of them checked.
class CSortMenu {
  public:
    void Append(UINT id, const std::wstring& text) { items_.push_back({id, text}); }
    void CheckById(UINT id, bool checked);
    void CheckByPosition(std::size_t position, bool checked);
    bool IsChecked(UINT id) const;
    // Shows the menu at the screen point; the chosen command goes to the owner as WM_COMMAND.
    void Track(POINT at, HWND owner) const;
    void Destroy() { items_.clear(); }
    const std::vector<MenuCommand>& Items() const { return items_; }

  private:
    std::vector<MenuCommand> items_;
};

class CMessagePage : public CTabPageWnd {
  public:
    // Messages of the page (WM_USER + n).
    static constexpr UINT kSearchTextChanged = WM_USER + 101;  // 1125
    static constexpr UINT kQuickReplyOutcome = WM_USER + 105;  // 1129
    static constexpr UINT kSendStarting = WM_USER + 107;       // 1131
    static constexpr UINT kDeleteOne = WM_USER + 109;          // 1133
    static constexpr UINT kForward = WM_USER + 110;            // 1134
    static constexpr UINT kSendFinished = WM_USER + 111;       // 1135
    static constexpr UINT kEdit = WM_USER + 112;               // 1136
    static constexpr UINT kBuildPage = WM_USER + 113;          // 1137
    static constexpr UINT kSelectionChanged = WM_USER + 115;   // 1139
    static constexpr UINT kEditDialogOutcome = WM_USER + 116;  // 1140
    static constexpr UINT kContactAdded = WM_USER + 117;       // 1141
    static constexpr UINT kResend = WM_USER + 118;             // 1142
    static constexpr UINT kSendClicked = WM_USER + 120;        // 1144
    // The deferred-refresh thread hands its refresh to the page.
    static constexpr UINT kDeferredRefresh = WM_USER + 130;

    // Ids of the page's child windows and sort commands.
    static constexpr UINT kHiddenEditId = 99999;
    static constexpr UINT kSearchBoxId = 9111;
    static constexpr UINT kQuickReplyId = 9112;
    static constexpr UINT kLoadingAnimationId = 100;
    static constexpr UINT kSortByTime = 1001;
    static constexpr UINT kSortByName = 1002;
    static constexpr UINT kSortByCount = 1003;

    // Results of the MMS composer's run and of the quick add of a contact.
    static constexpr int kComposerSent = 10;
    static constexpr int kComposerSaved = 20;
    static constexpr int kQuickAddCreated = 0;
    static constexpr int kQuickAddFailed = 1;
    static constexpr int kQuickAddCancelled = 2;

    // The pause of the deferred-refresh thread between two looks at `busy`.
    static constexpr int kRefreshPollMs = 200;
    // Short messages deleted per request to the phone.
    static constexpr std::size_t kSmsDeleteBatch = 30;

    CMessagePage();
    ~CMessagePage() override;

    // Before Create: the program-wide flags that the SMS and MMS loaders set after every load
    // (null: none); the page reads them when shown and clears them when it rebuilds.
    void SetReloadedFlags(std::atomic<int>* shortMessages, std::atomic<int>* mediaMessages);

    void OnShow() override;
    void OnHide() override {}
    void OnConnected() override;
    void OnDisconnected() override {}
    void OnDataLoaded(int result) override;
    BOOL PreTranslateMessage(MSG* msg) override { return CTabPageWnd::PreTranslateMessage(msg); }

    // Asks the main window for the phone data, or rebuilds from the caches when they are
    // loaded and no reload is forced. Nothing without a connected session.
    void RequestPageData(bool force);
    bool NeedsPhoneData() const;
    // 0 loading, 1 ready, 2 failed.
    void SetControlsState(int state);
    void ClearPage();
    void ClearTree();
    void DestroyViews();
    void ResetViews();

    // The tree.
    void BuildTree();
    void AddConversationLeaves(IPlugin* leafTemplate);
    void SetLeafText(const typCONFERINFO& summary, IPlugin* leaf);
    void RefreshLeaves();
    void UpdateDraftCount();
    bool UpdateConversationName(const std::wstring& number);
    TreeItemInfo FindTreeEntry(IPlugin* item) const;
    IPlugin* FindTreeItem(int kind, int index) const;
    int FindConversationIndex(const std::wstring& number) const;
    bool SelectConversationByNumber(const std::wstring& number);
    void ReselectCurrentItem();
    void SortConversations();
    void CreateSortMenu();
    void SetSortButtonCaption(const std::wstring& label, bool ascending);

    // Refreshing after changes.
    void RebuildConversations();
    void OnSmsArrived(const std::wstring& number);
    void RefreshConversation(const std::wstring& number, bool added, int count);
    bool UpdateConversation(const std::wstring& number, bool added, int count);
    // Brings the lists up to date after the compose box or the SMS edit dialog reported;
    // `editMode` 2 is an edited draft. The result is state - 1 for a state that reports
    // nothing, else 0.
    int OnSendOutcome(const QuickReplyOutcome& record, int editMode);

    // The content views: 0 all conversations, 1 one conversation, 2 drafts. Each is made on
    // the first switch to its kind and shown in place of the others.
    void SwitchToItem(IPlugin* item);
    void ShowAllConversations();
    void OpenConversation(int index, IPlugin* leaf);
    void ShowConversation(const typCONFERINFO& summary);
    // Shows the conversation or the root that the tree starts with after a build.
    void SelectInitialView();
    void SwitchView();
    void CreateView();
    IPlugin* GetViewHost(int kind) const;
    void DestroyCurrentView();
    // Refreshes the shown content view when it is stale.
    void RefreshCurrentView();
    void SetCaption(bool withAddButton, const std::wstring& text);
    void SetConversationCaption(const typCONFERINFO& summary);
    void SetSelectAllCheck(bool checked);
    void MarkConversationRead(const typCONFERINFO& summary);
    void SetExportDeleteEnabled(bool disabled);

    CMsgContentView* View(int kind) const;
    CMsgContentView* CurrentView() const { return currentView; }
    CMsgPageTotalConfView* TotalView() const { return totalView_.get(); }
    CMsgPageConfView* ConversationView() const { return conversationView_.get(); }
    CMsgPageDraftView* DraftView() const { return draftView_.get(); }
    // The compose box under the one-conversation view (null when it could not be made).
    CQuickReplyWnd* QuickReply() const { return quickReply_.get(); }
    int ViewKind() const { return viewKind; }

    // Deleting messages: confirms, deletes on the phone behind a progress dialog and
    // returns the messages that are gone (empty when cancelled or nothing went).
    void DeleteSelection(bool single, const std::vector<SelectedMessage>& request);
    std::vector<SelectedMessage> ConfirmAndDelete(CWnd* parent, bool single,
                                                  const std::vector<SelectedMessage>& request);
    // Appends to `result` each requested message that the re-read list no longer holds
    // (same id and same type: SMS and MMS ids are counted apart on the phone).
    static void CollectDeleted(const MsgInfoList& list, const std::vector<SelectedMessage>& request,
                               std::vector<SelectedMessage>& result);

    // State, for the main window and tests.
    bool IsBusy() const { return busy; }
    // The content views mark the page busy while they handle a click.
    void SetBusy(bool value) { busy = value; }
    MessageListModel& ListModel() { return listModel; }
    vexa::TContactSystem* ContactSystem() const { return contactSystem; }
    bool IsRefreshPending() const { return refreshPending; }
    int ControlsState() const { return controlsState_; }
    const ConferInfoList& Summaries() const { return summaries; }
    const MessageListModel& Model() const { return listModel; }
    IPlugin* ConversationsRoot() const { return conversationsRoot; }
    IPlugin* DraftsRoot() const { return draftsRoot; }
    const CSortMenu& SortMenu() const { return sortMenu; }
    bool SortAscending() const { return sortAscending; }
    CAnimateWnd& LoadingAnimation() { return loadingAnimation; }
    CSearchBox& SearchBox() { return searchBox; }

    // The message commands: the toolbar's and caption line's buttons, and the content views'
    // item actions (wParam a SelectedMessage).
    LRESULT OnNewMessageClicked(IPlugin*, int, int);
    LRESULT OnNewMmsClicked(IPlugin*, int, int);
    LRESULT OnImportClicked(IPlugin*, int, int);
    LRESULT OnExportClicked(IPlugin*, int, int);
    LRESULT OnAddNumberToContacts(IPlugin*, int, int);
    LRESULT OnForward(WPARAM wParam, LPARAM lParam);
    LRESULT OnEdit(WPARAM wParam, LPARAM lParam);
    LRESULT OnResend(WPARAM wParam, LPARAM lParam);
    // Saves a composed MMS as one draft per recipient behind a wait dialog and tells the
    // user the outcome; true when every recipient's draft was saved.
    bool SaveMmsDrafts(MediaMsg* message, const std::vector<std::wstring>& recipients);
    void ReloadDrafts();
    // Reads the phone's messages again after an import.
    void ReloadAfterImport();
    // Where import and export get their files (null: the platform's dialogs).
    void SetMessageFileChooser(IMessageFileChooser* chooser);
    // The quick add of a contact for a number (null: none, the request is logged); returns
    // kQuickAddCreated, kQuickAddFailed or kQuickAddCancelled.
    std::function<int(const std::wstring& number, CWnd* parent)> quickAddContact;

    // The menu command (sort keys); always handled here.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    // Skin events of the views' caption line and the toolbar's delete.
    LRESULT OnSelectAllClicked(IPlugin*, int, int);
    LRESULT OnGroupByNumberClicked(IPlugin*, int, int);
    LRESULT OnGroupByTimeClicked(IPlugin*, int, int);
    LRESULT OnDeleteClicked(IPlugin*, int, int);

    // The stale flags of the content views (set by the main window's refresh).
    bool totalViewStale = false;
    bool conversationViewStale = false;
    bool draftViewStale = false;

  protected:
    int OnCreate() override;
    void OnDestroy() override;
    const MessageMap* GetMessageMap() const override;

  private:
    static const PluginEventEntry<CMessagePage> kEvents[];

    bool AttachLayout();
    void CreateQuickReply();
    void FindNodes();
    void CreateSearchBox();
    void CreateLoadingAnimation();
    void ClearReloadedFlags();
    bool AnyReloadedFlag() const;
    void RestoreAfterRefresh();
    void DeleteWorker(CVexaProgressDlg& dialog, const std::vector<SelectedMessage>& request,
                      std::vector<SelectedMessage>& result, bool& interrupted);
    // The number of the conversation the conversation view shows (empty without one).
    std::wstring ShownNumber() const;
    void EmptySearchBox();
    void SetUnreadMark(IPlugin* leaf, bool shown);
    void RefreshThreadProc();
    std::vector<std::wstring> SaveMmsDraftsWorker(CAnimateDialog& wait, MediaMsg* message,
                                                  const std::vector<std::wstring>& recipients);
    // After the composer sent an edited draft: the draft is deleted only when the message
    // reached every recipient.
    void AfterEditedMmsSent(std::uint64_t draftId, const vexa::messages::MmsSendOutcome& sent);
    void OverwriteOrSaveEditedMms(vexa::MMS& mms, MediaMsg* composed,
                                  const std::vector<std::wstring>& recipients);
    void ResendSms(std::uint64_t id);
    void ResendMms(std::uint64_t id);
    void StopRefreshThread();

    // Window messages.
    LRESULT OnPluginEventMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnBuildPage(WPARAM wParam, LPARAM lParam);
    LRESULT OnSendStarting(WPARAM wParam, LPARAM lParam);
    LRESULT OnSendFinished(WPARAM wParam, LPARAM lParam);
    LRESULT OnSendClickedMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnContactAdded(WPARAM wParam, LPARAM lParam);
    LRESULT OnDeferredRefresh(WPARAM wParam, LPARAM lParam);
    LRESULT OnSearchTextChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnSelectionChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnDeleteOne(WPARAM wParam, LPARAM lParam);
    LRESULT OnQuickReplyOutcome(WPARAM wParam, LPARAM lParam);
    LRESULT OnEditDialogOutcome(WPARAM wParam, LPARAM lParam);
    LRESULT OnMouseWheel(WPARAM wParam, LPARAM lParam);
    void StartRefreshThread();

    // Skin events.
    LRESULT OnSortDirectionClicked(IPlugin*, int, int);
    LRESULT OnSortMenuClicked(IPlugin*, int, int);
    LRESULT OnRefreshClicked(IPlugin*, int, int);
    LRESULT OnTreeItemClicked(IPlugin*, int, int);
    LRESULT OnTreeItemHover(IPlugin*, int, int) { return 0; }
    void GroupTotalView(bool byNumber);

    MessageListModel listModel;
    vexa::TContactSystem* contactSystem = nullptr;
    bool refreshPending = false;
    std::wstring pendingNumber;

    IPlugin* rootNode = nullptr;
    IPlugin* sortButton = nullptr;
    IPlugin* captionNode = nullptr;
    IPlugin* importButton = nullptr;
    IPlugin* exportButton = nullptr;
    IPlugin* refreshButton = nullptr;
    IPlugin* deleteButton = nullptr;
    IPlugin* addToContactsButton = nullptr;
    IPlugin* listCaptionNode = nullptr;
    IPlugin* quickReplyLine = nullptr;
    IPlugin* quickReplyHost = nullptr;
    IPlugin* treeList = nullptr;
    IPlugin* rootTemplate = nullptr;
    IPlugin* leafTemplate = nullptr;
    IPlugin* selectAllCheckbox = nullptr;
    IPlugin* scrollBar = nullptr;
    IPlugin* groupByNumberButton = nullptr;
    IPlugin* groupByTimeButton = nullptr;
    IPlugin* conversationsRoot = nullptr;
    IPlugin* draftsRoot = nullptr;

    CAnimateWnd loadingAnimation;
    CSearchBox searchBox;
    std::thread refreshThread;
    // Written by the user-interface thread, read by the deferred-refresh thread.
    std::atomic<bool> busy{false};
    std::atomic<bool> stopRefresh_{false};
    std::atomic<bool> refreshRunning_{false};
    std::mutex refreshMutex_;
    std::condition_variable refreshWake_;

    // 0 all conversations, 1 one conversation, 2 drafts.
    int viewKind = 1;
    ConferInfoList summaries;
    CSortMenu sortMenu;
    bool refreshRequested = false;
    bool sortAscending = false;
    bool sortByTime = true;
    bool sortByName = false;
    bool sortByCount = false;
    bool noConversationToSelect = false;
    std::map<IPlugin*, TreeItemInfo> treeItems;
    CEdit hiddenEdit;
    bool pendingSelection = false;
    typCONFERINFO pendingSummary;
    CMsgContentView* currentView = nullptr;
    IPlugin* currentViewHost = nullptr;

    std::unique_ptr<CMsgPageTotalConfView> totalView_;
    std::unique_ptr<CMsgPageConfView> conversationView_;
    std::unique_ptr<CMsgPageDraftView> draftView_;
    std::unique_ptr<CQuickReplyWnd> quickReply_;

    std::atomic<int>* shortMessagesReloaded_ = nullptr;
    std::atomic<int>* mediaMessagesReloaded_ = nullptr;
    int controlsState_ = 0;
    IMessageFileChooser* fileChooser_ = nullptr;
};

// Recipients for a message box, separated by "," with a line break before the 3rd, 6th,
// 9th ... one: "A,B,\nC,D,E,\nF".
std::wstring FormatFailedRecipients(const std::vector<std::wstring>& recipients);

// The one messages page while its window exists (null otherwise); the content views and
// the compose box reach the page through it.
extern CMessagePage* g_messagePage;
