// The contact editor's single fields: inline edits of the name, nickname and SIM number, and
// the dialogs and pop-ups of the name parts, organisation, groups and ring tone.
#include <algorithm>

#include "app/contacts/contact_edit_ctrl.h"
#include "app/contacts/contact_field_editor_of_multi_field.h"
#include "app/contacts/contact_name_editor.h"
#include "app/contacts/contact_name_typing.h"
#include "app/contacts/contact_ring_chooser.h"
#include "app/ui/common_util.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/message_box.h"
#include "app/ui/multi_select_popup_list.h"
#include "common/connection_manager.h"
#include "common/contact_group.h"
#include "common/contact_system.h"
#include "common/korlib.h"
#include "common/session.h"

namespace skin = vexa::app::contact_edit_skin;

namespace {

// Names this source to DeviceOperationScope in the handlers below; the line of the call goes with
// it.
constexpr wchar_t kSourceName[] = L"ContactEditCtrl";
constexpr UINT kNoGroupOnPhoneText = 1001;
constexpr UINT kNoGroupText = 183;
constexpr UINT kNoNameText = 181;
constexpr UINT kNoOrgText = 184;
constexpr int kMaxFieldText = 200;
constexpr int kMaxSimNumber = 20;
constexpr int kBoxInsetX = 4;
constexpr int kBoxInsetY = 3;

// Walks from the bridge to the session to the contact system and gives null as soon as one link is
// missing, so a caller has one pointer to test. OnGroupClick leaves quietly on null.
vexa::TContactSystem* CurrentContactSystem() {
    vexa::IConnectionManager* bridge = korGetBridge();
    vexa::TSession* session = bridge ? bridge->GetSession() : nullptr;
    return session ? session->GetContactSystem() : nullptr;
}

// What BeginFieldEdit needs to open the shared edit box over a field: the skin node it covers, the
// input mode and the length limit.
struct FieldEditSetup {
    const wchar_t* node;
    int mode;
    int maxLength;
};

// The phone name and the SIM name share one node and differ in input mode. A target that is not
// listed is treated as the phone name.
FieldEditSetup SetupOf(ContactEditTarget target) {
    switch (target) {
        case edit_sim_name:
            return {skin::kName, InputShortName, kMaxFieldText};
        case edit_sim_number:
            return {skin::kSimNumber, InputPhoneChars, kMaxSimNumber};
        case edit_nickname:
            return {skin::kNickname, InputAny, kMaxFieldText};
        case edit_name:
        default:
            return {skin::kName, InputAny, kMaxFieldText};
    }
}

}  // namespace

// ---- inline edits

bool CContactEditCtrl::IsEditingInline() const {
    // Needs both a node and a visible box. An address row under edit opens neither box, so it does
    // not count as an inline edit here although m_bRowEdit is set.
    return m_pEditingNode && (m_edit.IsWindowVisible() || m_date.IsWindowVisible());
}

// Opens the shared edit box over one field, loaded with the value from m_data. The value goes back
// when CommitInlineEdit runs, which also restores the node's look.
void CContactEditCtrl::BeginFieldEdit(ContactEditTarget target) {
    // Must come first: the box, m_pEditingNode and m_nEditTarget serve one edit at a time, and
    // setting them for the new field would lose what was typed in the old one.
    CommitInlineEdit();
    const FieldEditSetup setup = SetupOf(target);
    IPlugin* node = Node(setup.node);
    if (!node || !m_edit.GetSafeHwnd()) {
        return;
    }
    // Pairs with the same test in CommitInlineEdit: outside the edit style, a node put in the edit
    // look here gets its preview look back there.
    if (!m_bEditStyle) {
        node->SetStyle(skin::kEditStyle);
    }
    std::wstring text;
    switch (target) {
        case edit_name:
        case edit_sim_name:
            text = m_data.displayName;
            break;
        case edit_sim_number:
            text = m_data.simNumber;
            break;
        case edit_nickname:
            text = m_data.nickname;
            break;
    }
    m_pEditingNode = node;
    m_nEditTarget = target;
    RECT rect{};
    node->GetRect(&rect);
    // The inset leaves the node's frame visible around the box. A node at left 100, top 50, 200
    // wide and 26 high gives a box at 104, 53 that is 192 wide and 20 high.
    m_edit.MoveWindow(rect.left + kBoxInsetX, rect.top + kBoxInsetY, rect.Width() - 2 * kBoxInsetX,
                      rect.Height() - 2 * kBoxInsetY);
    // Row edits use the same box with other settings, so mode, limit, forbidden characters and the
    // escape flag are all set again at each start.
    m_edit.m_nInputMode = setup.mode;
    m_edit.m_nMaxLength = setup.maxLength;
    m_edit.m_strForbiddenChars.clear();
    m_edit.m_bEscaped = FALSE;
    text.resize(std::min<std::size_t>(text.size(), kMaxFieldText));
    g_bContactEditBoxFiltering = true;  // the current value is not the user's typing
    m_edit.SetWindowText(text.c_str());
    g_bContactEditBoxFiltering = false;
    m_edit.ShowWindow(SW_SHOW);
    m_edit.EnableWindow(TRUE);
    m_edit.SetFocus();
    const int end = static_cast<int>(text.size());
    m_edit.SetSel(end, end);
}

// Compares the box with the stored value and stores, redraws and reports just a real difference,
// so opening a field and leaving it unaltered is no change. It leaves m_pEditingNode set, because
// CommitInlineEdit still needs it to restore the style.
void CContactEditCtrl::CommitFieldEdit() {
    if (!m_pEditingNode) {
        return;
    }
    const std::wstring text = m_edit.GetWindowText();
    bool changed = false;
    switch (m_nEditTarget) {
        case edit_name:
            if (text != m_data.displayName) {
                m_data.displayName = text;
                // A phone contact keeps its name in parts too, so the typed text is handed on to
                // them. Without this, the name parts dialog would open with the old name.
                TakeTypedName(m_data.name, text);
                changed = true;
            }
            break;
        case edit_sim_name:
            if (text != m_data.displayName) {
                m_data.displayName = text;
                // A SIM name is not split: the whole text goes into givenName.
                m_data.name.givenName = text;
                changed = true;
            }
            break;
        case edit_sim_number:
            if (text != m_data.simNumber) {
                m_data.simNumber = text;
                changed = true;
            }
            break;
        case edit_nickname:
            if (text != m_data.nickname) {
                m_data.nickname = text;
                changed = true;
            }
            break;
    }
    m_edit.ShowWindow(SW_HIDE);
    m_edit.EnableWindow(FALSE);
    if (changed) {
        RefreshAll();
        NoteChange();
    }
}

// The common end of an inline edit, for a row or a single field. Handlers call it before they open
// a dialog or start another edit, so that m_data holds the typed value by then. With no edit
// running it does nothing.
void CContactEditCtrl::CommitInlineEdit() {
    if (m_bRowEdit) {
        CommitRowEdit();
        // The flag, key and node are reset before RefreshRows: it draws the row whose key is
        // m_nEditingRowKey in the edit look, and it rebuilds the nodes that m_pEditingNode may
        // point into.
        m_bRowEdit = false;
        m_nEditingRowKey = -1;
        m_pEditingNode = nullptr;
        RefreshRows();
        return;
    }
    if (!m_pEditingNode) {
        return;
    }
    if (m_edit.IsWindowVisible()) {
        CommitFieldEdit();
    }
    if (!m_bEditStyle) {
        const bool name = m_nEditTarget == edit_name || m_nEditTarget == edit_sim_name;
        m_pEditingNode->SetStyle(name ? skin::kPreviewNameStyle : skin::kPreviewTextStyle);
        if (name) {
            SetNodeText(skin::kName, m_data.displayName, kNoNameText);
        }
    }
    m_pEditingNode = nullptr;
}

// Takes the value when the edit box loses focus. The date box is not handled here; it ends its
// edit through OnDateDone.
BOOL CContactEditCtrl::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == kEditBoxId && HIWORD(wParam) == EN_KILLFOCUS) {
        if (m_bRowEdit) {
            // The row stays in its edit look until the edit ends; its value is taken now.
            CommitRowEdit();
            if (!m_bEditStyle) {
                // CommitInlineEdit calls CommitRowEdit again, which is harmless: the box is hidden
                // by now, so the second call returns without touching the row.
                CommitInlineEdit();
            } else {
                RefreshRows();
            }
        } else {
            CommitInlineEdit();
        }
        return TRUE;
    }
    return CSkinWnd::OnCommand(wParam, lParam);
}

LRESULT CContactEditCtrl::OnNameClick(IPlugin*, int, int) {
    // The storage decides the target, and with it the input mode and whether the text is split
    // into name parts on commit.
    BeginFieldEdit(m_data.storage == 0 ? edit_name : edit_sim_name);
    return 0;
}

LRESULT CContactEditCtrl::OnNicknameClick(IPlugin*, int, int) {
    if (m_data.storage == 0) {
        BeginFieldEdit(edit_nickname);
    }
    return 0;
}

LRESULT CContactEditCtrl::OnSimNumberClick(IPlugin*, int, int) {
    if (m_data.storage != 0) {
        BeginFieldEdit(edit_sim_number);
    }
    return 0;
}

// ---- dialogs and pop-ups

bool CContactEditCtrl::EditNameParts() {
    CContactFieldEditorOfMultiField dialog;
    dialog.m_nMaxLength = kMaxFieldText;
    dialog.m_bReportChanges = TRUE;
    FillNameEditor(dialog, m_data.name);
    if (dialog.DoModal() != IDOK) {
        return false;
    }
    ReadNameEditor(dialog, m_data.name);
    // Has to follow ReadNameEditor, so that the display name is updated from the parts just read.
    m_transfer.UpdateDisplayName(m_data.displayName);
    SetNodeText(skin::kName, m_data.displayName, kNoNameText);
    NoteChange();
    return true;
}

LRESULT CContactEditCtrl::OnNameDetailClick(IPlugin*, int, int) {
    if (m_data.storage != 0) {
        return 0;
    }
    DeviceOperationScope operation(kSourceName, __LINE__);
    if (operation) {
        // The commit comes before the dialog because a name still in the edit box reaches
        // m_data.name through it, and the dialog is filled from m_data.name.
        CommitInlineEdit();
        EditNameParts();
    }
    return 0;
}

void CContactEditCtrl::ShowOrgPopup(int x, int y) {
    if (m_orgPopup.GetSafeHwnd()) {
        m_orgPopup.ShowAt(x, y, m_data.title, m_data.company, m_data.department);
    }
}

LRESULT CContactEditCtrl::OnOrgClick(IPlugin*, int, int) {
    if (m_data.storage != 0) {
        return 0;
    }
    DeviceOperationScope operation(kSourceName, __LINE__);
    if (operation) {
        CommitInlineEdit();
        const RECT button = ScreenRectOf(skin::kOrg);
        ShowOrgPopup(button.left, button.bottom);
    }
    return 0;
}

// Copies the three values out of the pop-up before the organisation text is built, since that text
// is made for the new values. There is no comparison with the old ones: each such message counts
// as a change.
LRESULT CContactEditCtrl::OnOrgChanged(WPARAM, LPARAM) {
    m_data.company = m_orgPopup.Company();
    m_data.department = m_orgPopup.Department();
    m_data.title = m_orgPopup.Title();
    m_transfer.BuildOrganisationText(m_data.organisationText);
    SetNodeText(skin::kOrg, m_data.organisationText, kNoOrgText);
    NoteChange();
    return 0;
}

// Replaces the group list in either case, but redraws and reports a change just when the resulting
// group text differs from the old one. The vector holds pointers to groups owned by the contact
// store, so nothing is freed here.
void CContactEditCtrl::SetGroups(std::vector<vexa::Group*> groups) {
    const std::wstring before = m_data.groupText;
    m_data.groups = std::move(groups);
    m_transfer.BuildGroupText(m_data.groupText);
    if (m_data.groupText != before) {
        SetNodeText(skin::kGroup, m_data.groupText, kNoGroupText);
        NoteChange();
    }
}

LRESULT CContactEditCtrl::OnGroupClick(IPlugin*, int, int) {
    DeviceOperationScope operation(kSourceName, __LINE__);
    if (!operation) {
        return 0;
    }
    CommitInlineEdit();
    vexa::TContactSystem* contacts = CurrentContactSystem();
    if (!contacts) {
        return 0;
    }
    if (contacts->GetGroupCount() == 0) {
        ShowMessageBoxById(0, kNoGroupOnPhoneText, MB_OK, this);
        return 0;
    }
    CMultiSelectPopupList popup;
    std::vector<vexa::Group*> groups;
    for (int i = 0; i < contacts->GetGroupCount(); ++i) {
        vexa::Group* group = contacts->GetGroup(i);
        const wchar_t* name = group ? group->GetName() : nullptr;
        const bool ticked =
            std::find(m_data.groups.begin(), m_data.groups.end(), group) != m_data.groups.end();
        // A null group is pushed as well, so that positions in groups stay equal to the item
        // values. A ticked item with value 2 is then read back as groups[2].
        groups.push_back(group);
        popup.AddItem({name ? name : L"", static_cast<INT_PTR>(i), ticked ? TRUE : FALSE});
    }
    const RECT button = ScreenRectOf(skin::kGroup);
    // A dismissed list leaves the groups alone. A list accepted with nothing ticked goes on with
    // an empty selection and takes the contact out of its groups.
    if (!popup.TrackPopup(button.left, button.bottom, button.Width())) {
        return 0;
    }
    std::vector<vexa::Group*> chosen;
    for (const MultiSelectItem& item : popup.m_items) {
        if (item.checked) {
            chosen.push_back(groups[static_cast<std::size_t>(item.value)]);
        }
    }
    SetGroups(std::move(chosen));
    return 0;
}

LRESULT CContactEditCtrl::OnRingClick(IPlugin*, int, int) {
    DeviceOperationScope operation(kSourceName, __LINE__);
    if (!operation) {
        return 0;
    }
    CommitInlineEdit();
    std::wstring path;
    // Choosing the ring tone already set is no change, so neither the redraw nor the change note
    // runs for it.
    if (ChooseContactRing(ScreenRectOf(skin::kRing), this, path) && path != m_data.ringPath) {
        m_data.ringPath = path;
        RefreshAll();
        NoteChange();
    }
    return 0;
}
