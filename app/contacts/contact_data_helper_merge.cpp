// The data helper's same-name merge: the groups of equal full names, the automatic merge of
// contained contacts behind a wait dialog, and the hand merge of what is left.
#include <algorithm>
#include <chrono>
#include <thread>

#include "app/contacts/contact_auto_merger.h"
#include "app/contacts/contact_data_helper.h"
#include "app/contacts/contact_edit_ctrl.h"
#include "app/contacts/group_tree_data_source.h"
#include "app/contacts/hand_merge_dlg.h"
#include "app/contacts/pb_list_helper.h"
#include "app/contacts/vexa_tree_ctrl.h"
#include "app/ui/animate_dialog.h"
#include "app/ui/message_box.h"
#include "app/ui/string_table.h"
#include "app/ui/worker_task.h"
#include "common/connection_manager.h"
#include "common/contact.h"
#include "common/contact_system.h"
#include "common/korlib.h"
#include "common/session.h"
#include "outside/jotter/jotter.h"

namespace node = contact_node;

namespace {

// Same-name groups pass through two stages. A worker loads the members' details and lets
// MergeGroupAutomatically shrink each group in place through CommitMerge; groups that still have
// two or more members then go to RunHandMerge. The group vectors are the shared state: a contact
// that was deleted has to leave its group at once, because its pointer is dead from then on. The
// dialog's result tells the stages apart, 1 for a finished worker and 2 for a failed one.
constexpr UINT kNoSameNameText = 316;
constexpr UINT kMergeTitle = 289;
constexpr UINT kMergeTip = 310;
constexpr UINT kFailedText = 315;
constexpr UINT kMergedText = 317;
constexpr UINT kHandMergeText = 318;

bool SessionConnected() {
    vexa::IConnectionManager* bridge = korGetBridge();
    vexa::TSession* session = bridge ? bridge->GetSession() : nullptr;
    return session && session->IsConnected();
}

}  // namespace

bool CContactDataHelper::CommitMerge(vexa::Contact* merged,
                                     const std::vector<vexa::Contact*>& sources,
                                     std::vector<vexa::Contact*>& deleted) {
    // The union is stored before any source is deleted, so a failure on the way leaves a duplicate
    // instead of losing data. `merged` is handed over with this call: it is freed here when
    // storing fails, and otherwise stays stored even if a source cannot be deleted. The caller
    // must not free it in either case.
    if (!m_pContacts->CreateContact(merged)) {
        delete merged;
        return false;
    }
    for (vexa::Contact* source : sources) {
        if (!m_pContacts->DeleteContact(source)) {
            return false;
        }
        deleted.push_back(source);
    }
    return true;
}

int CContactDataHelper::MergeGroupAutomatically(std::vector<vexa::Contact*>& group) {
    int merges = 0;
    std::size_t i = 0;
    // Each pass compares member i with those behind it. With A, B and C, where A and B merge into
    // M, the group becomes C, M and i stays 0, so C is compared with M next. The loop ends because
    // i grows whenever the group did not lose a member.
    while (i < group.size()) {
        bool groupChangedAtI = false;
        for (std::size_t j = i + 1; j < group.size(); ++j) {
            // Tested before each pair, so a lost connection stops the work between two merges; the
            // merges done so far are still reported.
            if (!SessionConnected()) {
                return merges;
            }
            vexa::Contact* merged = m_pContacts->NewContact();
            if (!merged) {
                break;
            }
            // False means this pair is not merged automatically. The blank contact was made for
            // this pair alone, so it is freed before the next j gets a new one.
            if (!ContactAutoMerger(*merged).Merge(*group[i], *group[j])) {
                delete merged;
                continue;
            }
            std::vector<vexa::Contact*> deleted;
            const bool committed = CommitMerge(merged, {group[i], group[j]}, deleted);
            // A deleted contact is freed: it leaves the group whatever else happened.
            std::erase_if(group, [&deleted](vexa::Contact* member) {
                return std::find(deleted.begin(), deleted.end(), member) != deleted.end();
            });
            if (committed) {
                group.push_back(merged);
                ++merges;
            }
            // The member that followed i is at i now when i left the group.
            groupChangedAtI = !deleted.empty();
            break;
        }
        if (!groupChangedAtI) {
            ++i;
        }
    }
    return merges;
}

void CContactDataHelper::MergeSameNameContacts() {
    if (!m_pContacts) {
        return;
    }
    std::vector<SameNameGroup> groups = FindSameNameGroups(*m_pContacts);
    if (groups.empty()) {
        ShowMessageBox(L"", LoadResString(kNoSameNameText).c_str(), MB_OK, m_pPage);
        return;
    }
    CAnimateDialog dialog(nullptr);
    dialog.m_strTitle = LoadResString(kMergeTitle);
    dialog.SetTipText(LoadResString(kMergeTip) + L"...");
    int merges = 0;
    // Starts as the failure value, so the success path needs an explicit Close(1) from the worker.
    INT_PTR result = 2;
    {
        WorkerTask worker([&] {
            for (SameNameGroup& group : groups) {
                for (vexa::Contact* member : group) {
                    // Details are loaded for the whole group before its first pair is compared.
                    // One failed load ends the run, but merges made in earlier groups remain, and
                    // `merges` still counts them for the refresh below.
                    if (!m_pContacts->LoadDetail(member)) {
                        dialog.Close(2);
                        return;
                    }
                }
                merges += MergeGroupAutomatically(group);
            }
            m_pContacts->SortContacts(vexa::contact_list_every, nullptr);
            dialog.Close(1);
        });
        worker.Start();
        result = dialog.DoModal();
    }
    // Merged sources are freed: the list must not keep rows of them, also after a failure.
    const auto refresh = [this] {
        if (m_pSource) {
            m_pSource->RefreshAllCounts();
        }
        if (m_pTree && m_pTree->SelectedElement()) {
            FillListForNode(SelectedNodeId());
        }
        if (m_pEditor) {
            m_pEditor->UpdateWindow();
        }
    };
    if (result != 1) {
        if (merges > 0) {
            refresh();
        }
        ShowMessageBox(L"", (LoadResString(kMergeTitle) + LoadResString(kFailedText)).c_str(),
                       MB_OK, m_pPage);
        return;
    }
    std::wstring text = merges > 0 ? FormatText(LoadResString(kMergedText), merges) : L"";
    // A group whose members all went into one contact has size 1 and needs no hand merge. This has
    // to follow the worker, which changes the sizes.
    std::erase_if(groups, [](const SameNameGroup& group) { return group.size() < 2; });
    // Runs before the next dialog opens, so the list behind it is already up to date.
    refresh();
    if (groups.empty()) {
        ShowMessageBox(L"", text.c_str(), MB_OK, m_pPage);
        return;
    }
    // The comma joins the count of automatic merges to the hand merge text; without any merges the
    // second text stands alone.
    if (!text.empty()) {
        text += L",";
    }
    text += LoadResString(kHandMergeText);
    RunHandMerge(text, groups);
}

void CContactDataHelper::RunHandMerge(const std::wstring& text,
                                      std::vector<std::vector<vexa::Contact*>>& groups) {
    CHandMergeDlg dialog(groups, m_pContacts, m_pPage);
    dialog.m_strRemind = text;
    // Only IDOK leads to the sort and refresh; any other result leaves the windows as the caller
    // has refreshed them.
    if (dialog.DoModal() != IDOK) {
        return;
    }
    m_pContacts->SortContacts(vexa::contact_list_every, nullptr);
    if (m_pSource) {
        m_pSource->RefreshAllCounts();
    }
    if (m_pTree && m_pTree->SelectedElement()) {
        FillListForNode(SelectedNodeId());
    } else {
        // Without a selected node the phone memory becomes the one on show, so the list is filled
        // for a definite node. It is filled even when there is no tree.
        if (m_pTree) {
            m_pTree->Select(m_pTree->ElementOf(node::kPhoneMemory));
        }
        FillListForNode(node::kPhoneMemory);
    }
    if (m_pEditor) {
        m_pEditor->UpdateWindow();
    }
}
