/*
 * Runs one synchronisation between the phone's contacts and a PC application from start to end.
 * SyncOutlookContacts starts the engine, takes the options, and shows a modal progress dialog
 * while a worker hands contacts over and then calls LSYNC_Synchronize. The engine works through
 * callbacks into the same object: two write contacts to the phone's store, the third reports
 * counts and tells the engine when to stop. Engine setup must come before the hand-over, the
 * callbacks must be set before LSYNC_Synchronize, and LSYNC_DeInit comes last. The dialog is the
 * meeting point of the two threads, and the last reported counts are kept in atomics.
 */
#include "app/contacts/outlook/sync_contact.h"

#include <chrono>
#include <cwchar>
#include <thread>

#include "app/contacts/outlook/sync_option_dlg.h"
#include "app/contacts/outlook/sync_record_mapping.h"
#include "app/contacts/transfer/contact_transfer_common.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/progress_dialog.h"
#include "app/ui/string_table.h"
#include "app/ui/ui_thread_call.h"
#include "app/ui/worker_task.h"
#include "common/contact_system.h"
#include "common/device_info_system.h"
#include "common/session.h"
#include "outside/jotter/jotter.h"
#include "outside/pimstore/pim_folder_store.h"
#include "platform/base/text_convert.h"
#include "platform/ui/shell_open.h"
#include "platform/ui/window_messages.h"
#include "settings/QLM.h"

namespace {

constexpr UINT kSyncCaption = 1053;
constexpr UINT kNothingToSync = 1054;
constexpr UINT kSyncFailed = 1055;
constexpr UINT kSyncSucceeded = 1056;
constexpr UINT kSyncCancelled = 1057;
constexpr UINT kPhoneToPc = 1058;
constexpr UINT kPcToPhone = 1059;
constexpr UINT kBothWays = 1060;
constexpr UINT kLoadingContacts = 1092;
// Every count report sleeps this long before it is shown, so 50 reports add five seconds to a run.
constexpr auto kReportPause = std::chrono::milliseconds(100);

// The progress dialog of the synchronisation; it also runs calls of the worker on its thread
// (node changes of the final report).
class CSyncProgressDlg : public CVexaProgressDlg {
  public:
    static constexpr UINT kCallMessage = WM_USER + 0x157;
    CSyncProgressDlg() : CVexaProgressDlg(nullptr) {}

    // Runs the body on the dialog's thread once it is ready.
    void RunOnUi(std::function<void()> body) {
        UiThreadCall(this, kCallMessage).Invoke(std::move(body));
    }

  protected:
    const MessageMap* GetMessageMap() const override {
        static const MessageMap map{CVexaProgressDlg::GetMessageMap(),
                                    {OnMessage(kCallMessage, &CSyncProgressDlg::OnCall)}};
        return &map;
    }

  private:
    LRESULT OnCall(WPARAM wParam, LPARAM lParam) { return UiThreadCall::Serve(wParam, lParam); }
};

// The string table's "%s" stands for a wide text; the C library's wide printf would read a
// narrow one there, so the text is put in by hand.
std::wstring Format(UINT id, const std::wstring& value) {
    // Only the first "%s" is replaced, and a text without one comes back unchanged.
    std::wstring text = LoadResString(id);
    if (const std::size_t at = text.find(L"%s"); at != std::wstring::npos) {
        text.replace(at, 2, value);
    }
    return text;
}

std::wstring Format(UINT id, int value) {
    wchar_t text[512];
    // The table's text is itself the format, so it must hold exactly one int conversion and fit
    // 512 characters with its terminator.
    std::swprintf(text, 512, LoadResString(id).c_str(), value);
    return text;
}

// A null node is skipped, so callers may pass dialog nodes that were not found.
void Show(IPlugin* node, int visible) {
    if (node != nullptr) {
        Plugin_SetVisible(node, visible);
        Plugin_Redraw(node, 1);
    }
}

// The phone's identity for the links between its contacts and the cards: the device id it
// reports, the same over USB and Wi-Fi, else the session's serial number.
std::wstring PhoneIdentity() {
    vexa::TSession* session = contact_transfer::ConnectedSession();
    if (session == nullptr) {
        return {};
    }
    vexa::TDeviceInfoSystem* info = session->GetDeviceInfoSystem();
    const wchar_t* device = info != nullptr ? info->GetDeviceId() : nullptr;
    if (device != nullptr && *device != L'\0') {
        return device;
    }
    const wchar_t* serial = session->GetSerialNo();
    return serial != nullptr ? serial : L"";
}

std::string ContactsFolder() {
    wchar_t buffer[4096] = {};
    // Both a zero return and an empty path lead to the default folder.
    if (QLM_GetPimContactsPath(buffer, 4096) != 0 && buffer[0] != L'\0') {
        return vexa::text::WideToUtf8(buffer);
    }
    return vexa::pim::DefaultPimFolder("contacts");
}

}  // namespace

// An empty chooser, the default argument, is replaced by the option dialog, so chooser_ can be
// called without a test.
CSyncContact::CSyncContact(vexa::TContactSystem* store, OptionChooser chooser)
    : store_(store), chooser_(chooser ? std::move(chooser) : OptionChooser(RunSyncOptionDialog)) {}

int CSyncContact::SyncOutlookContacts(const std::vector<vexa::Contact*>& contacts) {
    if (LSYNC_Init() == 0) {
        return -1;
    }
    const SyncOptions options = chooser_(LSYNC_IsOutlookSupport());
    if (!options.confirmed) {
        // From a successful LSYNC_Init on, every way out has to pass LSYNC_DeInit, this early one
        // included.
        LSYNC_DeInit();
        return -1;
    }
    LSYNC_SetSyncParameter(options.syncApp, options.syncBase, options.syncMode);
    LSYNC_SetPhoneIdentity(PhoneIdentity().c_str());
    syncApp_ = options.syncApp;
    total_ = 0;
    done_ = 0;

    CSyncProgressDlg dlg;
    dlg.m_strTitle = LoadResString(kSyncCaption);
    dlg.m_strRemind = LoadResString(kLoadingContacts);
    int ended = IDCANCEL;
    {
        // The worker borrows the dialog, the contacts and the options by reference and uses the
        // engine, so it must not outlive them. The inner block destroys the task before
        // LSYNC_DeInit runs. Starting it ahead of DoModal works because the worker first waits for
        // the dialog's ready event.
        WorkerTask task(
            [&] { SyncContactsWorker(&dlg, contacts, options.syncApp, options.syncMode); });
        task.Start();
        ended = static_cast<int>(dlg.DoModal());
    }
    LSYNC_DeInit();
    if (ended == CVexaProgressDlg::kViewResult) {
        StartMailProgram(syncApp_);
    }
    // The mode is returned however the dialog ended, since a cancelled run may already have
    // changed phone contacts.
    return options.syncMode;
}

bool CSyncContact::HandOver(CVexaProgressDlg* dlg, vexa::Contact* contact, bool phoneMemory,
                            UINT index, UINT count) {
    // A null contact hands nothing over but still advances the progress, so the bar reaches its
    // end.
    if (contact != nullptr) {
        if (!contact->IsLoadDetail() && store_ != nullptr) {
            store_->LoadDetail(contact);
        }
        TSyncPhoneBook* record = ContactToSyncRecord(contact);
        if (phoneMemory) {
            LSYNC_AppendMobileContact(record);
        } else {
            LSYNC_AppendSingleMobileContact(record);
        }
    }
    dlg->SetProgress(index, count, 0);
    // The connection is tested after each contact. On false the worker returns before
    // LSYNC_Synchronize, so a partly handed-over list is not synchronised.
    if (contact_transfer::ConnectedSession() == nullptr) {
        dlg->PostEnd(IDCANCEL);
        return false;
    }
    return true;
}

void CSyncContact::SyncContactsWorker(CVexaProgressDlg* dlg,
                                      const std::vector<vexa::Contact*>& contacts, int syncApp,
                                      int syncMode) {
    dlg->m_hReadyEvent.Wait();
    std::this_thread::sleep_for(kReportPause);
    // Mode 0 hands over the phone store, mode 1 the contacts passed in, and mode 2 both. With 120
    // in the store and 3 passed in, mode 2 counts to 123: the store takes 1 to 120, the others 121
    // to 123.
    const bool toPhone = syncMode != 1;
    const bool toPc = syncMode != 0;
    const int phoneCount =
        toPhone && store_ != nullptr ? store_->GetContactCount(vexa::contact_store_phone) : 0;
    const UINT count = static_cast<UINT>(phoneCount + (toPc ? contacts.size() : 0));
    UINT index = 0;
    for (int i = 0; i < phoneCount; ++i) {
        if (!HandOver(dlg, store_->GetContact(vexa::contact_store_phone, i), true, ++index,
                      count)) {
            return;
        }
    }
    if (toPc) {
        for (vexa::Contact* contact : contacts) {
            if (!HandOver(dlg, contact, false, ++index, count)) {
                return;
            }
        }
    }
    // With nothing to hand over the range is still 1, which keeps a zero maximum away from the
    // progress bar.
    const UINT shown = count == 0 ? 1 : count;
    dlg->SetProgress(shown, shown, 0);
    const UINT direction = syncMode == 0 ? kPcToPhone : syncMode == 1 ? kPhoneToPc : kBothWays;
    dlg->SetRemindText(Format(direction, SyncAppName(syncApp)));
    dlg->SetProgress(0, shown, 0);
    dlg->m_bShowViewSync = 1;
    dlg->m_bCancellable = 1;
    // A cancel requested while contacts were loading is dropped here, so that it does not end the
    // synchronisation at its first report.
    dlg->m_bCancelRequested = false;

    LSYNC_SetMobileCreation([this](TSyncPhoneBook* r) { return CreatePhoneContactFromSync(r); });
    LSYNC_SetMobileUpdation([this](TSyncPhoneBook* r) { return UpdatePhoneContactFromSync(r); });
    LSNC_ReturnPbCount(
        [this, dlg](int total, int done) { return OnPhoneBookCount(dlg, total, done); });
    LSYNC_Synchronize();
}

int CSyncContact::CreatePhoneContactFromSync(TSyncPhoneBook* record) {
    DeviceOperationScope operation(__FILE__, __LINE__);
    if (!operation || record == nullptr || store_ == nullptr) {
        return 0;
    }
    vexa::Contact* contact = SyncRecordToNewContact(store_, *record);
    if (contact == nullptr) {
        return 0;
    }
    // The new contact belongs to this function until CreateContact succeeds; on failure it is
    // deleted here and the record stays unlinked.
    if (!store_->CreateContact(contact)) {
        delete contact;
        return 0;
    }
    record->contact = contact;  // links the card to the new contact for later runs
    return 1;
}

int CSyncContact::UpdatePhoneContactFromSync(TSyncPhoneBook* record) {
    DeviceOperationScope operation(__FILE__, __LINE__);
    if (!operation || record == nullptr || record->contact == nullptr || store_ == nullptr) {
        return 0;
    }
    ApplySyncRecord(*record, record->contact);
    return store_->UpdateContact(record->contact) ? 1 : 0;
}

int CSyncContact::OnPhoneBookCount(CVexaProgressDlg* dlg, int total, int done) {
    dlg->m_hReadyEvent.Wait();
    std::this_thread::sleep_for(kReportPause);
    ReportPhoneBookCount(dlg, total, done);
    return dlg->m_bCancelRequested ? 1 : 0;
}

void CSyncContact::ReportPhoneBookCount(CVexaProgressDlg* dlg, int total, int done) {
    // The cast is unchecked: the dialog must be a CSyncProgressDlg, as the one made in
    // SyncOutlookContacts is.
    auto* sync = static_cast<CSyncProgressDlg*>(dlg);
    if (dlg->m_bCancelRequested) {
        // This branch returns before the counts are stored, so done_ still holds the previous
        // report. If that was 7, the text says 8.
        const int synced = done_ + 1;
        dlg->SetRemindText(Format(kSyncCancelled, synced));
        LOG_Error("Sync contact success %d ", synced);
        sync->RunOnUi([dlg] {
            Show(dlg->m_pCancelButton, 0);
            Show(dlg->m_pViewSyncButton, 1);
            if (dlg->m_pCompleteButton != nullptr && dlg->m_pViewSyncButton != nullptr) {
                // Places the complete button 5 to the right of the view button: a left of 100 and
                // a width of 80 give 185.
                dlg->m_pCompleteButton->SetLeft(dlg->m_pViewSyncButton->GetLeft() +
                                                dlg->m_pViewSyncButton->GetWidth() + 5);
                dlg->m_pCompleteButton->UpdateLayout(0);
            }
            Show(dlg->m_pCompleteButton, 1);
        });
        return;
    }
    total_ = total;
    done_ = done;
    // Counts of 0 and 0 mean there was nothing to do, and more done than total, such as 5 of 3, is
    // shown as a failure. Both leave before SetProgress and take the bar away.
    if ((total == 0 && done == 0) || total < done) {
        dlg->SetRemindText(LoadResString(total == 0 && done == 0 ? kNothingToSync : kSyncFailed));
        sync->RunOnUi([dlg] {
            Show(dlg->m_pRateNode, 0);
            Show(dlg->m_pBarNode, 0);
            Show(dlg->m_pCancelButton, 0);
            Show(dlg->m_pCompleteButton, 1);
        });
        return;
    }
    dlg->SetProgress(static_cast<UINT>(done), static_cast<UINT>(total), 0);
    if (done == total) {
        LOG_Error("Sync contact successed %d ", done);
        dlg->SetRemindText(LoadResString(kSyncSucceeded));
    }
}

void CSyncContact::StartMailProgram(int syncApp) {
    // Any other number, such as the initial -1 of syncApp_, opens nothing.
    if (syncApp != 0 && syncApp != 1) {
        return;
    }
    const std::string folder = ContactsFolder();
    if (!ShellOpenFolder(vexa::text::Utf8ToWide(folder))) {
        LOG_Error("[CSyncContact] The PC contact store %s cannot be opened.%s:%d", folder.c_str(),
                  __FILE__, __LINE__);
    }
}

std::wstring CSyncContact::SyncAppName(int syncApp) {
    if (syncApp == 0) {
        return L"Outlook";
    }
    if (syncApp == 1) {
        return kSyncOsMajorVersion < 6 ? L"Outlook Express" : L"Windows Mail";
    }
    // With an unknown number the direction text simply shows no application name.
    return L"";
}
