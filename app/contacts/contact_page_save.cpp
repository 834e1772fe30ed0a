// The contacts page's save road: the editor's save message, the wait dialog around the
// data helper's save, the failure texts, the saved contact shown under its storage's node,
// and the question whether to save edits that other content is about to replace.
#include "app/contacts/contact_page.h"

#include "app/ui/animate_dialog.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/message_box.h"
#include "app/ui/string_table.h"
#include "app/ui/worker_task.h"
#include "common/contact.h"

namespace node = contact_node;

namespace {

constexpr wchar_t kSourceName[] = L"ContactPageSave";
constexpr UINT kSavingText = 991;
constexpr UINT kModifiedTitle = 286;
constexpr UINT kSaveQuestionText = 287;

// Storage 0 is the phone and 1 the first SIM; every other value falls to the second SIM's node, so
// a new storage kind would need its own case.
ContactNodeId StorageNodeOf(vexa::Contact& contact) {
    switch (contact.GetStorage()) {
        case 0:
            return node::kPhoneMemory;
        case 1:
            return node::kSim1;
        default:
            return node::kSim2;
    }
}

}  // namespace

// True means the caller may replace the editor's content at once. False means it must leave it:
// the question is already open, no device operation could be had, or the user chose to save.
bool CContactPage::ConfirmSaveOfEdits() {
    std::atomic<bool>& asking = SaveQuestionFlag();
    // The message box pumps messages, so this method can be entered again while the question is
    // open; the flag turns the second call away.
    if (asking) {
        return false;
    }
    if (!m_wndEditor.m_bModified || m_wndEditor.IsEmpty()) {
        return true;
    }
    DeviceOperationScope operation(kSourceName, __LINE__);
    if (!operation) {
        return false;
    }
    asking = true;
    const int answer = ShowMessageBoxById(kModifiedTitle, kSaveQuestionText, MB_YESNO, this);
    if (answer == IDYES) {
        vexa::Contact* stored = SaveEdits();
        asking = false;
        m_wndEditor.m_bModified = false;
        if (stored) {
            // Posted, not sent, so the saved contact is shown only after this method has returned
            // and released its device operation.
            PostMessage(kSaved, reinterpret_cast<WPARAM>(stored), 0);
        }
        return false;
    }
    asking = false;
    m_wndEditor.m_bModified = false;
    return true;
}

LRESULT CContactPage::OnSaveEditsMessage(WPARAM, LPARAM) {
    DeviceOperationScope operation(kSourceName, __LINE__);
    if (!operation) {
        return 0;
    }
    if (vexa::Contact* stored = SaveEdits()) {
        PostMessage(kSaved, reinterpret_cast<WPARAM>(stored), 0);
    }
    return 0;
}

// Takes no device operation itself; both callers here hold one around it. Returns null when the
// save yields no contact.
vexa::Contact* CContactPage::SaveEdits() {
    // The save changes the cached contacts the search reads.
    StopSearch();
    vexa::Contact* stored = nullptr;
    unsigned failure = 0;
    CAnimateDialogNoCaption dialog(this);
    dialog.SetTipText(LoadResString(kSavingText));
    INT_PTR result = 0;
    {
        // The worker refers to dialog, stored and failure, so it is declared after them and
        // destroyed with this block, before the two results are read.
        WorkerTask worker([this, &dialog, &stored, &failure] {
            failure = m_dataHelper.SaveEditedContact(&stored);
            dialog.Close(failure != 0 ? 2 : 1);
        });
        worker.Start();
        result = dialog.DoModal();
    }
    // A dialog that ended without a failure code has no text to show, hence both tests.
    if (result != 1 && failure != 0) {
        ShowMessageBoxById(0, failure, MB_OK, this);
    }
    m_searchHelper.ResetIndex();
    return stored;
}

LRESULT CContactPage::OnSavedMessage(WPARAM wParam, LPARAM) {
    auto* contact = reinterpret_cast<vexa::Contact*>(wParam);
    if (!contact) {
        return 0;
    }
    const ContactNodeId storageNode = StorageNodeOf(*contact);
    // Read before Select changes the tree's selection, as ShowNode needs the node being left.
    const ContactNodeId oldNode = m_wndTree.IdOf(m_wndTree.SelectedElement());
    m_wndTree.Select(m_wndTree.ElementOf(storageNode));
    ShowNode(storageNode, oldNode, contact);
    return 0;
}

LRESULT CContactPage::OnCancelEditsMessage(WPARAM, LPARAM) {
    // Fills the editor again from the list's last checked contact and the number of checked rows.
    m_wndEditor.ShowSelection(m_listFiller.LastCheckedContact(),
                              static_cast<int>(m_wndList.CheckedRows().size()));
    return 0;
}
