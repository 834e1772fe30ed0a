// The messages page's commands: new SMS and MMS, forward, edit, resend, import, export and
// adding a conversation's number to the contacts.
#include <memory>
#include <string>
#include <vector>

#include "app/messages/message_page.h"
#include "app/messages/mms_composer_entry.h"
#include "app/messages/msg_content_view.h"
#include "app/messages/msg_import_and_export.h"
#include "app/messages/msg_page_views.h"
#include "app/messages/sms_edit_dlg.h"
#include "app/ui/animate_dialog.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/message_box.h"
#include "app/ui/string_table.h"
#include "app/ui/worker_task.h"
#include "common/connection_manager.h"
#include "common/korlib.h"
#include "common/media_msg_system.h"
#include "common/mms.h"
#include "common/session.h"
#include "common/short_msg_system.h"
#include "outside/jotter/jotter.h"
#include "outside/mirel/mirel.h"
#include "outside/tallyo/tallyo.h"

namespace {

// Event ids for tlyo_record. Each command handler in these sources records its event first, before
// testing the device guard, the selection or the view, so a refused or cancelled command is
// counted too.
constexpr int kNewSmsEvent = 263;
constexpr int kNewMmsEvent = 271;
constexpr int kImportEvent = 274;
constexpr int kExportEvent = 275;
constexpr int kAddToContactsEvent = 279;
constexpr int kForwardEvent = 280;
constexpr int kEditEvent = 282;
constexpr int kResendEvent = 283;

// Down to kEditedMmsKept these are string table ids, passed to LoadResString or
// ShowMessageBoxById, so they have to match the table. The text behind kDraftsFailed may hold a
// "%s", which SaveMmsDrafts replaces with the recipients that failed.
constexpr UINT kSaveCaption = 133;
constexpr UINT kAddContactFailed = 169;
constexpr UINT kSendCaption = 294;
constexpr UINT kNoticeTitle = 330;
constexpr UINT kErrorTitle = 340;
constexpr UINT kDraftsFailed = 341;
constexpr UINT kDraftsSaved = 342;
constexpr UINT kDraftsSavedTitle = 343;
constexpr UINT kCreatingMms = 344;
constexpr UINT kSelectFirst = 345;
constexpr UINT kSending = 403;
constexpr UINT kSent = 404;
constexpr UINT kSmsSendFailed = 406;
constexpr UINT kContactAddedText = 561;
constexpr UINT kEditedMmsKept = 1601;
constexpr UINT kErrorIcon = 16;
constexpr std::uint8_t kDraftBox = 3;
constexpr wchar_t kBrokenMms[] = L"很抱歉，当前彩信损坏，无法转发！";

// Looked up anew on each call and not kept, since both the manager and the session can be null.
// ShortMsgs and MediaMsgs pass that null on, so their callers must test the result before using
// it.
vexa::TSession* CurrentSession() {
    vexa::IConnectionManager* manager = korGetBridge();
    return manager ? manager->GetSession() : nullptr;
}

vexa::TShortMsgSystem* ShortMsgs() {
    vexa::TSession* session = CurrentSession();
    return session ? session->GetShortMsgSystem() : nullptr;
}

vexa::TMediaMsgSystem* MediaMsgs() {
    vexa::TSession* session = CurrentSession();
    return session ? session->GetMediaMsgSystem() : nullptr;
}

// Clears the page's busy flag on every way out.
class BusyScope {
  public:
    // The flag is held for the lifetime of the scope object, including the time a modal dialog
    // runs inside the handler. Copying is deleted because a second object would clear the flag
    // early.
    explicit BusyScope(CMessagePage& page) : page_(page) { page_.SetBusy(true); }
    ~BusyScope() { page_.SetBusy(false); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

  private:
    CMessagePage& page_;
};

// The cached MMS with its body loaded; null when it is gone.
vexa::MMS* LoadedMms(std::uint64_t id) {
    vexa::TMediaMsgSystem* system = MediaMsgs();
    vexa::MMS* mms = system ? system->FindMMSById(id) : nullptr;
    // An affix size of 0 is taken to mean that the body still has to be loaded. The outcome of
    // LoadContent is not checked here, so a non-null result does not prove that there is content;
    // OnForward tests the first slide for that reason.
    if (mms && mms->GetAffixSize() == 0) {
        system->LoadContent(mms);
    }
    return mms;
}

// The message's WPARAM carries the address of the sender's SelectedMessage, or 0, which the
// handlers answer by returning. The handlers read id and type before they open a dialog and do not
// go back to the pointer afterwards.
const SelectedMessage* SelectionOf(WPARAM wParam) {
    return reinterpret_cast<const SelectedMessage*>(wParam);
}

// A message the MMS composer handed over: the page's to free.
struct ComposedMms {
    explicit ComposedMms(MediaMsg* message) : message(message) {}
    ~ComposedMms() {
        // The handlers start with a null pointer that the composer may leave unset, in which case
        // there is nothing to free. Copying is deleted because two owners would free the same
        // message twice.
        if (message) {
            MMS_FreeMediaMsg(message);
        }
    }
    ComposedMms(const ComposedMms&) = delete;
    ComposedMms& operator=(const ComposedMms&) = delete;
    MediaMsg* message;
};

}  // namespace

// The SMS edit dialog in its mode, with the recipients and text it starts from; it reports
// what it saved or sent to the page (1140).
int RunSmsEditDlg(CWnd* page, int mode, const std::wstring& recipients, const std::wstring& text,
                  std::uint64_t draftId = 0) {
    CSmsEditDlg dialog(page, mode);
    dialog.recipientsText = recipients;
    dialog.messageText = text;
    // Stays 0 for new and forwarded text. OnEdit passes the id of the message it opened, which
    // ties the dialog to that existing draft.
    dialog.draftId = draftId;
    return static_cast<int>(dialog.DoModal());
}

// The quick add of a contact belongs to the contacts subsystem, which the main window plugs
// in; a page without it (in its own tests) logs the request and reports a cancel.
int NoQuickAddContact(const std::wstring&, CWnd*) {
    LOG_Info("[CMessagePage] no quick add of a contact is plugged in.");
    return CMessagePage::kQuickAddCancelled;
}

// Joins the names with commas and breaks the line before every third one, so the first line holds
// two names and each later full line three. Five names A to E give "A,B,", a line break and
// "C,D,E"; one name comes back unchanged and an empty list gives an empty string.
std::wstring FormatFailedRecipients(const std::vector<std::wstring>& recipients) {
    std::wstring list;
    for (std::size_t i = 0; i < recipients.size(); ++i) {
        if (i > 0) {
            list += L",";
            if (i % 3 == 2) {
                list += L"\n";  // before the 3rd, 6th, 9th ... name
            }
        }
        list += recipients[i];
    }
    return list;
}

// The page keeps only the pointer and does not own the chooser, which has to outlive its use by
// import and export. Passing null brings back the platform's own chooser.
void CMessagePage::SetMessageFileChooser(IMessageFileChooser* chooser) {
    fileChooser_ = chooser;
}

// The view is marked stale and the list read again before the count and the view are updated, so
// that both can work from the new drafts. Call it after the change to the drafts has been made.
void CMessagePage::ReloadDrafts() {
    draftViewStale = true;
    listModel.ReloadDrafts();
    UpdateDraftCount();
    RefreshCurrentView();
}

// Empties the page and requests its data anew, where ReloadDrafts updates just the drafts.
void CMessagePage::ReloadAfterImport() {
    refreshRequested = true;
    ClearPage();
    RequestPageData(true);
}

// Runs on the worker thread started by SaveMmsDrafts and adds one draft per recipient, reusing the
// one composed message with its address changed each time. It returns the recipients whose draft
// the cache refused; one refusal does not stop the others.
std::vector<std::wstring> CMessagePage::SaveMmsDraftsWorker(
    CAnimateDialog& wait, MediaMsg* message, const std::vector<std::wstring>& recipients) {
    std::vector<std::wstring> failed;
    if (vexa::TMediaMsgSystem* system = MediaMsgs()) {
        for (const std::wstring& recipient : recipients) {
            message->SetTo(recipient.c_str());
            // Owned here until AddMMS succeeds. If it fails, the pointer is not released and the
            // draft is freed at the end of this pass.
            std::unique_ptr<vexa::MMS> mms(system->NewMMS());
            mms->SetInnerObject(message);
            mms->SetBox(kDraftBox);
            if (system->AddMMS(mms.get())) {
                mms.release();  // the cache keeps it
            } else {
                failed.push_back(recipient);
            }
        }
    }
    // Ends the DoModal that SaveMmsDrafts is sitting in. It comes after the loop, so the dialog is
    // dismissed whether or not drafts were refused.
    wait.Close(1);
    return failed;
}

// Returns true only if no recipient was reported as failed. False can still mean that some drafts
// were added: with three recipients and one refusal, two are in the cache. A null message returns
// false without showing anything. The message stays the caller's to free.
bool CMessagePage::SaveMmsDrafts(MediaMsg* message, const std::vector<std::wstring>& recipients) {
    if (!message) {
        return false;
    }
    CAnimateDialog wait(nullptr);
    wait.m_strTitle = LoadResString(kSaveCaption);
    wait.SetTipText(LoadResString(kCreatingMms) + L"...");
    std::vector<std::wstring> failed;
    {
        // The worker writes to failed through a reference, so the list may be read only after this
        // block, whose end destroys the task. For the same reason wait and failed are declared
        // outside it.
        WorkerTask task([&] { failed = SaveMmsDraftsWorker(wait, message, recipients); });
        task.Start();
        wait.DoModal();
    }
    if (failed.empty()) {
        ShowMessageBox(LoadResString(kDraftsSavedTitle).c_str(),
                       LoadResString(kDraftsSaved).c_str(), MB_OK, nullptr, -1);
        return true;
    }
    std::wstring text = LoadResString(kDraftsFailed);
    // The names are put in by plain replacement and not by a printf call, so a percent sign in a
    // name is harmless. A text without "%s" is shown as it is.
    if (const std::size_t at = text.find(L"%s"); at != std::wstring::npos) {
        text.replace(at, 2, FormatFailedRecipients(failed));
    }
    ShowMessageBox(LoadResString(kErrorTitle).c_str(), text.c_str(), kErrorIcon | MB_OK, nullptr,
                   -1);
    return false;
}

LRESULT CMessagePage::OnNewMessageClicked(IPlugin*, int, int) {
    tlyo_record(kNewSmsEvent);
    DeviceOperationScope operation(__FILE__, __LINE__);
    if (!operation) {
        return 0;
    }
    // Set only after the device guard has let the command through, so a refusal never marks the
    // page busy.
    BusyScope busyScope(*this);
    RunSmsEditDlg(this, CSmsEditDlg::kModeNew, L"", L"");
    return 0;
}

LRESULT CMessagePage::OnNewMmsClicked(IPlugin*, int, int) {
    tlyo_record(kNewMmsEvent);
    // Declared before the device guard, so the guard is released first on the way out and the page
    // stays busy until then.
    BusyScope busyScope(*this);
    DeviceOperationScope operation(__FILE__, __LINE__);
    if (!operation) {
        return 0;
    }
    std::vector<std::wstring> recipients;
    MediaMsg* composed = nullptr;
    const int result = vexa::messages::RunMmsComposer(this, nullptr, vexa::messages::kComposeNew,
                                                      recipients, composed);
    // Takes over the message whatever the composer returned, so a cancelled or sent one is freed
    // as well. It must live until SaveMmsDrafts has returned, because the worker there still uses
    // the message.
    const ComposedMms owned(composed);
    if (result == kComposerSaved && SaveMmsDrafts(composed, recipients)) {
        ReloadDrafts();
    }
    return 0;
}

LRESULT CMessagePage::OnForward(WPARAM wParam, LPARAM) {
    tlyo_record(kForwardEvent);
    const SelectedMessage* selected = SelectionOf(wParam);
    if (!selected) {
        return 0;
    }
    const auto id = static_cast<std::uint64_t>(selected->id);
    if (selected->type == 0) {
        vexa::TShortMsgSystem* system = ShortMsgs();
        vexa::ShortMsg* message = system ? system->FindShortMsgById(id) : nullptr;
        // The recipients start out empty, as the user has yet to choose them. If the message can
        // no longer be found, the dialog still opens, with empty text.
        RunSmsEditDlg(this, CSmsEditDlg::kModeForward, L"", message ? message->GetMessageW() : L"");
        return 0;
    }
    vexa::MMS* mms = LoadedMms(id);
    if (!mms) {
        return 0;
    }
    MediaMsg* message = mms->GetInnerObject();
    // Without a message object or a first slide there is nothing to forward, so the user is told
    // and the composer is not opened.
    if (!message || !message->GetSlide(0)) {
        ShowMessageBox(L"", kBrokenMms, MB_OK, nullptr, -1);
        return 0;
    }
    std::vector<std::wstring> recipients;
    MediaMsg* composed = nullptr;
    const int result = vexa::messages::RunMmsComposer(
        this, message, vexa::messages::kComposeForward, recipients, composed);
    const ComposedMms owned(composed);
    if (result == kComposerSaved) {
        SaveMmsDrafts(composed, recipients);
        // Reloaded whatever SaveMmsDrafts returned, since drafts for some recipients may have been
        // added before or after another one failed.
        ReloadDrafts();
    }
    return 0;
}

LRESULT CMessagePage::OnEdit(WPARAM wParam, LPARAM) {
    tlyo_record(kEditEvent);
    const SelectedMessage* selected = SelectionOf(wParam);
    if (!selected) {
        return 0;
    }
    const auto id = static_cast<std::uint64_t>(selected->id);
    if (selected->type == 0) {
        vexa::TShortMsgSystem* system = ShortMsgs();
        // Unlike forwarding, editing needs the stored message, so no dialog opens when it is gone.
        if (vexa::ShortMsg* message = system ? system->FindShortMsgById(id) : nullptr) {
            RunSmsEditDlg(this, CSmsEditDlg::kModeEdit, message->GetNumber(),
                          message->GetMessageW(), id);
        }
        return 0;
    }
    vexa::MMS* mms = LoadedMms(id);
    if (!mms) {
        return 0;
    }
    std::vector<std::wstring> recipients;
    MediaMsg* composed = nullptr;
    vexa::messages::MmsSendOutcome sent;
    const int result = vexa::messages::RunMmsComposer(
        nullptr, mms->GetInnerObject(), vexa::messages::kComposeEdit, recipients, composed, &sent);
    const ComposedMms owned(composed);
    // Saving and sending part ways here: a saved edit may replace the draft or become a new one,
    // while a sent edit may remove it. Any other result leaves the draft alone.
    if (result == kComposerSaved) {
        OverwriteOrSaveEditedMms(*mms, composed, recipients);
    } else if (result == kComposerSent) {
        AfterEditedMmsSent(id, sent);
    }
    return 0;
}

void CMessagePage::AfterEditedMmsSent(std::uint64_t draftId,
                                      const vexa::messages::MmsSendOutcome& sent) {
    // The draft goes only once its message reached every recipient; otherwise the user
    // still has it, and learns whom the message missed.
    if (sent.state == vexa::messages::MmsSendState::kAllSent) {
        if (vexa::TMediaMsgSystem* system = MediaMsgs()) {
            system->DeleteMMSById(draftId);
        }
    } else if (!sent.notReached.empty()) {
        const std::wstring text =
            FillFormat(LoadResString(kEditedMmsKept), {FormatFailedRecipients(sent.notReached)});
        ShowMessageBox(L"", text.c_str(), MB_OK, nullptr, -1);
    }
    // Done for every outcome, and after the delete, so that the reloaded list no longer holds a
    // draft that was removed. The stale flags are set before RefreshCurrentView for the same
    // reason as in ReloadDrafts.
    listModel.ReloadDrafts();
    draftViewStale = true;
    UpdateDraftCount();
    RebuildConversations();
    totalViewStale = true;
    conversationViewStale = true;
    RefreshCurrentView();
}

void CMessagePage::OverwriteOrSaveEditedMms(vexa::MMS& mms, MediaMsg* composed,
                                            const std::vector<std::wstring>& recipients) {
    constexpr UINT kOverwriteQuestion = 1007;
    constexpr UINT kOverwritten = 1008;
    // Answering no keeps the opened draft and saves the edit as separate drafts, one per
    // recipient. Otherwise the existing MMS object is given the new content and updated in place.
    if (ShowMessageBox(L"", LoadResString(kOverwriteQuestion).c_str(), MB_YESNO, nullptr, -1) ==
        IDNO) {
        if (SaveMmsDrafts(composed, recipients)) {
            ReloadDrafts();
        }
        return;
    }
    if (!recipients.empty()) {
        composed->SetTo(recipients.front().c_str());
        vexa::TMediaMsgSystem* system = MediaMsgs();
        // Each step runs only if the one before it succeeded, so the confirmation appears only
        // when the content was accepted and the update went through.
        if (system && mms.SetInnerObject(composed) && system->UpdateMMS(&mms)) {
            ShowMessageBox(L"", LoadResString(kOverwritten).c_str(), MB_OK, nullptr, -1);
        }
    }
    ReloadDrafts();
}

LRESULT CMessagePage::OnResend(WPARAM wParam, LPARAM) {
    tlyo_record(kResendEvent);
    const SelectedMessage* selected = SelectionOf(wParam);
    if (!selected) {
        return 0;
    }
    const auto id = static_cast<std::uint64_t>(selected->id);
    // Type 1 is an MMS; any other value is treated as an SMS.
    if (selected->type == 1) {
        ResendMms(id);
    } else {
        ResendSms(id);
    }
    return 0;
}

// Resends through the composer, using the content of the cached message. The lists and views are
// refreshed whether or not the copy was sent; only a message that cannot be found returns without
// a refresh.
void CMessagePage::ResendMms(std::uint64_t id) {
    vexa::TMediaMsgSystem* system = MediaMsgs();
    vexa::MMS* failed = system ? LoadedMms(id) : nullptr;
    if (!failed) {
        return;
    }
    // The failed message goes only once its copy was sent; otherwise the user still has it.
    if (vexa::messages::ResendMmsThroughComposer(failed->GetInnerObject())) {
        system->DeleteMMS(failed);
    }
    RebuildConversations();
    totalViewStale = true;
    conversationViewStale = true;
    RefreshCurrentView();
}

void CMessagePage::ResendSms(std::uint64_t id) {
    CAnimateDialog wait(nullptr);
    wait.m_strTitle = LoadResString(kSendCaption);
    wait.SetTipText(LoadResString(kSending));
    int result = IDCANCEL;
    {
        // The worker gets the id by value and looks the message up itself, so no message pointer
        // crosses threads. The dialog is captured by reference and outlives the task, which ends
        // with the inner block.
        WorkerTask task([&wait, id] {
            vexa::TShortMsgSystem* system = ShortMsgs();
            vexa::ShortMsg* message = system ? system->FindShortMsgById(id) : nullptr;
            // A missing session, a missing message and a refused send all close the dialog with
            // IDCANCEL, so the user sees the same failure text for each.
            wait.Close(message && system->ResendShortMsg(message) ? IDOK : IDCANCEL);
        });
        task.Start();
        result = static_cast<int>(wait.DoModal());
    }
    ShowMessageBoxById(0, result == IDCANCEL ? kSmsSendFailed : kSent, MB_OK, nullptr);
    totalViewStale = true;
    conversationViewStale = true;
    // Both lists are emptied before the build, so that no entry from before the resend is left in
    // them. This happens after a failed send too.
    listModel.conversationList.clear();
    listModel.conversationSummaries.clear();
    listModel.BuildConversationList();
    RefreshCurrentView();
}

LRESULT CMessagePage::OnImportClicked(IPlugin*, int, int) {
    tlyo_record(kImportEvent);
    BusyScope busyScope(*this);
    DeviceOperationScope operation(__FILE__, __LINE__);
    if (!operation) {
        return 0;
    }
    CMsgContentView* view = View(viewKind);
    // The page serves as parent only when the shown view has finished its output. With no view, or
    // one still filling, the page's own parent is used.
    CWnd* parent = view && view->OutputDone() ? static_cast<CWnd*>(this) : GetParent();
    if (CMsgImportAndExport(fileChooser_ ? *fileChooser_ : PlatformMessageFileChooser())
            .Import(parent)) {
        ReloadAfterImport();
    }
    return 0;
}

LRESULT CMessagePage::OnExportClicked(IPlugin*, int, int) {
    tlyo_record(kExportEvent);
    BusyScope busyScope(*this);
    CMsgContentView* view = View(viewKind);
    // Tested before the device guard, so a view that is still filling ends the command without
    // starting a device operation.
    if (!view || !view->OutputDone()) {
        return 0;
    }
    DeviceOperationScope operation(__FILE__, __LINE__);
    if (!operation) {
        return 0;
    }
    // The exporter receives its own id and type pairs, moved into the call, and so does not depend
    // on the view's selection while it runs.
    std::vector<vexa::messages::MessageSelection> selection;
    for (const SelectedMessage& entry : view->GetSelection()) {
        selection.push_back({static_cast<std::uint64_t>(entry.id), entry.type});
    }
    if (selection.empty()) {
        ShowMessageBoxById(kNoticeTitle, kSelectFirst, MB_OK, nullptr);
        return 0;
    }
    CMsgImportAndExport(fileChooser_ ? *fileChooser_ : PlatformMessageFileChooser())
        .ExportSmsCSVAndMms(std::move(selection));
    return 0;
}

LRESULT CMessagePage::OnAddNumberToContacts(IPlugin*, int, int) {
    tlyo_record(kAddToContactsEvent);
    BusyScope busyScope(*this);
    DeviceOperationScope operation(__FILE__, __LINE__);
    if (!operation) {
        return 0;
    }
    // The plugged-in function is used if there is one. Creation and failure each get a message
    // box; a cancel gets none, which is also why the fallback, reporting a cancel, stays silent
    // towards the user.
    const int result = quickAddContact ? quickAddContact(ShownNumber(), this)
                                       : NoQuickAddContact(ShownNumber(), this);
    if (result == kQuickAddCreated) {
        ShowMessageBoxById(0, kContactAddedText, MB_OK, nullptr);
    } else if (result == kQuickAddFailed) {
        ShowMessageBoxById(0, kAddContactFailed, MB_OK, nullptr);
    }
    return 0;
}
