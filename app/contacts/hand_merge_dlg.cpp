/*
 * Merges sets of contacts that belong together, one set at a time, under the user's control. A row
 * chosen in the list leads to ChooseGroup, which unites the members in a temporary contact and
 * loads it into the editor. Saving writes the edited fields to a fresh contact, stores it on a
 * worker thread and then deletes the members, while a modal animation waits. m_pCurrent links the
 * two steps: it points at the chosen set inside m_groups, so it must be cleared before or as soon
 * as that set is removed. m_bMerged remembers whether the caller has to reload.
 */
#include "app/contacts/hand_merge_dlg.h"

#include <algorithm>

#include "app/ui/animate_dialog.h"
#include "app/ui/center_on_main_window.h"
#include "app/ui/message_box.h"
#include "app/ui/string_table.h"
#include "app/ui/worker_task.h"
#include "common/connection_manager.h"
#include "common/contact.h"
#include "common/contact_group.h"
#include "common/contact_items.h"
#include "common/contact_system.h"
#include "common/korlib.h"
#include "common/session.h"
#include "outside/jotter/jotter.h"

namespace skin = vexa::app::hand_merge_skin;

namespace {

constexpr UINT kMergeTitle = 289;
constexpr UINT kMergingText = 290;
constexpr UINT kMergeFailedText = 291;

// Null and empty become the same, so a missing label equals an empty one in the comparisons below.
std::wstring Text(const wchar_t* text) {
    return text ? text : L"";
}

// Turns "555-01 23" into "5550123"; other characters, such as a plus sign or brackets, stay.
std::wstring WithoutBlanksAndDashes(const std::wstring& number) {
    std::wstring out;
    for (wchar_t c : number) {
        if (c != L' ' && c != L'-') {
            out += c;
        }
    }
    return out;
}

// False also when there is no connection manager or no session yet.
bool SessionConnected() {
    vexa::IConnectionManager* bridge = korGetBridge();
    vexa::TSession* session = bridge ? bridge->GetSession() : nullptr;
    return session && session->IsConnected();
}

void UnitePhones(vexa::Contact& united, vexa::Contact& member) {
    for (int i = 0; i < member.GetPhoneCount(); ++i) {
        const vexa::PhoneItem* phone = member.GetPhone(i);
        bool known = false;
        for (int k = 0; k < united.GetPhoneCount() && !known; ++k) {
            const vexa::PhoneItem* have = united.GetPhone(k);
            known = have->GetType() == phone->GetType() &&
                    Text(have->GetLabel()) == Text(phone->GetLabel()) &&
                    Text(have->GetNumber()) == Text(phone->GetNumber());
        }
        if (!known) {
            united.AddPhone(phone->GetType(), phone->GetLabel(),
                            WithoutBlanksAndDashes(Text(phone->GetNumber())).c_str(), nullptr);
        }
    }
}

// An entry is known only when type, label and address all match, so one address under two labels
// is kept twice. The count of the united contact is read afresh for each item, so a repeat within
// the same member is dropped as well.
void UniteEmails(vexa::Contact& united, vexa::Contact& member) {
    for (int i = 0; i < member.GetEmailCount(); ++i) {
        const vexa::EmailItem* item = member.GetEmail(i);
        bool known = false;
        for (int k = 0; k < united.GetEmailCount() && !known; ++k) {
            const vexa::EmailItem* have = united.GetEmail(k);
            known = have->GetType() == item->GetType() &&
                    Text(have->GetLabel()) == Text(item->GetLabel()) &&
                    Text(have->GetEmail()) == Text(item->GetEmail());
        }
        if (!known) {
            united.AddEmail(item->GetType(), item->GetLabel(), item->GetEmail(), nullptr);
        }
    }
}

void UniteWebs(vexa::Contact& united, vexa::Contact& member) {
    for (int i = 0; i < member.GetWebCount(); ++i) {
        const vexa::WebItem* item = member.GetWeb(i);
        bool known = false;
        for (int k = 0; k < united.GetWebCount() && !known; ++k) {
            const vexa::WebItem* have = united.GetWeb(k);
            known = have->GetType() == item->GetType() &&
                    Text(have->GetLabel()) == Text(item->GetLabel()) &&
                    Text(have->GetUrl()) == Text(item->GetUrl());
        }
        if (!known) {
            united.AddWeb(item->GetType(), item->GetLabel(), item->GetUrl(), nullptr);
        }
    }
}

// Type and number alone decide here; no label is compared.
void UniteIms(vexa::Contact& united, vexa::Contact& member) {
    for (int i = 0; i < member.GetIMCount(); ++i) {
        const vexa::ImItem* item = member.GetIM(i);
        bool known = false;
        for (int k = 0; k < united.GetIMCount() && !known; ++k) {
            const vexa::ImItem* have = united.GetIM(k);
            known = have->GetType() == item->GetType() &&
                    Text(have->GetNumber()) == Text(item->GetNumber());
        }
        if (!known) {
            united.AddIM(item->GetType(), item->GetNumber(), nullptr);
        }
    }
}

void UniteAddresses(vexa::Contact& united, vexa::Contact& member) {
    for (int i = 0; i < member.GetAddressCount(); ++i) {
        const vexa::AddressItem* item = member.GetAddress(i);
        bool known = false;
        for (int k = 0; k < united.GetAddressCount() && !known; ++k) {
            const vexa::AddressItem* have = united.GetAddress(k);
            // A difference in a single field makes a separate address: the same street with and
            // without a postal code gives two entries.
            known = have->GetType() == item->GetType() &&
                    Text(have->GetLabel()) == Text(item->GetLabel()) &&
                    Text(have->GetStreet()) == Text(item->GetStreet()) &&
                    Text(have->GetCity()) == Text(item->GetCity()) &&
                    Text(have->GetPostalCode()) == Text(item->GetPostalCode()) &&
                    Text(have->GetState()) == Text(item->GetState()) &&
                    Text(have->GetCountry()) == Text(item->GetCountry());
        }
        if (!known) {
            // State comes before postal code in this call, unlike in the comparison above;
            // swapping them would compile unnoticed if both are plain strings.
            united.AddAddress(item->GetType(), item->GetLabel(), item->GetStreet(), item->GetCity(),
                              item->GetState(), item->GetPostalCode(), item->GetCountry(), nullptr);
        }
    }
}

void UniteGroups(vexa::Contact& united, vexa::Contact& member) {
    for (int i = 0; i < member.GetGroupCount(); ++i) {
        vexa::Group* group = member.GetGroup(i);
        bool known = false;
        for (int k = 0; k < united.GetGroupCount() && !known; ++k) {
            // Groups are matched by id rather than by address, so two objects for the same group
            // count as one.
            known = united.GetGroup(k)->GetId() == group->GetId();
        }
        if (!known) {
            united.AssignToGroup(group);
        }
    }
}

void UniteRemarks(vexa::Contact& united, vexa::Contact& member) {
    for (int i = 0; i < member.GetRemarkCount(); ++i) {
        const std::wstring remark = Text(member.GetRemark(i));
        bool known = false;
        for (int k = 0; k < united.GetRemarkCount() && !known; ++k) {
            known = Text(united.GetRemark(k)) == remark;
        }
        if (!known) {
            united.AddRemark(remark.c_str());
        }
    }
}

}  // namespace

const PluginEventEntry<CHandMergeDlg> CHandMergeDlg::kEvents[] = {
    {skin::kClose, PLUGIN_EVENT_CLICK, &CHandMergeDlg::OnCloseButton},
    {nullptr, 0, nullptr},
};

CHandMergeDlg::CHandMergeDlg(std::vector<SameNameGroup> groups, vexa::TContactSystem* contacts,
                             CWnd* parent)
    : CSkinDialog(kTemplateId, parent),
      m_groups(groups.begin(), groups.end()),
      m_pContacts(contacts) {}

const MessageMap* CHandMergeDlg::GetMessageMap() const {
    static const MessageMap map{
        CSkinDialog::GetMessageMap(),
        {
            OnMessage(CShowPbMergeCtrl::kGroupChosen, &CHandMergeDlg::OnGroupChosen),
            OnMessage(kSaveMerged, &CHandMergeDlg::OnSaveMerged),
            OnMessage(kCancelEdit, &CHandMergeDlg::OnCancelEdit),
        }};
    return &map;
}

LRESULT CHandMergeDlg::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CHandMergeDlg>(*this, kEvents, node, args);
}

// Makes the child hidden, at the rectangle of the layout node, and attaches it to that node. When
// the node is missing the child is still made, with an empty rectangle, and the result is true.
bool CHandMergeDlg::CreateOver(CWnd& child, const wchar_t* host, UINT id) {
    IPlugin* node = FindNode(host);
    RECT rect{};
    if (node) {
        node->GetRect(&rect);
    }
    if (!child.CreateEx(0, L"AfxWnd", L"", WS_CHILD, rect, GetSafeHwnd(), id)) {
        LOG_Error("[CHandMergeDlg] The child over %ls cannot be made.%s:%d", host, __FILE__,
                  __LINE__);
        return false;
    }
    if (node) {
        node->AttachWindow(child.GetSafeHwnd());
    }
    return true;
}

BOOL CHandMergeDlg::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    m_pRoot = BindLayout(skin::kLayout);
    if (!m_pRoot) {
        return FALSE;
    }
    // The editor reports through these two messages, which the message map leads to OnSaveMerged
    // and OnCancelEdit.
    m_wndEditor.m_hEditOwner = GetSafeHwnd();
    m_wndEditor.m_nSaveMsg = kSaveMerged;
    m_wndEditor.m_nCancelMsg = kCancelEdit;
    if (CreateOver(m_wndEditor, skin::kEditorHost, kEditorId)) {
        m_wndEditor.SetPopupButtonStyle();
        m_wndEditor.ShowWindow(SW_HIDE);
    }
    if (CreateOver(m_wndList, skin::kListHost, kListId)) {
        m_wndList.ShowWindow(SW_SHOW);
        // This is also the first filling of the list: contacts that went away before the dialog
        // opened are sorted out at the same time.
        DropGoneMembers();
    }
    CenterOnMainWindow(*this, m_pRoot);
    AttachShadow();
    return TRUE;
}

// Rebuilds the list from the sets that can still be merged. Members are looked up by address among
// the cached phone contacts and are not dereferenced, since a contact that has left the cache may
// no longer exist. Without a contact system every set goes.
void CHandMergeDlg::DropGoneMembers() {
    std::vector<vexa::Contact*> cached;
    const int count = m_pContacts ? m_pContacts->GetContactCount(vexa::contact_store_phone) : 0;
    for (int i = 0; i < count; ++i) {
        cached.push_back(m_pContacts->GetContact(vexa::contact_store_phone, i));
    }
    for (SameNameGroup& group : m_groups) {
        std::erase_if(group, [&cached](vexa::Contact* member) {
            return std::find(cached.begin(), cached.end(), member) == cached.end();
        });
    }
    // A merge needs two contacts: a set of three that lost two members has one left and is
    // removed.
    m_groups.remove_if([](const SameNameGroup& group) { return group.size() < 2; });
    m_wndList.Clear();
    m_wndList.Fill(m_groups, m_strRemind);
}

// Builds the union in member order under three rules. For icon and formatted name the last member
// that is read wins, though a member without an icon leaves the earlier one. Nickname,
// organisation, ring tone and birthday come from the first member that has them. Phones, mails,
// sites, messengers, addresses, groups and remarks are gathered from all members.
void CHandMergeDlg::UniteMembers(vexa::Contact& united, const SameNameGroup& group) {
    for (vexa::Contact* member : group) {
        if (member->GetIcon() && member->GetIconSize() > 0) {
            united.SetIcon(member->GetIcon(), member->GetIconSize());
        }
        vexa::tagCONTACT_FORMATED_NAME name;
        member->GetformatedName(&name);
        united.SetformatedName(&name);
        if (Text(united.GetNickname()).empty() && member->GetNickname()) {
            united.SetNickname(member->GetNickname());
        }
        std::wstring company, position, department;
        united.GetOrganize(&company, &position, &department);
        // The organisation is taken as a whole. If the first member has only a company and the
        // second only a position, the result has the company alone; parts of different members are
        // not mixed.
        if (company.empty() && position.empty() && department.empty()) {
            member->GetOrganize(&company, &position, &department);
            if (!company.empty() || !position.empty() || !department.empty()) {
                united.SetOrganize(company.c_str(), position.c_str(), department.c_str());
            }
        }
        if (Text(united.GetRing()).empty() && member->GetRing() && *member->GetRing()) {
            united.SetRing(member->GetRing());
        }
        UnitePhones(united, *member);
        UniteEmails(united, *member);
        UniteWebs(united, *member);
        UniteIms(united, *member);
        UniteAddresses(united, *member);
        UniteGroups(united, *member);
        if (Text(united.GetBirthday()).empty() && member->GetBirthday() && *member->GetBirthday()) {
            united.SetBirthday(member->GetBirthday());
        }
        UniteRemarks(united, *member);
    }
}

void CHandMergeDlg::ChooseGroup(SameNameGroup* group) {
    if (!SessionConnected() || !m_pContacts) {
        EndDialog(IDCANCEL);
        return;
    }
    // OnSaveMerged takes its members from this set, so it is noted before the editor opens.
    m_pCurrent = group;
    vexa::Contact* united = m_pContacts->NewContact();
    if (!united) {
        return;
    }
    UniteMembers(*united, *group);
    m_wndEditor.StartEditContact(*united);
    m_wndEditor.ShowWindow(SW_SHOW);
    // The union only fills the editor and ends here, so the editor must not go on using it. Saving
    // starts from another new contact.
    delete united;
}

LRESULT CHandMergeDlg::OnGroupChosen(WPARAM wParam, LPARAM) {
    // The list sends the address of the chosen set as wParam, so it must still be in m_groups when
    // the message arrives.
    ChooseGroup(reinterpret_cast<SameNameGroup*>(wParam));
    return 0;
}

void CHandMergeDlg::HideEditor() {
    m_wndEditor.ShowWindow(SW_HIDE);
    Invalidate();
}

LRESULT CHandMergeDlg::OnSaveMerged(WPARAM, LPARAM) {
    if (!m_pCurrent || !m_pContacts) {
        return 0;
    }
    vexa::Contact* united = m_pContacts->NewContact();
    if (!united) {
        return 0;
    }
    // The contact starts empty, so what is stored is what the editor writes, including the user's
    // changes, not the union made in ChooseGroup.
    m_wndEditor.WriteToContact(*united);
    // The worker walks through a copy, so its loop does not depend on the set in m_groups.
    const SameNameGroup members = *m_pCurrent;
    CAnimateDialog dialog(this);
    dialog.m_strTitle = LoadResString(kMergeTitle);
    dialog.SetTipText(LoadResString(kMergingText) + L"...");
    // 1 means that everything was stored and deleted; 2 is failure, and also the value held until
    // the dialog returns.
    INT_PTR result = 2;
    bool stored = false;
    {
        // Storing comes before deleting, so a failed store leaves all members in place. The lambda
        // holds the surrounding variables by reference, so they have to outlive the worker; the
        // inner block ends its lifetime before they go.
        WorkerTask worker([&] {
            if (!m_pContacts->CreateContact(united)) {
                // Only a contact that could not be stored is deleted here; after a successful
                // CreateContact this code no longer frees it.
                delete united;
                dialog.Close(2);
                return;
            }
            stored = true;
            // Deleting stops at the first failure. If the second of three fails, the first is
            // gone, the other two remain and the new contact stays stored.
            for (vexa::Contact* member : members) {
                if (!m_pContacts->DeleteContact(member)) {
                    dialog.Close(2);
                    return;
                }
            }
            dialog.Close(1);
        });
        worker.Start();
        result = dialog.DoModal();
    }
    if (result == 1) {
        m_bMerged = true;
        // The rows go first, while the address still names a living set; then the set itself is
        // found by that address and removed. Clearing the pointer earlier would make the search
        // find nothing.
        m_wndList.RemoveGroupRows(m_pCurrent);
        m_groups.remove_if([this](const SameNameGroup& group) { return &group == m_pCurrent; });
        m_pCurrent = nullptr;
    } else {
        ShowMessageBox(L"", LoadResString(kMergeFailedText).c_str(), MB_OK, this);
        // The phone changed when the union was stored: the page must read its lists again.
        m_bMerged = m_bMerged || stored;
        // Members the failed save deleted are gone from the cache: they leave their set.
        m_pCurrent = nullptr;
        // A set that still has two members after a partial failure is offered again, while one
        // with a single member left disappears.
        DropGoneMembers();
    }
    HideEditor();
    // With no set left there is nothing to choose, so the dialog closes by itself.
    if (m_groups.empty()) {
        EndDialog(IDOK);
    }
    return 0;
}

LRESULT CHandMergeDlg::OnCancelEdit(WPARAM, LPARAM) {
    // The set and its rows stay as they were, so the user can choose it again, and the union is
    // then built anew.
    HideEditor();
    return 0;
}

LRESULT CHandMergeDlg::OnCloseButton(IPlugin*, int, int) {
    // IDOK tells the caller that at least one union was stored, even if deleting its members
    // failed; IDCANCEL means none was.
    EndDialog(m_bMerged ? IDOK : IDCANCEL);
    return 0;
}
