// The data helper's operations on the checked contacts, each on a worker behind a modal
// dialog: delete, out of a group, out of the favourites, a new set of groups.
#include <chrono>
#include <thread>

#include "app/contacts/contact_data_helper.h"
#include "app/contacts/contact_edit_ctrl.h"
#include "app/contacts/contact_group_membership.h"
#include "app/contacts/group_tree_data_source.h"
#include "app/contacts/pb_list_helper.h"
#include "app/contacts/pb_list_wnd.h"
#include "app/contacts/vexa_tree_ctrl.h"
#include "app/ui/animate_dialog.h"
#include "app/ui/message_box.h"
#include "app/ui/multi_selection_dlg.h"
#include "app/ui/progress_dialog.h"
#include "app/ui/string_table.h"
#include "app/ui/worker_task.h"
#include "common/connection_manager.h"
#include "common/contact.h"
#include "common/contact_group.h"
#include "common/contact_system.h"
#include "common/device_info_system.h"
#include "common/korlib.h"
#include "common/session.h"
#include "outside/jotter/jotter.h"

namespace node = contact_node;

namespace {

// Each operation follows one path: collect the checked contacts on the calling thread, ask the
// user, then start a WorkerTask and block in the dialog's DoModal while the worker changes
// contacts one after another or in batches. The worker reports its outcome by ending the dialog,
// with IDOK or IDCANCEL for the progress dialog and 1 or 2 for the wait dialog. Locals are shared
// with the worker by reference, so they are declared outside the block that holds it. A failure
// stops the loop, and what was changed before it stays changed.
constexpr UINT kAskDeleteText = 859;
constexpr UINT kDeleteText = 275;
constexpr UINT kContactText = 267;
constexpr UINT kDoingText = 312;
constexpr UINT kDeletedText = 313;
constexpr UINT kAskOutOfGroupText = 861;
constexpr UINT kOutOfGroupTitle = 660;
constexpr UINT kOutOfGroupRemind = 659;
constexpr UINT kTakeOutFailedText = 658;
constexpr UINT kAskOutOfFavoritesText = 860;
constexpr UINT kOutOfFavoritesTitle = 656;
constexpr UINT kOutOfFavoritesTip = 657;
constexpr UINT kChooseGroupsTitle = 226;
constexpr UINT kChangeGroupsText = 314;
constexpr UINT kFailedText = 315;
constexpr UINT kPleaseWaitText = 990;
constexpr int kWorkerStartDelayMs = 100;

vexa::TSession* CurrentSession() {
    vexa::IConnectionManager* bridge = korGetBridge();
    return bridge ? bridge->GetSession() : nullptr;
}

bool SessionConnected() {
    vexa::TSession* session = CurrentSession();
    return session && session->IsConnected();
}

// Whether the phone's service takes deletes in batches: any major version above 1, whatever
// its minor number.
bool DeletesInBatches() {
    // Zero is kept when there is no session or device information, so the answer is then false and
    // contacts are deleted one by one. Version 1.9 gives false, 2.0 gives true.
    int major = 0;
    int minor = 1;
    vexa::TSession* session = CurrentSession();
    vexa::TDeviceInfoSystem* info = session ? session->GetDeviceInfoSystem() : nullptr;
    if (info) {
        info->GetServiceVersion(&major, &minor);
    }
    return major > 1;
}

bool AskOkCancel(const std::wstring& text, CWnd* parent) {
    return ShowMessageBox(L"", text.c_str(), MB_OKCANCEL, parent) == IDOK;
}

// Has to be the worker's first step, so that progress and the end message do not go to a dialog
// that is still opening. The short sleep adds a margin after the ready signal. If the dialog never
// opens, the caller sets the event after DoModal and the wait still ends.
void WaitForProgressDialog(CVexaProgressDlg& dialog) {
    dialog.m_hReadyEvent.Wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(kWorkerStartDelayMs));
}

}  // namespace

// State shared by the calling thread and the delete worker. `rows` and `contacts` run in parallel:
// index i in one belongs to index i in the other, so nulls are kept instead of skipped. The worker
// alone raises `deleted`, and the caller reads it after the dialog has closed.
struct CContactDataHelper::DeleteRun {
    std::vector<PbRow> rows;
    // The contact of each row (null for none), looked up before the worker starts, so that
    // the worker asks the list for nothing per row.
    std::vector<vexa::Contact*> contacts;
    UINT total = 0;
    int deleted = 0;
};

// ---------------------------------------------------------------------------------------
// Delete

int CContactDataHelper::DeleteSelectedContacts() {
    DeleteRun run;
    if (m_pList) {
        run.rows = m_pList->CheckedRows();
    }
    run.total = static_cast<UINT>(run.rows.size());
    // Kept as the return value for the early exits, where nothing was deleted.
    const int selected = static_cast<int>(run.total);
    if (!AskOkCancel(FormatText(LoadResString(kAskDeleteText), selected), m_pPage)) {
        return selected;
    }
    if (!SessionConnected() || !m_pContacts) {
        return selected;
    }
    run.contacts.reserve(run.rows.size());
    // Without a list `rows` is empty, so the loop body never uses a null m_pList.
    for (const PbRow row : run.rows) {
        run.contacts.push_back(m_pList->ContactOfRow(row));
    }
    CVexaProgressDlg dialog(m_pPage);
    dialog.m_strTitle = LoadResString(kDeleteText) + LoadResString(kContactText);
    dialog.m_strRemind = LoadResString(kDoingText) + LoadResString(kDeleteText);
    dialog.m_bCancellable = 1;
    {
        WorkerTask worker([this, &dialog, &run] { DeleteWorker(dialog, run); });
        worker.Start();
        dialog.DoModal();
        dialog.m_hReadyEvent.Set();  // a dialog that never opened releases the worker
    }
    if (m_pList) {
        m_pList->RefreshRows();
    }
    if (m_pPage) {
        m_pPage->UpdateWindow();
    }
    ShowMessageBox(L"", FormatText(LoadResString(kDeletedText), run.deleted).c_str(), MB_OK,
                   m_pPage);
    if (m_pList && SessionConnected()) {
        m_pList->AnnounceCurrent();
    }
    // Counts what is left over after a failure or a cancel: 5 checked and 3 deleted gives 2.
    return selected - run.deleted;
}

void CContactDataHelper::DeleteWorker(CVexaProgressDlg& dialog, DeleteRun& run) {
    WaitForProgressDialog(dialog);
    if (DeletesInBatches()) {
        DeleteInBatches(dialog, run);
    } else {
        DeleteOneByOne(dialog, run);
    }
    // The cache is what the phone holds now, also after a failure part of the way.
    RefreshAllCounts();
    // Posted after either kind of run, also a failed or cancelled one. The caller learns the
    // outcome from run.deleted, not from the dialog's result.
    dialog.PostEnd(IDOK);
}

void CContactDataHelper::DeleteOneByOne(CVexaProgressDlg& dialog, DeleteRun& run) {
    for (std::size_t i = 0; i < run.rows.size(); ++i) {
        // The rows were read before the first removal, so a PbRow value has to keep naming the
        // same entry after other rows have gone.
        const PbRow row = run.rows[i];
        vexa::Contact* contact = run.contacts[i];
        // A row without a contact ends the run just like a refused delete; the batch variant below
        // skips the contact and goes on.
        if (!contact || !m_pContacts->DeleteContact(contact)) {
            LOG_Error("delete contact failed .%s:%d", __FILE__, __LINE__);
            return;
        }
        OnListThread([&] {
            if (m_pList) {
                m_pList->RemoveRow(row);
                m_pList->RefreshRows();
            }
        });
        ++run.deleted;
        dialog.SetProgress(static_cast<UINT>(run.deleted), run.total, 1);
        if (m_itemTakenHook) {
            m_itemTakenHook(i + 1);
        }
        // Read after a contact is completely dealt with, so a cancel takes effect between two
        // contacts and the count stays exact.
        if (dialog.m_bCancelRequested) {
            return;
        }
    }
}

void CContactDataHelper::DeleteInBatches(CVexaProgressDlg& dialog, DeleteRun& run) {
    // Shows the total at once, as the next progress step comes only after a whole batch has been
    // answered.
    dialog.SetProgress(0, run.total, 1);
    std::vector<vexa::Contact*> batch;
    // The rows taken since the last request: they leave the list, in one call to it, before
    // their contacts are freed.
    std::vector<PbRow> taken;
    // Takes the collected rows off the list, then deletes the collected contacts with one request.
    // An empty batch counts as success and sends nothing. On failure `batch` keeps its contents
    // and run.deleted is not raised, so the count holds confirmed deletes only; callers must stop
    // then.
    const auto send = [&] {
        OnListThread([&] {
            if (m_pList) {
                m_pList->RemoveRows(taken);
                m_pList->RefreshRows();
            }
        });
        taken.clear();
        if (batch.empty()) {
            return true;
        }
        if (!m_pContacts->DeleteContacts(batch)) {
            LOG_Error("delete contacts failed .%s:%d", __FILE__, __LINE__);
            return false;
        }
        run.deleted += static_cast<int>(batch.size());
        dialog.SetProgress(static_cast<UINT>(run.deleted), run.total, 1);
        batch.clear();
        return true;
    };
    for (std::size_t i = 0; i < run.rows.size(); ++i) {
        taken.push_back(run.rows[i]);
        // A row without a contact joins `taken` but not `batch`, so `taken` can be the longer of
        // the two: with one such row among the first 11, the first request goes out after row 11.
        if (vexa::Contact* contact = run.contacts[i]) {
            batch.push_back(contact);
        }
        if (batch.size() == kDeleteBatch && !send()) {
            return;
        }
        if (m_itemTakenHook) {
            m_itemTakenHook(i + 1);
        }
        if (dialog.m_bCancelRequested) {
            // Breaks instead of returning, so contacts already taken are still deleted. A cancel
            // after contact 13 finds 10 sent and 3 waiting, and the call below sends those 3.
            break;
        }
    }
    // Sends the remainder: 23 contacts go as 10, 10 and 3. `taken` is tested as well because the
    // last rows may have had no contact; they then leave the list without a request. Nothing
    // follows, so the result is not needed.
    if (!batch.empty() || !taken.empty()) {
        send();
    }
}

// ---------------------------------------------------------------------------------------
// Out of a group

void CContactDataHelper::RemoveSelectedFromGroup(ContactNodeId id) {
    vexa::Group* group =
        m_pContacts ? m_pContacts->FindGroupById(static_cast<std::uint32_t>(id)) : nullptr;
    const std::vector<SelectedItem> items = SelectedItems();
    const std::wstring name = group && group->GetName() ? group->GetName() : L"";
    const std::wstring question = FormatText(LoadResString(kAskOutOfGroupText),
                                             static_cast<int>(items.size()), ShortGroupName(name));
    // The question comes first and the missing group is tested after it, so an unknown group is
    // asked about with an empty name and then nothing happens.
    if (!AskOkCancel(question, m_pPage) || !group) {
        return;
    }
    CVexaProgressDlg dialog(m_pPage);
    dialog.m_strTitle = LoadResString(kOutOfGroupTitle);
    dialog.m_strRemind = LoadResString(kOutOfGroupRemind) + L"...";
    INT_PTR result = IDCANCEL;
    {
        WorkerTask worker([&] {
            WaitForProgressDialog(dialog);
            const UINT total = static_cast<UINT>(items.size());
            for (std::size_t i = 0; i < items.size(); ++i) {
                // Changes the contact object in memory; the UpdateContact call after it is what
                // hands the change to the contact system.
                items[i].contact->RemoveFromGroup(group);
                if (!m_pContacts->UpdateContact(items[i].contact)) {
                    dialog.PostEnd(IDCANCEL);
                    return;
                }
                OnListThread([&] {
                    // Needs no null test: SelectedItems returns nothing without a list, so this
                    // loop body runs only when there is one. The step after the loop also runs for
                    // an empty selection and does test.
                    m_pList->RemoveRow(items[i].row);
                    m_pList->RefreshRows();
                });
                dialog.SetProgress(static_cast<UINT>(i + 1), total, 1);
            }
            OnListThread([&] {
                if (m_pList) {
                    m_pList->EmptySelection();
                }
                if (m_pSource) {
                    // Both counts are refreshed, since a contact that leaves its last group
                    // becomes an ungrouped one.
                    m_pSource->RefreshUngroupedCount();
                    m_pSource->RefreshGroupCounts();
                }
            });
            ResetEditor();
            dialog.PostEnd(IDOK);
        });
        worker.Start();
        result = dialog.DoModal();
        dialog.m_hReadyEvent.Set();
    }
    // Reached with IDCANCEL when an update was refused, and also if DoModal itself gives that
    // result.
    if (result == IDCANCEL) {
        ShowMessageBoxById(0, kTakeOutFailedText, MB_OK, m_pPage);
    }
}

// ---------------------------------------------------------------------------------------
// Out of the favourites

void CContactDataHelper::RemoveSelectedFromFavorites() {
    const std::vector<SelectedItem> items = SelectedItems();
    const std::wstring question =
        FormatText(LoadResString(kAskOutOfFavoritesText), static_cast<int>(items.size()));
    if (!AskOkCancel(question, m_pPage) || !m_pContacts) {
        return;
    }
    CAnimateDialog dialog(m_pPage);
    dialog.m_strTitle = LoadResString(kOutOfFavoritesTitle);
    dialog.SetTipText(LoadResString(kOutOfFavoritesTip) + L"...");
    INT_PTR result = 2;
    {
        WorkerTask worker([&] {
            for (const SelectedItem& item : items) {
                // Calls the contact system directly. This class's own RemoveFromFavorites shows a
                // message box and refreshes the counts per contact, which does not fit a worker
                // with many contacts. The favourites count is refreshed once after the loop
                // instead.
                if (!m_pContacts->RemoveFromFavorites(item.contact)) {
                    dialog.Close(2);
                    return;
                }
                OnListThread([&] {
                    m_pList->RemoveRow(item.row);
                    m_pList->RefreshRows();
                });
            }
            OnListThread([&] {
                if (m_pList) {
                    m_pList->EmptySelection();
                }
                if (m_pSource) {
                    m_pSource->RefreshFavoriteCount();
                }
            });
            // The editor may be showing one of the contacts just taken out, so it is emptied
            // before the dialog closes.
            ResetEditor();
            dialog.Close(1);
        });
        worker.Start();
        result = dialog.DoModal();
    }
    if (result != 1) {
        ShowMessageBoxById(0, kTakeOutFailedText, MB_OK, m_pPage);
    }
}

// ---------------------------------------------------------------------------------------
// A new set of groups

void CContactDataHelper::ChangeGroupsOfSelected() {
    if (!m_pContacts) {
        return;
    }
    CMultiSelectionDlg chooser(m_pPage);
    chooser.m_strTitle = LoadResString(kChooseGroupsTitle);
    for (int i = 0; i < m_pContacts->GetGroupCount(); ++i) {
        vexa::Group* group = m_pContacts->GetGroup(i);
        // The group pointer travels through the dialog as the item's value and is cast back below,
        // so the groups must stay alive while the chooser is open. A group without a name is
        // listed with an empty text.
        chooser.m_items.push_back(MultiSelectItem{group->GetName() ? group->GetName() : L"",
                                                  reinterpret_cast<INT_PTR>(group), FALSE});
    }
    if (chooser.DoModal() != IDOK) {
        return;
    }
    // May stay empty: confirming without a tick gives the contacts an empty set of groups.
    std::vector<vexa::Group*> chosen;
    for (const MultiSelectItem& item : chooser.m_items) {
        if (item.checked) {
            chosen.push_back(reinterpret_cast<vexa::Group*>(item.value));
        }
    }
    const std::vector<vexa::Contact*> contacts = SelectedContacts();
    const std::wstring title = LoadResString(kChangeGroupsText);
    CAnimateDialog dialog(m_pPage);
    dialog.m_strTitle = title;
    dialog.SetTipText(title + L"," + LoadResString(kPleaseWaitText));
    INT_PTR result = 2;
    {
        WorkerTask worker([&] {
            for (vexa::Contact* contact : contacts) {
                SetContactGroups(*contact, chosen);
                if (!m_pContacts->UpdateContact(contact)) {
                    dialog.Close(2);
                    return;
                }
                // With a single contact the editor is shown it again, so that its new groups
                // appear. With several contacts the editor is left alone here.
                if (contacts.size() == 1 && m_pEditor) {
                    OnListThread([&] { m_pEditor->ShowSelection(contact, 1); });
                }
            }
            // Contacts can have moved between groups and in or out of the ungrouped ones, so both
            // kinds of list are sorted before the counts are refreshed.
            m_pContacts->SortContacts(vexa::contact_list_group, nullptr);
            m_pContacts->SortContacts(vexa::contact_list_ungrouped, nullptr);
            OnListThread([&] {
                if (m_pSource) {
                    m_pSource->RefreshUngroupedCount();
                    m_pSource->RefreshGroupCounts();
                }
            });
            ContactNodeId selected = node::kNone;
            IPlugin* text = nullptr;
            // Read after the counts were refreshed, because the check below looks for the new
            // count in the node's text. Id and element come from the same step, so they describe
            // the same selection.
            OnListThread([&] {
                selected = SelectedNodeId();
                text = m_pTree && m_pTree->SelectedElement()
                           ? CVexaTreeCtrl::TextOf(m_pTree->SelectedElement())
                           : nullptr;
            });
            if (text && (selected >= 1 || selected == node::kUngrouped)) {
                std::wstring shown;
                OnListThread([&] { shown = text->GetText() ? text->GetText() : L""; });
                // The length test protects the subtraction, which is unsigned and would wrap for a
                // shorter text. "Work(0)" has 7 characters and is compared from position 4;
                // "Work(10)" ends in "10)" and does not match.
                if (shown.size() >= 3 && shown.compare(shown.size() - 3, 3, L"(0)") == 0) {
                    OnListThread([&] {
                        if (m_pList) {
                            m_pList->SetCaption(nullptr);
                        }
                    });
                    FillListForNode(selected);
                    if (m_pEditor) {
                        OnListThread([&] { m_pEditor->UpdateWindow(); });
                    }
                }
            }
            dialog.Close(1);
        });
        worker.Start();
        result = dialog.DoModal();
    }
    // Any result but 1 counts as failure, including the initial 2. Contacts updated before the
    // failing one keep their new groups.
    if (result != 1) {
        ShowMessageBox(L"", (title + LoadResString(kFailedText)).c_str(), MB_OK, m_pPage);
    }
}
