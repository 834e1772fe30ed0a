/*
 * Each export asks for a path, then hands a worker to Run, which blocks in the modal dialog while
 * the worker loads details and fills the output on its own thread. The two threads share the
 * dialog and the caller's counter and status, which start at 0 and kDone; the worker changes
 * status when something goes wrong or the user cancels. The message is built after Run has
 * returned. The formats differ on cancel: CSV discards its table, vCard saves what it has
 * converted. m_selected must be filled before an export is called and left alone until it returns.
 */
#include "app/contacts/transfer/export_contact_helper.h"

#include <chrono>
#include <thread>

#include "app/contacts/csv/contact_csv_table.h"
#include "app/contacts/transfer/contact_file_chooser.h"
#include "app/contacts/transfer/contact_transfer_common.h"
#include "app/contacts/vcard/vcard_mapping.h"
#include "app/ui/progress_dialog.h"
#include "app/ui/string_table.h"
#include "app/ui/worker_task.h"
#include "common/contact_system.h"
#include "outside/brisk/brisk.h"
#include "outside/jotter/jotter.h"
#include "platform/base/text_compare.h"

namespace {

constexpr UINT kSaveTitle = 133;
constexpr UINT kExportFailed = 283;
constexpr UINT kExportCancelled = 298;
// This text goes through FormatCount, so it needs a "%d" for the number of contacts.
constexpr UINT kExportedCount = 299;
constexpr UINT kExportCaption = 300;
constexpr UINT kExporting = 301;

// The worker starts once the dialog is up.
void AwaitDialog(CVexaProgressDlg& dlg) {
    // Run starts the task before it calls DoModal, so the worker may already be running while
    // there is no dialog yet. This wait holds it back.
    dlg.m_hReadyEvent.Wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// The list comes from LVCARD_NewMultiContactVcard and has to go back through the library's own
// free function, not delete. unique_ptr skips the deleter for a null list.
struct ListFree {
    void operator()(VCardList* list) const { LVCARD_FreeMultiContactVcard(list); }
};

}  // namespace

// The contact system is looked up once, here, and may be null; Run tests for that before a worker
// uses it. The chooser can be replaced after construction.
CExportContactHelper::CExportContactHelper(CWnd* parent)
    : m_pParent(parent),
      m_pContactSystem(contact_transfer::CurrentContactSystem()),
      m_pChooser(&PlatformContactFileChooser()) {}

std::wstring CExportContactHelper::ChooseFile(const wchar_t* description,
                                              const wchar_t* extension) {
    const std::wstring pattern = std::wstring(L"*.") + extension;
    std::wstring path =
        m_pChooser->ChooseSaveFile(m_pParent, LoadResString(kSaveTitle), {description, pattern});
    if (path.empty()) {
        return {};
    }
    // With extension "csv", "list" becomes "list.csv" and "list.CSV" is kept as typed. "list.txt"
    // gives an empty path, which the callers treat like a cancelled dialog: they return without a
    // message.
    std::wstring typed = contact_transfer::ExtensionOf(path);
    if (typed.empty()) {
        path += std::wstring(L".") + extension;  // the default extension
        typed = extension;
    }
    return vexa::text::EqualsIgnoringCase(typed, extension) ? path : std::wstring();
}

std::wstring CExportContactHelper::ChooseCsvFile() {
    return ChooseFile(L"CSV File", L"csv");
}

std::wstring CExportContactHelper::ChooseVcfFile() {
    return ChooseFile(L"VCF File", L"vcf");
}

// Both users of this template are further down in this file, so its definition can stay out of the
// header.
template <typename Worker>
bool CExportContactHelper::Run(Worker worker, int& counter, int& status) {
    CVexaProgressDlg dlg(nullptr);
    dlg.m_strTitle = LoadResString(kExportCaption);
    dlg.m_strRemind = LoadResString(kExporting);
    dlg.m_bCancellable = 1;
    dlg.m_bCancelRequested = false;
    // The session is tested after the file dialog, because the phone can disconnect while that is
    // open. The workers use m_pContactSystem without a test of their own.
    if (!contact_transfer::ConnectedSession() || !m_pContactSystem) {
        return false;
    }
    // The lambda captures the dialog and the caller's variables by reference. The task is declared
    // after the dialog and so is destroyed before it.
    WorkerTask task([&] { worker(dlg, counter, status); });
    task.Start();
    dlg.DoModal();
    return true;
}

void CExportContactHelper::ExportCsv() {
    const std::wstring path = ChooseCsvFile();
    if (path.empty()) {
        return;
    }
    int counter = 0;
    int status = kDone;
    const bool ran = Run([&](CVexaProgressDlg& dlg, int& count,
                             int& result) { CsvExportWorker(dlg, path, count, result); },
                         counter, status);
    if (!ran) {
        return;
    }
    if (status == kFailed) {
        contact_transfer::ShowResult(LoadResString(kExportFailed));
    } else if (status == kCancelled) {
        // No count is given here, since a cancelled CSV export leaves no file for it to describe.
        contact_transfer::ShowResult(LoadResString(kExportCancelled));
    } else {
        contact_transfer::ShowResult(contact_transfer::FormatCount(kExportedCount, counter));
    }
}

void CExportContactHelper::ExportVcf() {
    const std::wstring path = ChooseVcfFile();
    if (path.empty()) {
        return;
    }
    int counter = 0;
    int status = kDone;
    const bool ran = Run([&](CVexaProgressDlg& dlg, int& count,
                             int& result) { VcfExportWorker(dlg, path, count, result); },
                         counter, status);
    if (!ran) {
        return;
    }
    if (status == kFailed) {
        contact_transfer::ShowResult(LoadResString(kExportFailed));
    } else if (status == kCancelled) {
        // The file holds the contacts converted before the cancel.
        contact_transfer::ShowResult(contact_transfer::FormatCount(kExportedCount, counter) +
                                     L"，" + LoadResString(kExportCancelled));
    } else {
        contact_transfer::ShowResult(contact_transfer::FormatCount(kExportedCount, counter));
    }
}

void CExportContactHelper::CsvExportWorker(CVexaProgressDlg& dlg, const std::wstring& path,
                                           int& counter, int& status) {
    AwaitDialog(dlg);
    ContactCsvTable table(m_pContactSystem);
    table.WriteHeader();
    // Row 0 is the header. AppendContact returns the row for the next contact, so nothing here
    // depends on how many rows one contact takes.
    std::size_t nextRow = 1;
    const UINT total = static_cast<UINT>(m_selected.size());
    for (vexa::Contact* contact : m_selected) {
        // One contact that cannot be loaded ends the whole export before SaveToFile, so no partial
        // CSV is written.
        if (!m_pContactSystem->LoadDetail(contact)) {
            LOG_Error("Load Contact Detail failed .%s:%d", __FILE__, __LINE__);
            status = kFailed;
            dlg.PostEnd(IDOK);
            return;
        }
        nextRow = table.AppendContact(nextRow, contact);
        dlg.SetProgress(static_cast<UINT>(counter + 1), total, 1);
        ++counter;
        if (dlg.m_bCancelRequested) {
            status = kCancelled;  // no file is written
            dlg.PostEnd(IDOK);
            return;
        }
    }
    // With an empty selection the loop is skipped and the table is saved with its header alone;
    // the message then reports 0 contacts.
    if (!table.SaveToFile(path)) {
        status = kFailed;
    }
    dlg.PostEnd(IDOK);
}

void CExportContactHelper::VcfExportWorker(CVexaProgressDlg& dlg, const std::wstring& path,
                                           int& counter, int& status) {
    AwaitDialog(dlg);
    std::unique_ptr<VCardList, ListFree> list(LVCARD_NewMultiContactVcard());
    // save is kept apart from status because a cancelled run still writes its file: a cancel
    // leaves save true, while a missing list or a failed load clears it.
    bool save = list != nullptr;
    if (!list) {
        status = kFailed;
    }
    const UINT total = static_cast<UINT>(m_selected.size());
    for (std::size_t i = 0; save && i < m_selected.size(); ++i) {
        vexa::Contact* contact = m_selected[i];
        if (!m_pContactSystem->LoadDetail(contact)) {
            LOG_Error("Load Contact Detail failed .%s:%d", __FILE__, __LINE__);
            status = kFailed;
            save = false;
            break;
        }
        if (VCardContact* card = list->AppendNew()) {
            ContactToVCard(contact, card);
        }
        dlg.SetProgress(static_cast<UINT>(counter + 1), total, 1);
        ++counter;
        // If the cancel is seen after the 12th of 50 contacts, the list is saved with what was
        // converted so far and the message says 12.
        if (dlg.m_bCancelRequested) {
            status = kCancelled;
            break;
        }
    }
    // A failed save replaces kCancelled too, so the user is not told of exported contacts when the
    // file could not be written.
    if (save && !list->Save(path.c_str())) {
        status = kFailed;
    }
    // Every path through this worker ends here; without it DoModal would not return.
    dlg.PostEnd(IDOK);
}
