// CImportContactHelper: the contacts page's import of contacts from one CSV file (the own
// format or another program's) or from one or more vCard files. A worker thread behind a
// cancellable progress dialog reads the files into ContactImportItems (at most
// kMaxImportContacts contacts, records and values beyond the phone's limits refused), creates
// the groups no phone group has yet, assigns the contacts to their groups and creates the
// contacts, one request each or ten at a time as the phone service's version allows. The
// result is shown in a message box, with the values and contacts that were refused, and the
// page hears whether it must reload.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/contacts/csv/contact_import_item.h"
#include "platform/base/win_types.h"

class CVexaProgressDlg;
class CWnd;
class IContactFileChooser;
class IContactReloadSink;
class VCardContact;

namespace vexa {
class TContactSystem;
}  // namespace vexa

class CImportContactHelper {
  public:
    // The parent owns the file dialogs; the contact system is the current session's. The sink,
    // when given, hears after a run that added contacts or created groups.
    explicit CImportContactHelper(CWnd* parent, IContactReloadSink* reload = nullptr);
    ~CImportContactHelper();

    // The commands; the outputs tell whether groups were created and contacts imported.
    void ImportCsv(bool& groupsCreated, bool& contactsImported);
    void ImportVcf(bool& groupsCreated, bool& contactsImported);

    // Reads a CSV file into the items: kDone, kLoadFailed when it cannot be opened, kNoContact
    // when it holds no contact.
    int LoadCsvFile(const std::wstring& path);

    // The mapping of one vCard contact into a new item; null when nothing could be taken.
    std::unique_ptr<ContactImportItem> VCardToImportItem(VCardContact* card);

    // Run results.
    enum Status { kFailed = 0, kCancelled = 1, kDone = 2, kLoadFailed = 3, kNoContact = 4 };

    // What the files held that could not be imported, for the result message.
    struct Refusal {
        std::wstring contactName;
        RefusedImportValue value;
    };
    std::vector<Refusal> m_refused;
    int m_refusedContacts = 0;
    int m_refusedRecords = 0;

    CWnd* m_pParent;
    vexa::TContactSystem* m_pContactSystem;
    IContactFileChooser* m_pChooser;
    IContactReloadSink* m_pReload;
    std::vector<std::unique_ptr<ContactImportItem>> m_items;
    // During a run: the names no phone group has.
    std::vector<std::wstring> m_groupNames;
    bool m_bGroupsCreated = false;

  private:
    std::wstring ChooseCsvFile();
    std::vector<std::wstring> ChooseVcfFiles();
    // Runs the worker behind the progress dialog and shows the command's result; true when
    // a contact was made.
    bool RunImport(const std::function<void(CVexaProgressDlg&, int&, int&)>& worker);
    void ShowRunResult(int status, int counter);
    std::wstring RefusalText() const;
    void ReportReload(bool contactsAdded, bool groupsCreated);

    void CsvImportWorker(CVexaProgressDlg& dlg, const std::wstring& path, int& counter,
                         int& status);
    void VcfImportWorker(CVexaProgressDlg& dlg, const std::vector<std::wstring>& paths,
                         int& counter, int& status);
    int LoadVcfFiles(const std::vector<std::wstring>& paths);
    // Keeps what the items refused, named by their contacts, before the items go.
    void CollectRefusals();
    // The group and contact steps shared by both workers; the dialog is closed on every way out.
    void CreateGroupsAndContacts(CVexaProgressDlg& dlg, int& counter, int& status);
    void CollectMissingGroups();
    int CreateMissingGroups(CVexaProgressDlg& dlg);
    void AssignGroups();
    int CreateContactsOneByOne(CVexaProgressDlg& dlg, int& counter);
    int CreateContactsInBatches(CVexaProgressDlg& dlg, int& counter);
    // Creates the contacts of items [first, end) in one request and shows the progress.
    bool CreateBatch(std::size_t first, std::size_t end, UINT total, CVexaProgressDlg& dlg,
                     int& counter);
    // Frees every item with the contacts it still owns (those the phone stored belong to the
    // contact system's cache).
    void ReleaseItems();
};
