/*
 * Turns the contact cache into tree rows and keeps their counts current. Build creates the rows in
 * display order, each inserted after the one before, and binds each to a node id; later updates
 * find their row through that id. Groups that arrive afterwards are placed with the help of
 * m_pLastNode, the add-group row that Build remembers, so AddGroupNode does nothing before Build
 * has run. The refresh methods read a number from the contact system and pass it to SetNodeCount,
 * which rewrites the row's text.
 */
#include "app/contacts/group_tree_data_source.h"

#include "app/contacts/vexa_tree_ctrl.h"
#include "app/ui/string_table.h"
#include "common/connection_manager.h"
#include "common/contact_group.h"
#include "common/contact_system.h"
#include "common/device_info_system.h"
#include "common/korlib.h"
#include "common/session.h"

namespace {

constexpr UINT kContactsRootText = 267;
constexpr UINT kAllContactsText = 346;
constexpr UINT kPhoneMemoryText = 347;
constexpr UINT kSimText = 348;
constexpr UINT kSim1Text = 744;
constexpr UINT kSim2Text = 745;
constexpr UINT kFavoritesText = 271;
constexpr UINT kUngroupedText = 272;
constexpr UINT kCallRecordRootText = 728;
constexpr wchar_t kGroupTextStyle[] = L"style_tree_ctrl_text";

struct CallRecordKind {
    ContactNodeId id;
    UINT text;
};
// The call-record kinds under their root, top to bottom.
constexpr CallRecordKind kCallRecordKinds[] = {
    {contact_node::kDialledCalls, 850},
    {contact_node::kReceivedCalls, 849},
    {contact_node::kMissedCalls, 848},
    {contact_node::kAllCalls, 847},
};

vexa::TSession* CurrentSession() {
    vexa::IConnectionManager* bridge = korGetBridge();
    return bridge ? bridge->GetSession() : nullptr;
}

// A group's row is bound under its own id as a 32-bit value; UpdateGroupNode casts the node id
// back the same way to find the group.
ContactNodeId NodeIdOf(const vexa::Group* group) {
    return static_cast<ContactNodeId>(static_cast<std::uint32_t>(group->GetId()));
}

std::wstring NameOf(const vexa::Group* group) {
    const wchar_t* name = group->GetName();
    return name ? name : L"";
}

}  // namespace

std::wstring CGroupTreeDataSource::CountText(int count) {
    return L"(" + std::to_wstring(count) + L")";
}

// Only the pointer changes: rows of the former session stay in the tree until they are rebuilt or
// refreshed.
void CGroupTreeDataSource::Rebind(vexa::TContactSystem* contacts) {
    m_pContacts = contacts;
}

// Reduces the device's mask to the rows the tree can show. On a single-SIM phone a non-zero mask
// becomes 1, so a reported 2 still gives the first row. On a dual-SIM phone 0 to 3 pass unchanged
// and other values, such as 4 or -1, become 0. Without a session or device information the result
// is 0 and not dual.
int CGroupTreeDataSource::SimMask(bool* dualSim) {
    vexa::TSession* session = CurrentSession();
    vexa::TDeviceInfoSystem* info = session ? session->GetDeviceInfoSystem() : nullptr;
    if (!info) {
        *dualSim = false;
        return 0;
    }
    *dualSim = info->IsDualSim();
    const int mask = info->GetSimMask();
    if (!*dualSim) {
        return mask != 0 ? 1 : 0;
    }
    return mask >= 0 && mask <= 3 ? mask : 0;
}

IPlugin* CGroupTreeDataSource::AddItem(IPlugin* after, ContactNodeId id, const std::wstring& name,
                                       int count) {
    IPlugin* item = m_pTree->InsertItem(after, name, CountText(count));
    m_pTree->Bind(item, id);
    // On failure the previous row is returned, so the caller's chain goes on from there and the
    // next row still has a valid place.
    return item ? item : after;
}

IPlugin* CGroupTreeDataSource::AddGroupItem(IPlugin* after, vexa::Group* group) {
    IPlugin* item = m_pTree->InsertItem(after, NameOf(group), CountText(group->GetContactCount()));
    if (!item) {
        return after;
    }
    if (IPlugin* text = CVexaTreeCtrl::TextOf(item)) {
        text->SetStyle(kGroupTextStyle);
        Plugin_Redraw(text, 0);
    }
    // The binding lets later updates find the row by the group's id; AddMissingGroupNodes also
    // relies on it to see that the group has a row.
    m_pTree->Bind(item, NodeIdOf(group));
    return item;
}

void CGroupTreeDataSource::Build(ContactNodeId select) {
    // Without a session the tree is left untouched, neither selected nor refreshed.
    if (!m_pTree || !m_pContacts || !CurrentSession()) {
        return;
    }
    vexa::TContactSystem& contacts = *m_pContacts;

    IPlugin* root = m_pTree->AddNode(LoadResString(kContactsRootText));
    m_pTree->Bind(root, contact_node::kContactsRoot);
    if (root) {
        root->SetDisabled(1);
    }
    IPlugin* last = AddItem(root, contact_node::kAllContacts, LoadResString(kAllContactsText),
                            contacts.GetContactCount(vexa::contact_store_all));
    last = AddItem(last, contact_node::kPhoneMemory, LoadResString(kPhoneMemoryText),
                   contacts.GetContactCount(vexa::contact_store_phone));

    bool dualSim = false;
    const int mask = SimMask(&dualSim);
    // Bit 1 stands for the first card and bit 2 for the second. With mask 3 on a dual-SIM phone
    // both rows appear with numbered names; with mask 1 on a single-SIM phone there is one row
    // with the plain SIM name.
    if (mask & 1) {
        last = AddItem(last, contact_node::kSim1, LoadResString(dualSim ? kSim1Text : kSimText),
                       contacts.GetContactCount(vexa::contact_store_sim1));
    }
    if (dualSim && (mask & 2)) {
        last = AddItem(last, contact_node::kSim2, LoadResString(kSim2Text),
                       contacts.GetContactCount(vexa::contact_store_sim2));
    }
    last = AddItem(last, contact_node::kFavorites, LoadResString(kFavoritesText),
                   contacts.GetFavoriteCount());
    last = AddItem(last, contact_node::kUngrouped, LoadResString(kUngroupedText),
                   contacts.GetUngroupedCount());
    for (int i = 0; i < contacts.GetGroupCount(); ++i) {
        if (vexa::Group* group = contacts.GetGroup(i)) {
            last = AddGroupItem(last, group);
        }
    }
    // The add-group row closes the contacts part and is remembered as the fixed point before which
    // later groups go.
    m_pLastNode = m_pTree->AddAddGroupElement(last);

    IPlugin* calls = m_pTree->AddNode(LoadResString(kCallRecordRootText));
    m_pTree->Bind(calls, contact_node::kCallRecordRoot);
    if (calls) {
        calls->SetDisabled(1);
    }
    // The chain starts again at the call-record root, so these rows follow it and not the
    // add-group row. They carry no count.
    last = calls;
    for (const CallRecordKind& kind : kCallRecordKinds) {
        IPlugin* item = m_pTree->InsertItem(last, LoadResString(kind.text), L"");
        m_pTree->Bind(item, kind.id);
        last = item ? item : last;
    }
    if (calls) {
        calls->SetExpanded(1);
    }
    if (root) {
        root->SetExpanded(1);
    }

    // Selecting comes after all rows are bound, since ElementOf has to find the row by its id.
    m_pTree->Select(m_pTree->ElementOf(select));
    if (IPlugin* list = m_pTree->ItemList()) {
        list->SetDisabled(0);
    }
    m_pTree->RefreshList();
}

void CGroupTreeDataSource::AddGroupNode(vexa::Group* group) {
    if (!m_pTree || !group || !m_pLastNode) {
        return;
    }
    // The new row goes after the add-group row's current neighbour. With rows A, B and the
    // add-group row, a new C follows B, and the next group then follows C. Without groups the
    // neighbour is the last fixed row above.
    IPlugin* before = m_pLastNode->GetPrevSibling();
    AddGroupItem(before, group);
    m_pTree->RefreshList();
}

void CGroupTreeDataSource::UpdateGroupNode(ContactNodeId id) {
    if (!m_pTree || !m_pContacts) {
        return;
    }
    vexa::Group* group = m_pContacts->FindGroupById(static_cast<std::uint32_t>(id));
    IPlugin* element = m_pTree->ElementOf(id);
    // Both are needed: the cached group supplies the texts, and the element is the row to change.
    if (!group || !element) {
        return;
    }
    m_pTree->SetItemText(element, NameOf(group), CountText(group->GetContactCount()));
}

void CGroupTreeDataSource::AddMissingGroupNodes() {
    if (!m_pTree || !m_pContacts) {
        return;
    }
    for (int i = 0; i < m_pContacts->GetGroupCount(); ++i) {
        vexa::Group* group = m_pContacts->GetGroup(i);
        // Groups that already have a row are passed over, so repeated calls add no duplicates.
        if (group && !m_pTree->ElementOf(NodeIdOf(group))) {
            AddGroupNode(group);
        }
    }
}

void CGroupTreeDataSource::SetNodeCount(ContactNodeId id, int count) {
    IPlugin* element = m_pTree ? m_pTree->ElementOf(id) : nullptr;
    IPlugin* text = CVexaTreeCtrl::TextOf(element);
    if (!text) {
        return;
    }
    // The name is taken from the row itself, not from the contact system. A row reading "Family
    // (3)" given a count of 4 has its old count cut off and is set again with "(4)".
    const wchar_t* current = text->GetText();
    m_pTree->SetItemText(element, CVexaTreeCtrl::WithoutCount(current ? current : L""),
                         CountText(count));
}

void CGroupTreeDataSource::RefreshAllCounts() {
    RefreshAllContactsCount();
    RefreshPhoneCount();
    RefreshSimCounts();
    RefreshFavoriteCount();
    RefreshUngroupedCount();
    RefreshGroupCounts();
}

// Refreshes the rows the mask allows, using the same reduction as Build, so that a single-SIM
// phone updates only the first SIM row.
void CGroupTreeDataSource::RefreshSimCounts() {
    bool dualSim = false;
    const int mask = SimMask(&dualSim);
    if (mask & 1) {
        RefreshSim1Count();
    }
    if (mask & 2) {
        RefreshSim2Count();
    }
}

void CGroupTreeDataSource::RefreshAllContactsCount() {
    if (m_pContacts) {
        SetNodeCount(contact_node::kAllContacts,
                     m_pContacts->GetContactCount(vexa::contact_store_all));
    }
}

void CGroupTreeDataSource::RefreshPhoneCount() {
    if (m_pContacts) {
        SetNodeCount(contact_node::kPhoneMemory,
                     m_pContacts->GetContactCount(vexa::contact_store_phone));
    }
}

void CGroupTreeDataSource::RefreshSim1Count() {
    if (m_pContacts) {
        SetNodeCount(contact_node::kSim1, m_pContacts->GetContactCount(vexa::contact_store_sim1));
    }
}

void CGroupTreeDataSource::RefreshSim2Count() {
    if (m_pContacts) {
        SetNodeCount(contact_node::kSim2, m_pContacts->GetContactCount(vexa::contact_store_sim2));
    }
}

void CGroupTreeDataSource::RefreshFavoriteCount() {
    if (m_pContacts) {
        SetNodeCount(contact_node::kFavorites, m_pContacts->GetFavoriteCount());
    }
}

void CGroupTreeDataSource::RefreshUngroupedCount() {
    if (m_pContacts) {
        SetNodeCount(contact_node::kUngrouped, m_pContacts->GetUngroupedCount());
    }
}

void CGroupTreeDataSource::RefreshGroupCounts() {
    if (!m_pContacts) {
        return;
    }
    for (int i = 0; i < m_pContacts->GetGroupCount(); ++i) {
        if (vexa::Group* group = m_pContacts->GetGroup(i)) {
            // A cached group without a row is skipped by SetNodeCount; it gets one from
            // AddMissingGroupNodes or AddGroupNode.
            SetNodeCount(NodeIdOf(group), group->GetContactCount());
        }
    }
}
