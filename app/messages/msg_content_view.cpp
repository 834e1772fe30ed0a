/*
 * Shows messages as an HTML page and connects that page to the message window. A reload refills
 * the entries, writes the data file, navigates to the page and polls its script by timer until the
 * output is finished. Clicks come back as element ids that hold the kind and id of a message; they
 * are reported as window messages or open the MMS preview. Selection and deletion go through
 * script calls, and a deletion the script cannot carry out falls back to a rebuild of the page.
 */
#include "app/messages/msg_content_view.h"

#include <cwctype>
#include <memory>

#include "app/messages/message_list_model.h"
#include "app/messages/message_page.h"
#include "app/messages/message_text_helpers.h"
#include "app/messages/mms_preview_opener.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/message_box.h"
#include "app/ui/phone_session_queries.h"
#include "app/ui/skin_objects.h"
#include "common/connection_manager.h"
#include "common/device_info_system.h"
#include "common/korlib.h"
#include "common/media_msg_system.h"
#include "common/mms.h"
#include "common/session.h"
#include "outside/jotter/jotter.h"
#include "outside/qorvel/qorvel.h"
#include "platform/base/text_convert.h"
#include "platform/web/app_scheme.h"
#include "settings/QLM.h"

namespace {

constexpr wchar_t kSkinHost[] = L"skin";
constexpr wchar_t kSourceTag[] = L"MsgContentView";
constexpr UINT kErrorTitle = 378;
constexpr UINT kEmptyMmsText = 647;
// The size of the view's empty template: 5 x 5 dialog units.
constexpr int kTemplateUnits = 5;

bool EqualsIgnoringCase(const std::wstring& a, const wchar_t* b) {
    const std::wstring other(b);
    if (a.size() != other.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(a[i]) != std::towlower(other[i])) {
            return false;
        }
    }
    return true;
}

// The tokens of an element id at "_": count - 1 tokens end at the next "_", the last takes
// the rest; missing tokens are empty.
std::vector<std::wstring> SplitElementId(const std::wstring& id, int count) {
    std::vector<std::wstring> fields(static_cast<std::size_t>(count));
    std::size_t start = 0;
    for (int i = 0; i < count && start <= id.size(); ++i) {
        const std::size_t end = i + 1 < count ? id.find(L'_', start) : std::wstring::npos;
        fields[static_cast<std::size_t>(i)] =
            id.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        // One past the size ends the loop, while a "_" at the very end leaves start equal to the
        // size and still yields an empty token: "mms_" split in two gives "mms" and "".
        start = end == std::wstring::npos ? id.size() + 1 : end + 1;
    }
    return fields;
}

std::unique_ptr<IHtmlView> MakeHtmlView() {
    return std::make_unique<vexa::web::CHtmlView>();
}

int ScriptInt(const ScriptValue& value) {
    if (const auto* number = std::get_if<int>(&value)) {
        return *number;
    }
    if (const auto* flag = std::get_if<bool>(&value)) {
        return *flag ? 1 : 0;
    }
    if (const auto* real = std::get_if<double>(&value)) {
        return static_cast<int>(*real);
    }
    return 0;
}

}  // namespace

// Skips leading white space, takes one optional sign and stops at the first character that is no
// digit: " -12ab" gives -12. Text without leading digits gives 0, so callers cannot tell it from a
// real zero.
std::int64_t LeadingInt64(const std::wstring& text) {
    std::size_t pos = 0;
    while (pos < text.size() && std::iswspace(text[pos])) {
        ++pos;
    }
    bool negative = false;
    if (pos < text.size() && (text[pos] == L'-' || text[pos] == L'+')) {
        negative = text[pos] == L'-';
        ++pos;
    }
    std::uint64_t value = 0;
    for (; pos < text.size() && text[pos] >= L'0' && text[pos] <= L'9'; ++pos) {
        value = value * 10 + static_cast<std::uint64_t>(text[pos] - L'0');
    }
    return negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
}

// The first two tokens stay text and the third becomes the id; a missing third token, or one
// without leading digits, gives id 0.
ItemAction ParseItemAction(const std::wstring& elementId) {
    const std::vector<std::wstring> fields = SplitElementId(elementId, 3);
    return {fields[0], fields[1], LeadingInt64(fields[2])};
}

// Reads type and id in pairs: "1;42;0;7;" gives type 1 with id 42 and type 0 with id 7. An id
// missing at the end reads as 0.
std::vector<SelectedMessage> ParseSelection(const std::wstring& text) {
    std::vector<SelectedMessage> selection;
    std::size_t pos = 0;
    const auto next = [&] {
        const std::size_t end = text.find(L';', pos);
        std::wstring token =
            text.substr(pos, end == std::wstring::npos ? std::wstring::npos : end - pos);
        // Moves past the ";" or to the end of the text, so each call made before the end advances
        // and the loop below must finish.
        pos = end == std::wstring::npos ? text.size() : end + 1;
        return token;
    };
    while (pos < text.size()) {
        SelectedMessage entry;
        entry.type = static_cast<std::int32_t>(LeadingInt64(next()));
        entry.id = LeadingInt64(next());
        selection.push_back(entry);
    }
    return selection;
}

// The list for the page's DelMsgs script: type 1 with id 42 and type 0 with id 7 give
// "mms_42;sms_7;". Any type other than 0 counts as mms.
std::wstring DeletionList(const std::vector<SelectedMessage>& entries) {
    std::wstring text;
    for (const SelectedMessage& entry : entries) {
        text += (entry.type != 0 ? L"mms_" : L"sms_") + std::to_wstring(entry.id) + L";";
    }
    return text;
}

// The base takes the HTML view and web_ is a second, non-owning pointer to it. The cast holds
// because MakeHtmlView creates exactly that type; a different view there would break it.
CMsgContentView::CMsgContentView(int kind, const wchar_t* pageFile, const wchar_t* dataFile)
    : CBaseDHtmlDialog(MakeHtmlView()),
      viewKind(kind),
      web_(static_cast<vexa::web::CHtmlView*>(HtmlView())),
      pageFile_(pageFile),
      dataFile_(dataFile) {}

CMsgContentView::~CMsgContentView() {
    // The window is destroyed while this class is still whole, so its own OnDestroy runs and stops
    // the timer. Left to the base destructor, the call would no longer reach that override.
    if (GetSafeHwnd()) {
        DestroyWindow();
    }
    if (dataFolder_) {
        vexa::web::RemoveAppOverlay(kSkinHost, kPageSubfolder, dataFolder_->path());
    }
}

const MessageMap* CMsgContentView::GetMessageMap() const {
    static const MessageMap map{CBaseDHtmlDialog::GetMessageMap(),
                                {
                                    OnMessage(kSelectAll, &CMsgContentView::OnSelectAll),
                                }};
    return &map;
}

const std::string& CMsgContentView::DataFolder() const {
    // The function returns a reference, so the case without a folder needs a string that outlives
    // the call.
    static const std::string none;
    return dataFolder_ ? dataFolder_->path() : none;
}

BOOL CMsgContentView::CreateView(CWnd* parent) {
    SetPageFolder();
    const RECT rect{0, 0, DialogUnitsToPixelsX(kTemplateUnits),
                    DialogUnitsToPixelsY(kTemplateUnits)};
    if (!CreateEx(WS_EX_TRANSPARENT, L"#32770", L"", WS_CHILD, rect,
                  parent ? parent->GetSafeHwnd() : nullptr, 0)) {
        return FALSE;
    }
    // The window is made by CreateEx rather than from a dialog template, so the message that leads
    // to OnInitDialog is sent by hand. Without it the web view would not be embedded and no click
    // handler would be set.
    SendMessage(WM_INITDIALOG, 0, 0);
    return TRUE;
}

void CMsgContentView::SetPageFolder() {
    const std::wstring skinFolder = vexa::app::AppSkinFolder();
    pageFolder = skinFolder + L"/" + kPageSubfolder;
    vexa::web::SetAppRoot(kSkinHost, vexa::text::WideToUtf8(skinFolder));
    // The data files hold message texts: they go to a folder of this user only, served
    // beside the pages.
    if (!dataFolder_) {
        // The folder is made and overlaid once per view; later calls only renew the addresses.
        // After a failure dataFolder_ stays empty, so the next call tries again.
        dataFolder_ = vexa::platform::PrivateWorkFolder("msgview");
        if (dataFolder_) {
            vexa::web::AddAppOverlay(kSkinHost, kPageSubfolder, dataFolder_->path());
        } else {
            LOG_Error("[CMsgContentView] No private folder for the view's data.%s:%d", __FILE__,
                      __LINE__);
        }
    }
    pageUrl = vexa::web::AppAddress(kSkinHost, std::wstring(kPageSubfolder) + L"/" + pageFile_);
    scriptFile = dataFolder_ ? vexa::text::Utf8ToWide(dataFolder_->path()) + L"/" + dataFile_ : L"";
}

BOOL CMsgContentView::OnInitDialog() {
    const BOOL result = CBaseDHtmlDialog::OnInitDialog();
    web_->Embed(GetWidget());
    web_->AddPostedMethod(L"AllCheckChange", [this] { OnAllCheckChange(); });
    using vexa::web::ElementInfo;
    web_->AddClickRow(L"lnkbtn", [this](const ElementInfo& e) { OnItemActionClick(e); });
    web_->AddClickRow(L"msg_selector", [this](const ElementInfo& e) { OnSelectorClick(e); });
    web_->AddClickRow(L"msg_tel_group_selector",
                      [this](const ElementInfo& e) { OnSelectorClick(e); });
    web_->AddClickRow(L"left_imgbtn", [this](const ElementInfo& e) { OnMmsItemClick(e); });
    web_->AddClickRow(L"right_imgbtn", [this](const ElementInfo& e) { OnMmsItemClick(e); });
    web_->SetKeyFilter([](WPARAM key, bool ctrl, bool, bool) { return IsIgnoredKey(key, ctrl); });
    // A chosen menu item returns as WM_COMMAND with its id, and OnCommand carries it out.
    web_->SetContextMenuHook(&CMsgContentView::ContextMenuItems,
                             [this](UINT id) { SendMessage(WM_COMMAND, id, 0); });
    web_->SetLoadFinishedHandler([this](const std::wstring& url, bool) { OnLoadFinished(url); });
    ReadPhoneAndSettings();
    return result;
}

void CMsgContentView::ReadPhoneAndSettings() {
    {
        // The scope ends with this block, before the settings are read. A refused operation, or a
        // null at any step down to the device info, leaves versionMajor as it was.
        DeviceOperationScope operation(kSourceTag, __LINE__);
        vexa::IConnectionManager* bridge = operation ? korGetBridge() : nullptr;
        vexa::TSession* session = bridge ? bridge->GetSession() : nullptr;
        vexa::TDeviceInfoSystem* info = session ? session->GetDeviceInfoSystem() : nullptr;
        int major = 0;
        int minor = 0;
        if (info && info->GetServiceVersion(&major, &minor)) {
            versionMajor = major;
        }
    }
    int limit = 0;
    // 50 is the limit when the setting cannot be read.
    loadLimit = QLM_GetLoadMessageLimit(&limit) ? limit : 50;
}

void CMsgContentView::SetSource(MessageListModel* model, vexa::TContactSystem* contacts) {
    model_ = model;
    contacts_ = contacts;
    // A flag of its own, because null is a valid source: after SetSource(nullptr, nullptr) the
    // view has no model and does not fall back to the global message page.
    sourceSet_ = true;
}

MessageListModel* CMsgContentView::Model() const {
    if (sourceSet_) {
        return model_;
    }
    return g_messagePage ? &g_messagePage->ListModel() : nullptr;
}

vexa::TContactSystem* CMsgContentView::Contacts() const {
    if (sourceSet_) {
        return contacts_;
    }
    return g_messagePage ? g_messagePage->ContactSystem() : nullptr;
}

vexa::messages::ViewDataInput CMsgContentView::DataInput(bool withPrefixRetries) const {
    vexa::messages::ViewDataInput input;
    // The input points at the view's own entries and the lookups below hold the bare contacts
    // pointer, so it must be used while both still exist.
    input.entries = &entries;
    input.searchText = searchText;
    input.versionMajor = versionMajor;
    input.loadLimit = loadLimit;
    vexa::TContactSystem* contacts = Contacts();
    if (withPrefixRetries) {
        input.nameOf = [contacts](const std::wstring& n) {
            return DisplayNameForNumber(n, contacts);
        };
    } else {
        input.nameOf = [contacts](const std::wstring& n) {
            return ContactNameForNumber(n, contacts);
        };
    }
    input.now = std::time(nullptr);
    return input;
}

vexa::messages::ViewDataFiles CMsgContentView::DataFiles() const {
    return {vexa::text::WideToUtf8(scriptFile), DataFolder() + "/temp.data"};
}

void CMsgContentView::Navigate() {
    // Starts the poll before the page loads; OnTimer ends it when the page reports its output
    // done. Setting the same timer id again replaces a timer still running from an earlier
    // navigation.
    SetTimer(kOutputTimer, kOutputPollMs);
    web_->Navigate(pageUrl);
}

void CMsgContentView::Reload() {
    searchText.clear();
    allSelected = false;
    // The order matters: the old entries go first, the new ones are copied, and the file is
    // written before the page is opened. A failed write is logged and the navigation still takes
    // place.
    ClearMessages();
    CopyMessages();
    if (!WriteViewData()) {
        LOG_Error("[CMsgContentView] The view's data file cannot be written.%s:%d", __FILE__,
                  __LINE__);
    }
    Navigate();
}

// Keeps the entries and only writes the data anew with the search text, which DataInput hands on.
void CMsgContentView::Search(const std::wstring& text) {
    searchText = text;
    if (!WriteViewData()) {
        LOG_Error("[CMsgContentView] The view's data file cannot be written.%s:%d", __FILE__,
                  __LINE__);
    }
    Navigate();
}

void CMsgContentView::Refresh() {
    if (deleteMode == 0) {
        // The search text is set aside over the refill and put back before the data is written, so
        // a refresh keeps the user's filter, whereas Reload drops it.
        const std::wstring keptSearch = searchText;
        allSelected = false;
        ClearMessages();
        CopyMessages();
        searchText = keptSearch;
        WriteViewData();
        Navigate();
    } else if (deleteMode == 1) {
        // Passes a copy, because the fallback in ApplyDeletions empties pendingDeleted while its
        // parameter is still in scope.
        ApplyDeletions(std::vector<SelectedMessage>(pendingDeleted));
    }
}

void CMsgContentView::MarkDeleted(const std::vector<SelectedMessage>& entriesDeleted) {
    pendingDeleted = entriesDeleted;
    deleteMode = 1;
}

void CMsgContentView::ClearDeleted() {
    pendingDeleted.clear();
    deleteMode = 0;
}

void CMsgContentView::ApplyDeletions(const std::vector<SelectedMessage>& deleted) {
    // When the script runs, the page removes the messages itself and only the entries are
    // refilled, so no navigation is needed. The selection is then asked for again, since deleted
    // messages may have been part of it.
    if (CallPageScript(web_, L"DelMsgs", nullptr, {ScriptValue{DeletionList(deleted)}})) {
        ClearMessages();
        CopyMessages();
        const int status = GetSelectorsStatus();
        UpdateAllSelected(status);
        Report(CMessagePage::kSelectionChanged, 1, status);
        return;
    }
    // The mode must return to 0 before Refresh; at 1, Refresh would call this method again, and
    // the two would recurse for as long as the script fails.
    ClearDeleted();
    Refresh();
}

// A failed call and an answer that is not a string both give an empty selection, the same as when
// nothing is selected.
std::vector<SelectedMessage> CMsgContentView::GetSelection() {
    ScriptValue result;
    if (!CallPageScript(web_, L"get_selection", &result, {})) {
        return {};
    }
    const auto* text = std::get_if<std::wstring>(&result);
    return text ? ParseSelection(*text) : std::vector<SelectedMessage>{};
}

int CMsgContentView::GetSelectorsStatus() {
    ScriptValue result;
    if (!CallPageScript(web_, L"GetSelectorsStatus", &result, {})) {
        // A failed call reads as 0, which UpdateAllSelected takes as not all selected.
        return 0;
    }
    return ScriptInt(result);
}

void CMsgContentView::SelectAllInPage(bool select) {
    CallPageScript(web_, L"select_all", nullptr, {ScriptValue{select}});
}

void CMsgContentView::OnTimer(UINT_PTR id) {
    if (id != kOutputTimer) {
        CBaseDHtmlDialog::OnTimer(id);
        return;
    }
    // Keeps a second tick from starting another script call if one arrives while the first is
    // still waiting for its answer.
    if (polling_) {
        return;
    }
    polling_ = true;
    ScriptValue result;
    // A failed call, for example before the page has its scripts, leaves outputDone unchanged, so
    // a value of 0 keeps the timer running for another try.
    if (CallPageScript(web_, L"IsOutputOver", &result, {})) {
        outputDone = ScriptInt(result) != 0 ? 1 : 0;
    }
    polling_ = false;
    if (outputDone != 0) {
        KillTimer(kOutputTimer);
    }
}

void CMsgContentView::OnLoadFinished(const std::wstring& url) {
    // Only the view's own page counts, and a hidden view is left alone, because the hide and show
    // below would otherwise bring it on screen.
    if (!EqualsIgnoringCase(url, pageUrl.c_str()) || !IsWindowVisible()) {
        return;
    }
    ShowWindow(SW_HIDE);
    ShowWindow(SW_SHOW);
}

// -1 and 0 clear the flag and 1 sets it; any other status leaves it as it was.
void CMsgContentView::UpdateAllSelected(int status) {
    if (status == -1 || status == 0) {
        allSelected = false;
    } else if (status == 1) {
        allSelected = true;
    }
}

void CMsgContentView::Report(UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* target = reportTarget_ ? reportTarget_ : g_messagePage;
    if (target && target->GetSafeHwnd()) {
        // Sent and not posted, so the receiver is done before this returns. OnItemActionClick
        // relies on that when it passes a pointer to its own record.
        target->SendMessage(message, wParam, lParam);
    }
}

void CMsgContentView::SetPageBusy(bool busy) {
    if (g_messagePage) {
        g_messagePage->SetBusy(busy);
    }
}

void CMsgContentView::OnItemActionClick(const vexa::web::ElementInfo& element) {
    SetPageBusy(true);
    // Held to the end of the method, so the report below is handled within the same device
    // operation. When it is refused, the click does nothing beyond the change of the busy state.
    DeviceOperationScope operation(kSourceTag, 318);
    if (operation) {
        const ItemAction action = ParseItemAction(element.id);
        auto record = std::make_unique<SelectedMessage>();
        record->id = action.id;
        record->type = action.kind == L"mms" ? 1 : 0;
        static const std::pair<const wchar_t*, UINT> kActions[] = {
            {L"delete", CMessagePage::kDeleteOne}, {L"forward", CMessagePage::kForward},
            {L"edit", CMessagePage::kEdit},        {L"resend", CMessagePage::kResend},
            {L"send", CMessagePage::kSendClicked},
        };
        for (const auto& [name, message] : kActions) {
            if (EqualsIgnoringCase(action.action, name)) {
                // The record is freed when this block ends, so a receiver that needs it later must
                // copy it. An action not in the table reports nothing.
                Report(message, reinterpret_cast<WPARAM>(record.get()), viewKind);
                break;
            }
        }
    }
    SetPageBusy(false);
}

void CMsgContentView::OnMmsItemClick(const vexa::web::ElementInfo& element) {
    SetPageBusy(true);
    DeviceOperationScope operation(kSourceTag, 392);
    // Two tokens here, kind and id: "mms_42" looks up the MMS with id 42.
    const std::vector<std::wstring> fields = SplitElementId(element.id, 2);
    if (operation && EqualsIgnoringCase(fields[0], L"mms")) {
        MessageListModel* model = Model();
        vexa::TMediaMsgSystem* messages = model ? model->mediaMsgSystem : nullptr;
        vexa::MMS* mms =
            messages ? messages->FindMMSById(static_cast<std::uint64_t>(LeadingInt64(fields[1])))
                     : nullptr;
        bool shown = false;
        if (mms) {
            bool loaded = true;
            // The content is fetched only when no attachment bytes are there yet; a failed fetch
            // leads to the message box below.
            if (mms->GetAffixSize() == 0) {
                vexa::TMediaMsgSystem* loader = GetMmsSystem();
                loaded = loader && loader->LoadContent(mms) != 0;
            }
            // Unpacks only when there is no inner object yet, and asks for it again afterwards,
            // because the preview is given that pointer.
            if (loaded && (mms->GetInnerObject() || mms->Unpack()) && mms->GetInnerObject()) {
                // The preview is modal by default, so the page stays busy and the device operation
                // stays held until it closes.
                vexa::messages::OpenMmsPreview(*mms, this);
                shown = true;
            }
        }
        // No model, an unknown id, a failed load and a failed unpack all end in this one message
        // box; a refused operation or another kind shows nothing.
        if (!shown) {
            ShowMessageBoxById(kErrorTitle, kEmptyMmsText, MB_OK, this);
        }
    }
    SetPageBusy(false);
}

void CMsgContentView::OnSelectorClick(const vexa::web::ElementInfo&) {
    OnAllCheckChange();
}

void CMsgContentView::OnAllCheckChange() {
    // The page holds the real state of the check boxes, so it is asked after each click and the
    // flag and the report follow its answer.
    const int status = GetSelectorsStatus();
    UpdateAllSelected(status);
    Report(CMessagePage::kSelectionChanged, 1, status);
}

LRESULT CMsgContentView::OnSelectAll(WPARAM wParam, LPARAM) {
    // With no entries the flag stays false even when everything is to be selected; the page is
    // told in either case.
    allSelected = wParam != 0 && !entries.empty();
    SelectAllInPage(wParam != 0);
    return 0;
}

BOOL CMsgContentView::OnCommand(WPARAM wParam, LPARAM lParam) {
    // The low word of WM_COMMAND's wParam is the item id; the high word holds a notification code
    // and is cut off.
    const UINT id = static_cast<UINT>(wParam & 0xFFFF);
    if (id == kCopyText || id == kSelectAllText) {
        ShowWindow(SW_SHOWNORMAL);
        if (id == kCopyText) {
            web_->CopySelection();
        } else {
            web_->SelectAllText();
        }
        return TRUE;
    }
    return CBaseDHtmlDialog::OnCommand(wParam, lParam);
}

void CMsgContentView::OnDestroy() {
    // Stopped before the base tears the window down, so no further poll calls into the page's
    // script.
    KillTimer(kOutputTimer);
    CBaseDHtmlDialog::OnDestroy();
}

std::vector<vexa::web::WebMenuItem> CMsgContentView::ContextMenuItems(
    const std::wstring& selectedText) {
    // Copying is enabled only with some text selected; selecting all is enabled at all times.
    return {{kCopyText, L"复制文字", !selectedText.empty()}, {kSelectAllText, L"文字全选", true}};
}

// True for the keys the page must not act on: Enter, Escape, F5, and N or F together with Ctrl.
// The codes of the function keys are consecutive, so F1 plus 4 is F5, and letter keys have the
// code of their capital.
bool CMsgContentView::IsIgnoredKey(WPARAM key, bool ctrl) {
    constexpr WPARAM kF5 = VK_F1 + 4;
    if (key == VK_RETURN || key == VK_ESCAPE || key == kF5) {
        return true;
    }
    return ctrl && (key == 'N' || key == 'F');
}
