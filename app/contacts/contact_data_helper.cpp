// The short operations of the data helper: counts behind nodes, groups, one favourite, the
// editor's save and the copy or move glue. The long selection operations are in
// contact_data_helper_selection.cpp.
#include "app/contacts/contact_data_helper.h"

#include <cstdint>
#include <cstdio>

#include "app/contacts/contact_edit_ctrl.h"
#include "app/contacts/contact_move_and_copy_helper.h"
#include "app/contacts/group_tree_data_source.h"
#include "app/contacts/pb_list_helper.h"
#include "app/contacts/pb_list_wnd.h"
#include "app/contacts/vexa_tree_ctrl.h"
#include "app/ui/message_box.h"
#include "app/ui/string_table.h"
#include "common/contact.h"
#include "common/contact_group.h"
#include "common/contact_system.h"
#include "outside/jotter/jotter.h"

namespace node = contact_node;

namespace {

// Changes go to the contact system first and reach the windows afterwards: a method asks
// m_pContacts to do the work, gives up if that is refused, then brings the tree's counts, the list
// and the editor into line. OnListThread is the bridge for callers that run on a worker, and
// SelectedNodeId decides whether the list now on show has to be refilled. The controls and the
// contact system are plain pointers that may be null, so they are tested before use. SelectedItems
// turns the checked rows into contacts for the copy or move here and for the longer operations on
// a selection.
constexpr UINT kAddFavoriteFailedText = 998;
constexpr UINT kRemoveFavoriteFailedText = 999;
constexpr UINT kNoContactText = 430;

// A group id as the contact system keys it: the node id with a zero high word.
std::uint64_t GroupKey(ContactNodeId id) {
    // Going through 32 unsigned bits keeps a sign bit from spreading upwards: an id of -2 would
    // give 0x00000000FFFFFFFE.
    return static_cast<std::uint32_t>(id);
}

}  // namespace

void CContactDataHelper::SetControls(CVexaTreeCtrl* tree, CGroupTreeDataSource* source,
                                     CPbListWnd* list, CPbListHelper* filler,
                                     CContactEditCtrl* editor) {
    m_pTree = tree;
    m_pSource = source;
    m_pList = list;
    m_pFiller = filler;
    m_pEditor = editor;
}

// A name of exactly 10 characters passes unchanged; one of 11 becomes its first 10 plus three
// dots.
std::wstring CContactDataHelper::ShortGroupName(const std::wstring& name) {
    return name.size() > kShownGroupNameMax ? name.substr(0, kShownGroupNameMax) + L"..." : name;
}

// The number goes in before the text, so a group that happens to be called "%d" is not taken for
// the placeholder. With "%d of %s", 3 and "Work" the result is "3 of Work". A pattern without a
// placeholder stays as it is, and an omitted text simply removes the "%s".
std::wstring CContactDataHelper::FormatText(const std::wstring& pattern, int number,
                                            const std::wstring& text) {
    std::wstring out = pattern;
    if (const auto at = out.find(L"%d"); at != std::wstring::npos) {
        out.replace(at, 2, std::to_wstring(number));
    }
    if (const auto at = out.find(L"%s"); at != std::wstring::npos) {
        out.replace(at, 2, text);
    }
    return out;
}

// ---------------------------------------------------------------------------------------
// Shared steps

void CContactDataHelper::OnListThread(const std::function<void()>& step) {
    // Callers capture locals by reference and read the results straight after, so the step has to
    // be finished when this returns. Without a list window the step runs on the calling thread.
    if (m_pList && m_pList->GetSafeHwnd()) {
        m_pList->UiCall().Invoke(step);
    } else {
        step();
    }
}

void CContactDataHelper::RefreshAllCounts() {
    if (m_pSource) {
        OnListThread([this] { m_pSource->RefreshAllCounts(); });
    }
}

void CContactDataHelper::ResetEditor() {
    if (m_pEditor) {
        OnListThread([this] {
            m_pEditor->ShowSelection(nullptr, 0);
            // Cleared after ShowSelection, so the flag ends up false whatever emptying the editor
            // does to it.
            m_pEditor->m_bModified = false;
        });
    }
}

// A missing tree and a tree without a selection both give kNone, so callers can compare the result
// with a node id without testing the tree first.
ContactNodeId CContactDataHelper::SelectedNodeId() const {
    if (!m_pTree || !m_pTree->SelectedElement()) {
        return node::kNone;
    }
    return m_pTree->IdOf(m_pTree->SelectedElement());
}

void CContactDataHelper::FillListForNode(ContactNodeId id) {
    if (m_pFiller) {
        m_pFiller->FillForNode(id, nullptr);
    }
}

std::vector<CContactDataHelper::SelectedItem> CContactDataHelper::SelectedItems() {
    std::vector<SelectedItem> items;
    if (!m_pList) {
        return items;
    }
    // Rows and contacts are read together in one step on the list's thread, which makes this
    // usable from a worker too. A checked row without a contact is left out, so the result can be
    // shorter than the number of checks.
    OnListThread([&] {
        for (PbRow row : m_pList->CheckedRows()) {
            if (vexa::Contact* contact = m_pList->ContactOfRow(row)) {
                items.push_back({row, contact});
            }
        }
    });
    return items;
}

std::vector<vexa::Contact*> CContactDataHelper::SelectedContacts() {
    std::vector<vexa::Contact*> contacts;
    for (const SelectedItem& item : SelectedItems()) {
        contacts.push_back(item.contact);
    }
    return contacts;
}

void CContactDataHelper::ResetSelectAllIfNodeEmpty() {
    if (!m_pTree || !m_pList || !m_pTree->SelectedElement()) {
        return;
    }
    IPlugin* text = CVexaTreeCtrl::TextOf(m_pTree->SelectedElement());
    const std::wstring shown = text && text->GetText() ? text->GetText() : L"";
    // The last bracket is the one that counts, as a group name may contain brackets itself: "A(0)
    // (3)" yields "(3)" and is not empty, "Work (0)" yields "(0)" and is. "(10)" does not match
    // either.
    const auto open = shown.rfind(L'(');
    if (open != std::wstring::npos && shown.substr(open) == L"(0)") {
        m_pList->SetCaption(nullptr);
    }
}

// ---------------------------------------------------------------------------------------
// Counts

int CContactDataHelper::GetNodeContactCount(ContactNodeId id) {
    // These nodes report 0 before the contact system is even looked at; the test covers the root
    // and the whole id range from kDialledCalls to kNone.
    if (id == node::kContactsRoot || (id >= node::kDialledCalls && id <= node::kNone)) {
        return 0;
    }
    if (!m_pContacts) {
        return 0;
    }
    switch (id) {
        case node::kUngrouped:
            return m_pContacts->GetUngroupedCount();
        case node::kFavorites:
            return m_pContacts->GetFavoriteCount();
        case node::kSim2:
            return m_pContacts->GetContactCount(vexa::contact_store_sim2);
        case node::kSim1:
            return m_pContacts->GetContactCount(vexa::contact_store_sim1);
        case node::kPhoneMemory:
            return m_pContacts->GetContactCount(vexa::contact_store_phone);
        case node::kAllContacts:
            return m_pContacts->GetContactCount(vexa::contact_store_all);
        default:
            break;
    }
    vexa::Group* group = m_pContacts->FindGroupById(static_cast<std::uint64_t>(std::int64_t{id}));
    // A group that cannot be found gives kUnknownGroupCount rather than 0, so a caller cannot take
    // it for an empty group.
    return group ? group->GetContactCount() : kUnknownGroupCount;
}

// ---------------------------------------------------------------------------------------
// Groups

bool CContactDataHelper::CreateGroup(vexa::Group* group, const std::wstring& name,
                                     const unsigned char* icon, unsigned iconSize) {
    if (!group || !m_pContacts) {
        return false;
    }
    // A refused name or icon is logged and the group is still sent; the return value depends on
    // the CreateGroup call below.
    if (!group->SetName(name.c_str())) {
        LOG_Error("Set Grp Name failed");
    }
    if (!group->SetIcon(icon, iconSize)) {
        LOG_Error("Set Grp Icon failed");
    }
    if (!m_pContacts->CreateGroup(group)) {
        LOG_Error("CreateGroup failed");
        return false;
    }
    return true;
}

bool CContactDataHelper::UpdateGroup(ContactNodeId id, const std::wstring& name,
                                     const unsigned char* icon, unsigned iconSize) {
    vexa::Group* group = m_pContacts ? m_pContacts->FindGroupById(GroupKey(id)) : nullptr;
    if (!group) {
        return false;
    }
    group->SetName(name.c_str());
    if (icon && iconSize != 0) {
        group->SetIcon(icon, iconSize);
    }
    return m_pContacts->UpdateGroup(group);
}

bool CContactDataHelper::DeleteGroup(ContactNodeId id) {
    vexa::Group* group = m_pContacts ? m_pContacts->FindGroupById(GroupKey(id)) : nullptr;
    // The tree is touched only after the contact system has agreed, so a refused delete leaves the
    // node where it was.
    if (!group || !m_pContacts->DeleteGroup(group)) {
        return false;
    }
    if (m_pTree) {
        if (IPlugin* element = m_pTree->ElementOf(id)) {
            m_pTree->RemoveElement(element);
        }
    }
    if (m_pSource) {
        m_pSource->RefreshUngroupedCount();
    }
    // Tested after the element was removed: no selection now means that the selection went with
    // it. Otherwise, if the ungrouped node is on show, contacts that have just lost their last
    // group may belong in it, so that list is sorted and filled again.
    if (m_pTree && !m_pTree->SelectedElement()) {
        m_pTree->SelectAllContacts();
    } else if (SelectedNodeId() == node::kUngrouped) {
        m_pContacts->SortContacts(vexa::contact_list_ungrouped, nullptr);
        FillListForNode(node::kUngrouped);
        if (m_pEditor) {
            m_pEditor->UpdateWindow();
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// One favourite

bool CContactDataHelper::AddToFavorites(vexa::Contact* contact) {
    // The tests run left to right, so a null system or contact ends in the same message as a
    // refusal by the contact system.
    if (!m_pContacts || !contact || !m_pContacts->AddToFavorites(contact)) {
        ShowMessageBox(L"", LoadResString(kAddFavoriteFailedText).c_str(), MB_OK, m_pPage);
        return false;
    }
    m_pContacts->SortContacts(vexa::contact_list_favorites, nullptr);
    RefreshAllCounts();
    return true;
}

bool CContactDataHelper::RemoveFromFavorites(vexa::Contact* contact) {
    if (!m_pContacts || !contact || !m_pContacts->RemoveFromFavorites(contact)) {
        ShowMessageBox(L"", LoadResString(kRemoveFavoriteFailedText).c_str(), MB_OK, m_pPage);
        return false;
    }
    RefreshAllCounts();
    // Only the favourites list can still show the contact in a place it has left; for other nodes
    // the new counts are enough.
    if (SelectedNodeId() == node::kFavorites) {
        FillListForNode(node::kFavorites);
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// The editor's save

unsigned CContactDataHelper::SaveEditedContact(vexa::Contact** stored) {
    *stored = nullptr;
    if (!m_pEditor || !m_pContacts) {
        // Nothing was tried yet, so the number follows what the save would have been: an update if
        // the editor shows a contact, else a new contact.
        return m_pEditor && m_pEditor->m_pContact ? kUpdateFailed : kCreateFailed;
    }
    vexa::Contact* contact = m_pEditor->m_pContact;
    if (contact) {
        if (!m_pEditor->WriteToContact(*contact)) {
            return kInvalidInput;
        }
        if (!m_pContacts->UpdateContact(contact)) {
            return kUpdateFailed;
        }
    } else {
        // Until CreateContact succeeds the new contact belongs to this method, which is why both
        // failures below delete it. After that it must not be freed here. The update branch above
        // never frees, as its contact existed before the save.
        contact = m_pContacts->NewContact();
        if (!contact) {
            return kCreateFailed;
        }
        if (!m_pEditor->WriteToContact(*contact)) {
            delete contact;
            return kInvalidInput;
        }
        if (!m_pContacts->CreateContact(contact)) {
            delete contact;
            return kCreateFailed;
        }
    }
    m_pContacts->SortContacts(vexa::contact_list_every, nullptr);
    // The flag and the counts change together on the list's thread because the save runs on a
    // worker. A failed save returns before this point, so the editor stays marked as modified.
    OnListThread([this] {
        m_pEditor->m_bModified = false;
        if (m_pSource) {
            m_pSource->RefreshAllCounts();
        }
    });
    *stored = contact;
    return 0;
}

// ---------------------------------------------------------------------------------------
// Copy and move

void CContactDataHelper::CopyOrMoveSelected(int targetStorage, bool move) {
    std::vector<vexa::Contact*> contacts = SelectedContacts();
    if (contacts.empty()) {
        ShowMessageBox(L"", LoadResString(kNoContactText).c_str(), MB_OK, m_pPage);
        return;
    }
    CContactMoveAndCopyHelper helper;
    helper.Run(std::move(contacts), this, targetStorage, move);
}

void CContactDataHelper::RefreshAfterCopyOrMove(bool move) {
    RefreshAllCounts();
    if (m_pEditor) {
        m_pEditor->UpdateWindow();
    }
    if (m_pTree && m_pTree->SelectedElement()) {
        const ContactNodeId id = SelectedNodeId();
        // A move takes contacts away from where they were, so whichever node is selected is filled
        // again. A copy leaves the source in place, and here only the list of all contacts is
        // refilled for it.
        if (id == node::kAllContacts || move) {
            FillListForNode(id);
        }
    } else if (move) {
        FillListForNode(node::kNone);
    }
}
