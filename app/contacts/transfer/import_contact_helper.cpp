/*
 * An import command picks files, then RunImport starts a worker and blocks in the progress dialog
 * until it ends. The worker parses the files into m_items, creates missing groups, links contacts
 * to groups and sends the contacts to the phone, in that order, because each step uses the result
 * of the one before. Each item owns its contact until the phone has stored it; then the pointer is
 * released to the contact system's cache. Refusals are copied out of the items while parsing, so
 * the result message can be built after the items are freed. The worker reports through a counter
 * and a status that the calling thread reads once the worker has ended.
 */
#include "app/contacts/transfer/import_contact_helper.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include "app/contacts/csv/contact_csv_table.h"
#include "app/contacts/transfer/contact_file_chooser.h"
#include "app/contacts/transfer/contact_reload_sink.h"
#include "app/contacts/transfer/contact_transfer_common.h"
#include "app/contacts/vcard/vcard_mapping.h"
#include "app/ui/common_util.h"
#include "app/ui/progress_dialog.h"
#include "app/ui/string_table.h"
#include "app/ui/worker_task.h"
#include "common/contact_group.h"
#include "common/contact_system.h"
#include "common/device_info_system.h"
#include "common/session.h"
#include "outside/brisk/brisk.h"
#include "outside/jotter/jotter.h"
#include "platform/base/text_convert.h"
#include "platform/ui/wnd.h"

namespace {

constexpr UINT kFileInUse = 276;
constexpr UINT kOpenFailed = 277;
constexpr UINT kNoContacts = 278;
constexpr UINT kImportCaption = 279;
constexpr UINT kImporting = 280;
constexpr UINT kImportFailed = 282;
// Texts shown through FormatCount need a "%d": this one and the three refusal texts below.
constexpr UINT kImportedCount = 288;
constexpr UINT kImportCancelled = 292;
constexpr UINT kParsing = 741;
constexpr UINT kOpenTitle = 768;
constexpr UINT kNoName = 563;
constexpr UINT kRefusedValues = 8201;
constexpr UINT kRefusedContacts = 8202;
constexpr UINT kRefusedRecords = 8203;
// The refused values a result names; the rest are counted only.
constexpr std::size_t kNamedRefusals = 5;

// Field names sit in the string table in the order of ImportField, so a field with value 3 has id
// 8213. A new or moved enum value needs its string at the matching place.
UINT FieldNameId(ImportField field) {
    constexpr UINT kFirstFieldName = 8210;
    return kFirstFieldName + static_cast<UINT>(field);
}

constexpr std::size_t kBatchSize = 10;

// The task is started before DoModal, so the worker waits here until the dialog reports that it is
// ready.
void AwaitDialog(CVexaProgressDlg& dlg) {
    dlg.m_hReadyEvent.Wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

void Prepare(CVexaProgressDlg& dlg, UINT remind) {
    dlg.m_strTitle = LoadResString(kImportCaption);
    dlg.m_strRemind = LoadResString(remind);
    dlg.m_bCancellable = 1;
    dlg.m_bCancelRequested = false;
}

// The parent may be null or have no window yet; both are skipped.
void Repaint(CWnd* window) {
    if (window && window->GetSafeHwnd()) {
        window->Invalidate();
    }
}

// A vCard file's name ends in ".vcf" or ".VCF" exactly.
bool IsVcfPath(const std::wstring& path) {
    // Without this test, size() - 4 would wrap around for a short path and substr would throw.
    if (path.size() < 4) {
        return false;
    }
    const std::wstring tail = path.substr(path.size() - 4);
    return tail == L".vcf" || tail == L".VCF";
}

// Lists made by the vCard library are given back to it rather than deleted.
struct ListFree {
    void operator()(VCardList* list) const { LVCARD_FreeMultiContactVcard(list); }
};

}  // namespace

// The sink may be null, in which case no reload is reported. The contact system may be null as
// well; the commands test it before they start a worker.
CImportContactHelper::CImportContactHelper(CWnd* parent, IContactReloadSink* reload)
    : m_pParent(parent),
      m_pContactSystem(contact_transfer::CurrentContactSystem()),
      m_pChooser(&PlatformContactFileChooser()),
      m_pReload(reload) {}

CImportContactHelper::~CImportContactHelper() = default;

// ---- choosing and reading files ----

std::wstring CImportContactHelper::ChooseCsvFile() {
    const std::vector<std::wstring> paths = m_pChooser->ChooseOpenFiles(
        m_pParent, LoadResString(kOpenTitle), {L"Csv Files", L"*.csv"}, false);
    if (paths.empty()) {
        return {};
    }
    // A file that is in use gets its own message here, before any progress dialog appears. The
    // caller sees the same empty path as after a cancelled dialog.
    if (CCommonUtil::IsFileInUse(paths.front())) {
        contact_transfer::ShowResult(LoadResString(kFileInUse));
        return {};
    }
    Repaint(m_pParent);
    return paths.front();
}

std::vector<std::wstring> CImportContactHelper::ChooseVcfFiles() {
    std::vector<std::wstring> paths = m_pChooser->ChooseOpenFiles(
        m_pParent, LoadResString(kOpenTitle), {L"Vcf Files", L"*.vcf"}, true);
    if (paths.empty()) {
        return {};
    }
    Repaint(m_pParent);
    // The phone may have disconnected while the file dialog was open. Returning no paths makes
    // ImportVcf stop quietly; ImportCsv does this test itself.
    return contact_transfer::ConnectedSession() ? paths : std::vector<std::wstring>();
}

int CImportContactHelper::LoadCsvFile(const std::wstring& path) {
    ContactCsvTable table(m_pContactSystem);
    std::optional<ContactFileContent> content = table.ReadFile(path);
    if (!content) {
        return kLoadFailed;
    }
    m_items = std::move(content->items);
    // The refusal counts are kept even when no item is left, so the "no contacts" message can
    // still say what was turned away.
    m_refusedContacts += content->refusedContacts;
    m_refusedRecords += content->refusedRecords;
    CollectRefusals();
    return m_items.empty() ? kNoContact : kDone;
}

int CImportContactHelper::LoadVcfFiles(const std::vector<std::wstring>& paths) {
    // All files are loaded before any card is converted, so a file that fails leaves m_items as it
    // was. The lists stay alive here because the cards read below belong to them.
    std::vector<std::unique_ptr<VCardList, ListFree>> lists;
    int total = 0;
    for (const std::wstring& path : paths) {
        if (!IsVcfPath(path)) {
            continue;
        }
        std::unique_ptr<VCardList, ListFree> list(LVCARD_NewMultiContactVcard());
        if (!list) {
            return kLoadFailed;
        }
        // The limit covers all files together: if the first file gave 30 contacts, the second may
        // add kMaxImportContacts - 30.
        list->SetContactLimit(static_cast<int>(kMaxImportContacts) - total);
        if (!list->Load(path.c_str())) {
            return kLoadFailed;
        }
        total += list->GetCount();
        m_refusedContacts += list->RefusedContacts();
        lists.push_back(std::move(list));
    }
    if (total == 0) {
        return kNoContact;
    }
    m_items.clear();
    for (const auto& list : lists) {
        for (int i = 0; i < list->GetCount(); ++i) {
            // A card that yields nothing is skipped, so m_items can end up shorter than total, or
            // even empty while the result is kDone.
            if (auto item = VCardToImportItem(list->GetAt(i))) {
                m_items.push_back(std::move(item));
            }
        }
    }
    CollectRefusals();
    return kDone;
}

void CImportContactHelper::CollectRefusals() {
    for (const auto& item : m_items) {
        for (const RefusedImportValue& value : item->refused) {
            m_refused.push_back({item->contact->GetFullName(), value});
        }
    }
}

std::unique_ptr<ContactImportItem> CImportContactHelper::VCardToImportItem(VCardContact* card) {
    // The leading :: is needed because the member of the same name hides the free function.
    return ::VCardToImportItem(card, m_pContactSystem);
}

// ---- commands ----

void CImportContactHelper::ImportCsv(bool& groupsCreated, bool& contactsImported) {
    // Both outputs are cleared first, so each early return reports that nothing was changed.
    groupsCreated = false;
    contactsImported = false;
    const std::wstring path = ChooseCsvFile();
    if (path.empty() || !contact_transfer::ConnectedSession() || !m_pContactSystem) {
        return;
    }
    // This is true when at least one contact was counted, whatever the final status. A run
    // cancelled after 12 contacts still makes the page reload.
    contactsImported = RunImport([&](CVexaProgressDlg& dlg, int& counter, int& status) {
        CsvImportWorker(dlg, path, counter, status);
    });
    groupsCreated = !m_groupNames.empty();
    ReportReload(contactsImported, groupsCreated);
}

void CImportContactHelper::ImportVcf(bool& groupsCreated, bool& contactsImported) {
    groupsCreated = false;
    contactsImported = false;
    const std::vector<std::wstring> paths = ChooseVcfFiles();
    if (paths.empty() || !m_pContactSystem) {
        return;
    }
    contactsImported = RunImport([&](CVexaProgressDlg& dlg, int& counter, int& status) {
        VcfImportWorker(dlg, paths, counter, status);
    });
    // The flag is set as soon as one group exists on the phone, so a run that fails or is
    // cancelled later still reports it.
    groupsCreated = m_bGroupsCreated;
    ReportReload(contactsImported, groupsCreated);
}

bool CImportContactHelper::RunImport(
    const std::function<void(CVexaProgressDlg&, int&, int&)>& worker) {
    CVexaProgressDlg dlg(nullptr);
    Prepare(dlg, kParsing);
    int counter = 0;
    int status = kDone;
    {
        // The inner scope ends the task before status and counter are read below; until then the
        // worker may still write to them.
        WorkerTask task([&] { worker(dlg, counter, status); });
        task.Start();
        dlg.DoModal();
    }  // the worker has ended
    // These two results come from parsing, before anything was sent to the phone. The refusals are
    // added here as well, because they may be the reason that no contact was left.
    if (status == kLoadFailed || status == kNoContact) {
        Repaint(m_pParent);
        contact_transfer::ShowResult(
            LoadResString(status == kLoadFailed ? kOpenFailed : kNoContacts) + RefusalText());
    } else {
        ShowRunResult(status, counter);
    }
    return counter != 0;
}

// A failed run gives no count, while a cancelled one does, since the contacts made before the
// cancel stay on the phone.
void CImportContactHelper::ShowRunResult(int status, int counter) {
    std::wstring text;
    if (status == kFailed) {
        text = LoadResString(kImportFailed);
    } else if (status == kCancelled) {
        text = LoadResString(kImportCancelled) + L"，" +
               contact_transfer::FormatCount(kImportedCount, counter);
    } else {
        text = contact_transfer::FormatCount(kImportedCount, counter);
    }
    Repaint(m_pParent);
    contact_transfer::ShowResult(text + RefusalText());
}

// With 7 refused values the text gives the count 7, names the first five separated by "；" and ends
// with "……". Each part starts with its own line break, so an empty result leaves the main message
// unchanged.
std::wstring CImportContactHelper::RefusalText() const {
    std::wstring text;
    if (!m_refused.empty()) {
        text += L"\n" +
                contact_transfer::FormatCount(kRefusedValues, static_cast<int>(m_refused.size()));
        for (std::size_t i = 0; i < m_refused.size() && i < kNamedRefusals; ++i) {
            const Refusal& refusal = m_refused[i];
            text += (i == 0 ? L"" : L"；") +
                    (refusal.contactName.empty() ? LoadResString(kNoName) : refusal.contactName) +
                    L"的" + LoadResString(FieldNameId(refusal.value.field)) +
                    (refusal.value.value.empty() ? L"" : L"“" + refusal.value.value + L"”");
        }
        if (m_refused.size() > kNamedRefusals) {
            text += L"……";
        }
    }
    if (m_refusedContacts > 0) {
        text += L"\n" + contact_transfer::FormatCount(kRefusedContacts, m_refusedContacts);
    }
    if (m_refusedRecords > 0) {
        text += L"\n" + contact_transfer::FormatCount(kRefusedRecords, m_refusedRecords);
    }
    return text;
}

void CImportContactHelper::ReportReload(bool contactsAdded, bool groupsCreated) {
    if (m_pReload && (contactsAdded || groupsCreated)) {
        m_pReload->OnContactsChanged(contactsAdded, groupsCreated);
    }
}

// ---- workers ----

void CImportContactHelper::CsvImportWorker(CVexaProgressDlg& dlg, const std::wstring& path,
                                           int& counter, int& status) {
    AwaitDialog(dlg);
    // The parse result doubles as the run's status, so RunImport can tell a bad file from a failed
    // creation.
    status = LoadCsvFile(path);
    if (status != kDone) {
        dlg.PostEnd(IDOK);
        return;
    }
    dlg.SetRemindText(LoadResString(kImporting));
    CreateGroupsAndContacts(dlg, counter, status);
}

void CImportContactHelper::VcfImportWorker(CVexaProgressDlg& dlg,
                                           const std::vector<std::wstring>& paths, int& counter,
                                           int& status) {
    AwaitDialog(dlg);
    status = LoadVcfFiles(paths);
    if (status != kDone) {
        dlg.PostEnd(IDOK);
        return;
    }
    dlg.SetRemindText(LoadResString(kImporting));
    // This pause is on the worker thread, so the dialog keeps responding while the new text is
    // shown.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    CreateGroupsAndContacts(dlg, counter, status);
}

void CImportContactHelper::CreateGroupsAndContacts(CVexaProgressDlg& dlg, int& counter,
                                                   int& status) {
    CollectMissingGroups();
    if (!m_groupNames.empty()) {
        status = CreateMissingGroups(dlg);
        // No PostEnd here: CreateMissingGroups has already freed the items and closed the dialog.
        if (status != kDone) {
            return;
        }
    }
    // This has to come after the groups are created, since it looks them up by name, and before
    // the contacts are sent.
    AssignGroups();
    // vCard files reach this point with no items when none of their cards could be mapped;
    // LoadCsvFile reports kNoContact for that case.
    if (m_items.empty()) {
        dlg.PostEnd(IDOK);
        return;
    }
    // major stays 0 when the session or its device info is gone, which leads to the last branch
    // below. The choice rests on major alone: 1.9 creates contacts singly, 2.0 in batches.
    int major = 0;
    int minor = 1;
    if (vexa::TSession* session = contact_transfer::ConnectedSession()) {
        if (vexa::TDeviceInfoSystem* info = session->GetDeviceInfoSystem()) {
            info->GetServiceVersion(&major, &minor);
        }
    }
    if (major == 1) {
        status = CreateContactsOneByOne(dlg, counter);
    } else if (major > 1) {
        status = CreateContactsInBatches(dlg, counter);
    } else {
        ReleaseItems();  // the phone went away: nothing is created
        dlg.PostEnd(IDOK);
    }
}

void CImportContactHelper::CollectMissingGroups() {
    std::vector<std::wstring> names;
    for (const auto& item : m_items) {
        names.insert(names.end(), item->groupNames.begin(), item->groupNames.end());
    }
    // unique removes adjacent duplicates, so the names must be sorted first. "Work", "Home",
    // "Work" becomes "Home", "Work"; if the phone has "Home", m_groupNames ends up with "Work".
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    m_groupNames.clear();
    for (const std::wstring& name : names) {
        bool found = false;
        for (int i = 0; !found && i < m_pContactSystem->GetGroupCount(); ++i) {
            const vexa::Group* group = m_pContactSystem->GetGroup(i);
            // The comparison is exact, so names that differ in case count as different groups. A
            // group without a name is passed over.
            found = group && group->GetName() && name == group->GetName();
        }
        if (!found) {
            m_groupNames.push_back(name);
        }
    }
}

int CImportContactHelper::CreateMissingGroups(CVexaProgressDlg& dlg) {
    for (const std::wstring& name : m_groupNames) {
        vexa::Group* group = m_pContactSystem->NewGroup();
        // If SetName refuses the name, no request is made. In both failures the new group is still
        // ours and has to be released here.
        if (!group->SetName(name.c_str()) || !m_pContactSystem->CreateGroup(group)) {
            group->FinalRelease();
            ReleaseItems();
            LOG_Error("creat group failed .%s:%d", __FILE__, __LINE__);
            dlg.PostEnd(IDOK);
            return kFailed;
        }
        m_bGroupsCreated = true;
        // The cancel is tested after a group is made, so that group and the earlier ones stay on
        // the phone while no contact is created.
        if (dlg.m_bCancelRequested) {
            ReleaseItems();
            dlg.PostEnd(IDOK);
            return kCancelled;
        }
    }
    return kDone;
}

void CImportContactHelper::AssignGroups() {
    for (const auto& item : m_items) {
        for (const std::wstring& name : item->groupNames) {
            // This finds groups the phone already had as well as those just created. A name that
            // is not found is skipped and the contact is imported without that group.
            if (vexa::Group* group = m_pContactSystem->FindGroupByName(name.c_str())) {
                item->contact->AssignToGroup(group);
            }
        }
    }
}

int CImportContactHelper::CreateContactsOneByOne(CVexaProgressDlg& dlg, int& counter) {
    const UINT total = static_cast<UINT>(m_items.size());
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        // The contact is lent to the call through a plain pointer. On failure the item still owns
        // it, so ReleaseItems frees it with the rest.
        if (!m_pContactSystem->CreateContact(m_items[i]->contact.get())) {
            ReleaseItems();
            LOG_Error("creat contact failed .%s:%d", __FILE__, __LINE__);
            dlg.PostEnd(IDOK);
            return kFailed;
        }
        // Without this release, ReleaseItems would free a contact that the cache is still using.
        m_items[i]->contact.release();  // the cache owns it now
        dlg.SetProgress(static_cast<UINT>(i + 1), total, 1);
        ++counter;
        if (dlg.m_bCancelRequested) {
            ReleaseItems();
            dlg.PostEnd(IDOK);
            return kCancelled;
        }
    }
    ReleaseItems();
    dlg.PostEnd(IDOK);
    return kDone;
}

bool CImportContactHelper::CreateBatch(std::size_t first, std::size_t end, UINT total,
                                       CVexaProgressDlg& dlg, int& counter) {
    // The batch holds plain pointers; ownership stays with m_items until the request has
    // succeeded.
    std::vector<vexa::Contact*> batch;
    for (std::size_t i = first; i < end; ++i) {
        batch.push_back(m_items[i]->contact.get());
    }
    if (!m_pContactSystem->CreateContacts(batch)) {
        LOG_Error("creat contact failed .%s:%d", __FILE__, __LINE__);
        return false;
    }
    for (std::size_t i = first; i < end; ++i) {
        // A contact that is still transient after the request was not stored, so its item keeps it
        // and ReleaseItems frees it.
        if (!m_items[i]->contact->IsTransient()) {
            m_items[i]->contact.release();  // stored: the cache owns it now
        }
    }
    counter += static_cast<int>(end - first);
    dlg.SetProgress(static_cast<UINT>(counter), total, 1);
    return true;
}

int CImportContactHelper::CreateContactsInBatches(CVexaProgressDlg& dlg, int& counter) {
    const UINT total = static_cast<UINT>(m_items.size());
    dlg.SetProgress(0, total, 1);
    int status = kDone;
    std::size_t first = 0;  // the first item of the batch being filled
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        // With 23 items, requests go out at i = 9 for [0, 10) and at i = 19 for [10, 20); the call
        // after the loop sends [20, 23).
        if (i + 1 - first == kBatchSize) {
            if (!CreateBatch(first, i + 1, total, dlg, counter)) {
                status = kFailed;
                break;
            }
            first = i + 1;
        }
        // The items gathered since the last full batch have not been sent yet, so a cancel drops
        // them.
        if (dlg.m_bCancelRequested) {
            status = kCancelled;
            break;
        }
    }
    // The rest is sent when the loop ended normally. With 20 items first is already 20, and no
    // empty request is made.
    if (status == kDone && first < m_items.size() &&
        !CreateBatch(first, m_items.size(), total, dlg, counter)) {
        status = kFailed;
    }
    // The items are freed before the dialog closes. The result message does not need them, since
    // m_refused holds its own copies.
    ReleaseItems();
    dlg.PostEnd(IDOK);
    return status;
}

void CImportContactHelper::ReleaseItems() {
    // Contacts the phone stored were handed to the cache; the others are freed here.
    m_items.clear();
}
