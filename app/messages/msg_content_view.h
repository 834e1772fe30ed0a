// CMsgContentView: the right side of the messages page, an HTML view of the skin's pages in
// "MsgPage/MsgContentView". Before each load the view writes its messages as the page's data
// file (conversation_view_data.h) into a private folder of this user, which the program's
// scheme serves beside the page; then it polls the page's "IsOutputOver" every 100 ms until
// the page has drawn. Clicks on the page's action links, selectors and MMS images come back
// as element events; the page reports selection changes through
// `window.external.AllCheckChange()`. Three views derive from it (msg_page_views.h).
// User-interface thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/messages/conversation_view_data.h"
#include "app/ui/html_dialog.h"
#include "common/msg_info.h"
#include "platform/base/work_folder.h"
#include "platform/web/html_view.h"

class MessageListModel;

namespace vexa {
class TContactSystem;
}  // namespace vexa

// One message chosen in a view: type 0 SMS, 1 MMS.
struct SelectedMessage {
    std::int64_t id = 0;
    std::int32_t type = 0;
    bool operator==(const SelectedMessage&) const = default;
};

class CMsgContentView : public CBaseDHtmlDialog {
  public:
    static constexpr UINT_PTR kOutputTimer = 1000;
    static constexpr UINT kOutputPollMs = 100;
    // The page asks to select (wParam non-zero) or clear all entries.
    static constexpr UINT kSelectAll = WM_USER + 108;  // 1132
    // Context menu commands.
    static constexpr UINT kCopyText = 32888;
    static constexpr UINT kSelectAllText = 32889;
    // The folder of the pages under the skin folder, and the address host of the skin.
    static constexpr wchar_t kPageSubfolder[] = L"MsgPage/MsgContentView";

    ~CMsgContentView() override;

    // Creates the view as a hidden child of parent; the creator positions it.
    BOOL CreateView(CWnd* parent);

    // Copies the messages again, writes the data file and loads the page.
    void Reload();
    // Shows the entries matching text (the list is not copied again).
    void Search(const std::wstring& text);
    // Reloads keeping the search, or, while deletions are pending, has the page remove them.
    void Refresh();
    void ApplyDeletions(const std::vector<SelectedMessage>& entries);
    // The messages a deletion removed; the next Refresh takes them out of the page.
    void MarkDeleted(const std::vector<SelectedMessage>& entries);
    void ClearDeleted();

    std::vector<SelectedMessage> GetSelection();
    // -1 some entries selected, 0 none (also when the page cannot tell), 1 all.
    int GetSelectorsStatus();
    void SelectAllInPage(bool select);

    // Where the view takes its lists from; by default the messages page's.
    void SetSource(MessageListModel* model, vexa::TContactSystem* contacts);
    // Where the view's reports go; by default the messages page.
    void SetReportTarget(CWnd* target) { reportTarget_ = target; }

    // The context menu for the page's selected text.
    static std::vector<vexa::web::WebMenuItem> ContextMenuItems(const std::wstring& selectedText);
    // Keys the browser must not act on by itself: Ctrl+N, Ctrl+F, F5, Esc and Enter.
    static bool IsIgnoredKey(WPARAM key, bool ctrl);

    // Element events of the page.
    void OnItemActionClick(const vexa::web::ElementInfo& element);
    void OnSelectorClick(const vexa::web::ElementInfo& element);
    void OnMmsItemClick(const vexa::web::ElementInfo& element);
    void OnAllCheckChange();

    vexa::web::CHtmlView& Web() { return *web_; }
    const MsgInfoList& Entries() const { return entries; }
    bool AllSelected() const { return allSelected; }
    int OutputDone() const { return outputDone; }
    int DeleteMode() const { return deleteMode; }
    int ViewKind() const { return viewKind; }
    const std::wstring& PageUrl() const { return pageUrl; }
    const std::wstring& ScriptFile() const { return scriptFile; }
    const std::wstring& SearchText() const { return searchText; }
    const std::string& DataFolder() const;
    int VersionMajor() const { return versionMajor; }
    int LoadLimit() const { return loadLimit; }

  protected:
    CMsgContentView(int kind, const wchar_t* pageFile, const wchar_t* dataFile);

    virtual void CopyMessages() {}
    virtual bool WriteViewData() { return false; }
    virtual void ClearMessages() { entries.clear(); }

    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR id) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;
    const MessageMap* GetMessageMap() const override;

    // What the writers share: the entries, search, version and limit, "now".
    vexa::messages::ViewDataInput DataInput(bool withPrefixRetries) const;
    vexa::messages::ViewDataFiles DataFiles() const;
    MessageListModel* Model() const;
    vexa::TContactSystem* Contacts() const;

    MsgInfoList entries;
    std::wstring searchText;
    std::wstring pageFolder;
    std::wstring pageUrl;
    std::wstring scriptFile;
    bool allSelected = false;
    int viewKind = 0;
    int outputDone = 0;
    int deleteMode = 0;
    std::vector<SelectedMessage> pendingDeleted;
    int versionMajor = 0;
    int loadLimit = 50;

  private:
    LRESULT OnSelectAll(WPARAM wParam, LPARAM lParam);
    void SetPageFolder();
    void ReadPhoneAndSettings();
    void Navigate();
    void OnLoadFinished(const std::wstring& url);
    void UpdateAllSelected(int status);
    void Report(UINT message, WPARAM wParam, LPARAM lParam);
    void SetPageBusy(bool busy);

    vexa::web::CHtmlView* web_;
    const wchar_t* pageFile_;
    const wchar_t* dataFile_;
    std::optional<vexa::platform::WorkFolder> dataFolder_;
    MessageListModel* model_ = nullptr;
    vexa::TContactSystem* contacts_ = nullptr;
    bool sourceSet_ = false;
    // A script call waits in a nested loop, where the next tick may come.
    bool polling_ = false;
    CWnd* reportTarget_ = nullptr;
};

// The id attribute of an action element split into action, kind and id: "delete_sms_12345".
struct ItemAction {
    std::wstring action;
    std::wstring kind;
    std::int64_t id = 0;
};
ItemAction ParseItemAction(const std::wstring& elementId);
// A decimal number at the start of text (blanks and a sign allowed before it), 0 when none.
std::int64_t LeadingInt64(const std::wstring& text);
// "type;id;" pairs of the page's selection.
std::vector<SelectedMessage> ParseSelection(const std::wstring& text);
// "sms_<id>;" or "mms_<id>;" per entry, for the page's "DelMsgs".
std::wstring DeletionList(const std::vector<SelectedMessage>& entries);
