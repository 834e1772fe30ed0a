// CImportContactHelper: the contacts page's import of contacts from one CSV file (the own
// format or another program's) or from one or more vCard files. The contents become
// ContactImportItems; a worker thread behind a cancellable progress dialog creates the groups
// no phone group has yet, assigns the contacts to their groups and creates the contacts, one
// request each or ten at a time as the phone service's version allows. The result is shown
// in a message box and the page hears whether it must reload.
#pragma once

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

    // The two halves of the CSV command: reading the file into items (false, after its message,
    // when it cannot be read or holds no contact) and the run (true when a contact was made).
    bool LoadCsvFile(const std::wstring& path);
    bool RunCsvImport();

    // The mapping of one vCard contact into a new item; null when nothing could be taken.
    std::unique_ptr<ContactImportItem> VCardToImportItem(VCardContact* card);

    // Run results.
    enum Status { kFailed = 0, kCancelled = 1, kDone = 2, kVcfLoadFailed = 3, kVcfEmpty = 4 };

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
    void ShowRunResult(int status, int counter);
    void ReportReload(bool contactsAdded, bool groupsCreated);

    void ImportWorker(CVexaProgressDlg& dlg, int& counter, int& status);
    void VcfImportWorker(CVexaProgressDlg& dlg, const std::vector<std::wstring>& paths,
                         int& counter, int& status);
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
