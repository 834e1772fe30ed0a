// The contacts page, the Contacts tab of the main window (layout "contact_page"): the group
// tree on the left, the contact list and the contact editor beside it, or the call-record
// view in their place while a call-record node is chosen; a toolbar with the search box and
// a small load animation on top.
//
// The main window creates the page on the first click of its tab, attached to its
// placeholder "contact_page", and then calls the tab-page notices. The page asks the main
// window for the phone data (VM_LOAD_PAGE_DATA) and builds the tree from the session's
// contact cache once it is loaded; choosing a node fills the list (behind a wait dialog when
// either node holds 100 contacts or more), typing searches through the search helper, and
// the editor's save stores the contact and shows it under its storage's node. The toolbar's
// commands other than refresh come with later work.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "app/contacts/call_record_wnd.h"
#include "app/contacts/contact_data_helper.h"
#include "app/contacts/contact_edit_ctrl.h"
#include "app/contacts/contact_node_id.h"
#include "app/contacts/contact_search_helper.h"
#include "app/contacts/group_tree_data_source.h"
#include "app/contacts/pb_list_helper.h"
#include "app/contacts/pb_list_wnd.h"
#include "app/contacts/vexa_tree_ctrl.h"
#include "app/ui/animate_wnd.h"
#include "app/ui/search_box.h"
#include "app/ui/skinned_window.h"
#include "app/ui/tab_page_wnd.h"

namespace vexa {
class Contact;
class TContactSystem;
}  // namespace vexa

namespace vexa::app::contact_page_skin {
inline constexpr wchar_t kLayout[] = L"contact_page";
inline constexpr wchar_t kNewContact[] = L"new_contact";
inline constexpr wchar_t kImport[] = L"import_contact";
inline constexpr wchar_t kMerge[] = L"merge_contact";
inline constexpr wchar_t kExport[] = L"export_contact";
inline constexpr wchar_t kDelete[] = L"delete_contact";
inline constexpr wchar_t kRefresh[] = L"refresh_contact";
inline constexpr wchar_t kMore[] = L"more_oprate_contact";
inline constexpr wchar_t kCallRecordButtons[] = L"btn_for_call_record";
inline constexpr wchar_t kContactButtons[] = L"btn_for_contact";
inline constexpr wchar_t kAddNumber[] = L"add_num_to_contact";
inline constexpr wchar_t kDeleteRecord[] = L"delete_record";
inline constexpr wchar_t kReplyRecord[] = L"reply_record";
inline constexpr wchar_t kTree[] = L"tree_ctrl";
inline constexpr wchar_t kList[] = L"list_ctrl";
inline constexpr wchar_t kEditor[] = L"contact_edit_ctrl";
inline constexpr wchar_t kSearch[] = L"Contact_search_ctrl";
inline constexpr wchar_t kAnimation[] = L"load_contact_animation";
inline constexpr wchar_t kCallRecordView[] = L"call_recond_wnd";
inline constexpr wchar_t kAnimationPlaceCall[] = L"animate_place_call";
inline constexpr wchar_t kAnimationPlaceContact[] = L"animate_place_contact";
inline constexpr wchar_t kAnimationBackground[] = L"style_rect_239";
}  // namespace vexa::app::contact_page_skin

class CContactPage : public CTabPageWnd {
  public:
    // Messages of the page (WM_USER + n).
    static constexpr UINT kNodeChanged = WM_USER + 1;       // 1025 (new id, old id)
    static constexpr UINT kGroupCommand = WM_USER + 2;      // 1026
    static constexpr UINT kListNotice = WM_USER + 3;        // 1027 (contact or 0, flag)
    static constexpr UINT kFirstShow = WM_USER + 4;         // 1028
    static constexpr UINT kSaveEdits = WM_USER + 5;         // 1029
    static constexpr UINT kCancelEdits = WM_USER + 6;       // 1030
    static constexpr UINT kExportCsv = WM_USER + 7;         // 1031
    static constexpr UINT kExportVcf = WM_USER + 8;         // 1032
    static constexpr UINT kDeleteCommand = WM_USER + 9;     // 1033
    static constexpr UINT kSendSms = WM_USER + 10;          // 1034
    static constexpr UINT kChangeGroups = WM_USER + 11;     // 1035
    static constexpr UINT kSendMail = WM_USER + 12;         // 1036
    static constexpr UINT kSendCard = WM_USER + 13;         // 1037
    static constexpr UINT kAddFavorite = WM_USER + 14;      // 1038 (sent)
    static constexpr UINT kRemoveFavorite = WM_USER + 15;   // 1039 (sent)
    static constexpr UINT kEditorSendSms = WM_USER + 16;    // 1040 (name, number)
    static constexpr UINT kEditorSendMail = WM_USER + 17;   // 1041 (address)
    static constexpr UINT kTreeMouseMove = WM_USER + 20;    // 1044
    static constexpr UINT kListMouseMove = WM_USER + 21;    // 1045
    static constexpr UINT kEditorMouseMove = WM_USER + 22;  // 1046
    static constexpr UINT kSearchChanged = WM_USER + 23;    // 1047
    static constexpr UINT kCallButtons = WM_USER + 24;      // 1048
    static constexpr UINT kMoveContacts = WM_USER + 18;     // 1042
    static constexpr UINT kCopyContacts = WM_USER + 19;     // 1043
    static constexpr UINT kNewPhoneContact = WM_USER + 25;  // 1049
    static constexpr UINT kNewSimContact = WM_USER + 26;    // 1050
    static constexpr UINT kNewSim1Contact = WM_USER + 27;   // 1051
    static constexpr UINT kNewSim2Contact = WM_USER + 28;   // 1052
    static constexpr UINT kImportCsv = WM_USER + 29;        // 1053
    static constexpr UINT kImportVcf = WM_USER + 30;        // 1054
    static constexpr UINT kSaved = WM_USER + 31;            // 1055 (stored contact)
    static constexpr UINT kSyncOutlook = WM_USER + 32;      // 1056
    // The call log's commands (from its row menu and the call-record toolbar).
    static constexpr UINT kAddNumberCommand = WM_USER + 34;      // 1058
    static constexpr UINT kReplyCommand = WM_USER + 35;          // 1059
    static constexpr UINT kDeleteRecordsCommand = WM_USER + 36;  // 1060
    // Ids of the children.
    static constexpr UINT kTreeId = 100;
    static constexpr UINT kListId = 101;
    static constexpr UINT kEditorId = 102;
    static constexpr UINT kSearchId = 103;
    static constexpr UINT kAnimationId = 104;
    static constexpr UINT kCallRecordId = 105;
    // Hint bitmaps of the search box.
    static constexpr WORD kContactHint = 159;
    static constexpr WORD kCallRecordHint = 1023;
    // A node change fills the list behind a wait dialog unless both nodes hold fewer.
    static constexpr int kDirectFillLimit = 100;
    static constexpr std::uint32_t kSearchStopWaitMs = 1500;

    // Toolbar states.
    enum ToolbarState { kLoading = 0, kLoaded = 1, kLoadFailed = 2 };

    CContactPage();
    ~CContactPage() override;

    // Before Create: the program-wide flags that the contact and call-record loaders set after
    // every load (null: none); the page reads them when shown and clears them when it
    // rebuilds the tree.
    void SetReloadedFlags(std::atomic<int>* contacts, std::atomic<int>* callRecords);

    void OnShow() override;
    void OnHide() override {}
    void OnConnected() override;
    void OnDisconnected() override {}
    void OnDataLoaded(int result) override;

    bool NeedsData() const;
    void RequestData();
    void RebuildTree();
    void Reload();
    void SetToolbarState(int state);
    // Shows a node's content: the call-record view for -2 to -6, else the list filled for
    // the node with `select` as its current row.
    void ShowNode(ContactNodeId node, ContactNodeId oldNode, vexa::Contact* select);
    void ShowCallView(bool callView);
    // Before content replaces the editor's: false when the page must not go on.
    bool ConfirmSaveOfEdits();
    // Stores the editor's contact behind the wait dialog; the stored contact, or null.
    vexa::Contact* SaveEdits();

    // State, for the main window and tests.
    int ToolbarStateNow() const { return m_nToolbarState; }
    ContactNodeId CurrentNode() const { return m_nCurrentNode; }
    bool CallViewShown() const;
    CVexaTreeCtrl& Tree() { return m_wndTree; }
    CPbListWnd& List() { return m_wndList; }
    CContactEditCtrl& Editor() { return m_wndEditor; }
    CSearchBox& SearchBox() { return m_wndSearch; }
    CAnimateWnd& LoadAnimation() { return m_wndAnimation; }
    CCallRecordWnd& CallRecordView() { return m_wndCallRecord; }
    CContactSearchHelper& SearchHelper() { return m_searchHelper; }
    CContactDataHelper& DataHelper() { return m_dataHelper; }
    CGroupTreeDataSource& TreeSource() { return m_treeSource; }
    IPlugin* Root() const { return m_pRoot; }
    // How many node fills ran behind the wait dialog (for tests).
    int WaitedFills() const { return m_nWaitedFills; }

    // Whether the page is asking the user to save edits; program-wide.
    static std::atomic<bool>& SaveQuestionFlag();

    // The commands' texts, as they are handed to the message dialog.
    // The card text of the contacts: names and their numbers as "<n1,n2>;  ".
    static std::wstring CardText(const std::vector<vexa::Contact*>& contacts);
    // The drop-down menus' items (text, page message) for the state now.
    struct MenuItem {
        std::wstring text;
        UINT message = 0;
    };
    std::vector<MenuItem> NewContactMenu() const;
    std::vector<MenuItem> MoreMenu() const;
    // Whether a SIM store has room for one more contact; tells the user when not.
    bool CheckSimRoom(int store);
    // Opens an address with the desktop ("mailto:..."); tests put another opener here.
    std::function<void(const std::wstring& address)> m_openAddress;

  protected:
    int OnCreate() override;
    void OnDestroy() override;
    const MessageMap* GetMessageMap() const override;

  private:
    static const PluginEventEntry<CContactPage> kEvents[];

    bool AttachLayout();
    void FindToolbar();
    bool CreateChildren();
    bool CreateOver(CWnd& child, const wchar_t* placeholder, UINT id, DWORD style);
    void EnableNode(const wchar_t* name, IPlugin* kept, bool enabled);
    bool AnyReloadedFlag() const;
    void ClearReloadedFlags();
    void ResetEditor();
    void StopSearch();
    void FillList(ContactNodeId node, vexa::Contact* select, bool behindWaitDialog);

    // Window messages.
    LRESULT OnPluginEventMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnNodeChangedMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnListNotice(WPARAM wParam, LPARAM lParam);
    LRESULT OnFirstShow(WPARAM wParam, LPARAM lParam);
    LRESULT OnSaveEditsMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnCancelEditsMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnSavedMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnSearchChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnCallButtons(WPARAM wParam, LPARAM lParam);
    LRESULT OnIgnored(WPARAM, LPARAM) { return 0; }
    // Messages of the page's commands that come with later work: nothing happens yet.
    LRESULT OnLaterPartMessage(WPARAM wParam, LPARAM lParam);

    // The commands (contact_page_commands.cpp).
    LRESULT OnNewContactClicked(IPlugin* node, int, int);
    LRESULT OnImportClicked(IPlugin* node, int, int);
    LRESULT OnExportClicked(IPlugin* node, int, int);
    LRESULT OnDeleteClicked(IPlugin*, int, int);
    LRESULT OnMoreClicked(IPlugin* node, int, int);
    LRESULT OnMergeClicked(IPlugin*, int, int);
    // The posted commands without arguments, by their message.
    template <UINT message>
    LRESULT OnCommandOf(WPARAM, LPARAM) {
        RunCommand(message);
        return 0;
    }
    void RunCommand(UINT message);
    void NewContactCommand(UINT message);
    void ImportCommand(bool vcard);
    void ExportCommand(bool vcard);
    void DeleteCommand();
    void ChangeGroupsCommand();
    LRESULT OnAddFavoriteMessage(WPARAM, LPARAM lParam);
    LRESULT OnRemoveFavoriteMessage(WPARAM, LPARAM lParam);
    LRESULT OnGroupCommandMessage(WPARAM wParam, LPARAM lParam);
    void SendSmsCommand();
    void SendCardCommand();
    void SendMailCommand();
    LRESULT OnEditorSendSms(WPARAM wParam, LPARAM lParam);
    LRESULT OnEditorSendMail(WPARAM wParam, LPARAM);
    void MoveOrCopyCommand(bool move);
    void SyncOutlookCommand();
    // The menu below the button; posts the chosen item's message.
    void RunMenu(IPlugin* button, const std::vector<MenuItem>& items);
    std::vector<vexa::Contact*> CheckedContacts();
    void StartNewContactIn(int store);
    void AddGroup();
    void EditGroup(ContactNodeId id);
    void DeleteGroupAsked(ContactNodeId id);
    // The group name is refused (empty, or another group's; a renamed group may keep its old
    // name, null for a new group); says why.
    bool RefuseGroupName(const std::wstring& name, const std::wstring* oldName);
    void OpenAddress(const std::wstring& address);
    void RunSmsDialog(const std::wstring& recipients, const std::wstring& message);

    // Skin events.
    LRESULT OnRefreshClicked(IPlugin*, int, int);
    LRESULT OnLaterPartEvent(IPlugin* node, int, int);
    LRESULT OnCallRecordTool(IPlugin* node, int, int);
    LRESULT OnAddNumberCommand(WPARAM, LPARAM);
    LRESULT OnReplyCommand(WPARAM, LPARAM);
    LRESULT OnDeleteRecordsCommand(WPARAM, LPARAM);

    // The members, in the order they are made.
    IPlugin* m_pRoot = nullptr;
    vexa::TContactSystem* m_pContacts = nullptr;
    CVexaTreeCtrl m_wndTree;
    CGroupTreeDataSource m_treeSource;
    CPbListWnd m_wndList;
    CPbListHelper m_listFiller;
    CContactEditCtrl m_wndEditor;
    CContactDataHelper m_dataHelper;
    CSearchBox m_wndSearch;
    CAnimateWnd m_wndAnimation;
    CCallRecordWnd m_wndCallRecord;
    CContactSearchHelper m_searchHelper;
    IPlugin* m_pExport = nullptr;
    IPlugin* m_pDelete = nullptr;
    IPlugin* m_pRefresh = nullptr;
    IPlugin* m_pMore = nullptr;
    IPlugin* m_pCallRecordButtons = nullptr;
    IPlugin* m_pContactButtons = nullptr;
    IPlugin* m_pDeleteRecord = nullptr;
    IPlugin* m_pReplyRecord = nullptr;
    ContactNodeId m_nCurrentNode = contact_node::kNone;

    std::atomic<int>* m_pContactsReloaded = nullptr;
    std::atomic<int>* m_pCallRecordsReloaded = nullptr;
    int m_nToolbarState = kLoaded;
    int m_nWaitedFills = 0;
};
