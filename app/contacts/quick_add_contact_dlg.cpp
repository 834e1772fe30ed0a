/*
 * The code runs a modal dialog that stores one new contact from a name, a number and an optional
 * group. Each text field is a skinned label paired with a hidden, disabled edit: a click swaps the
 * edit in, and losing the focus swaps the label back with the edit's text or a watermark. The
 * edits hold the real values, and Submit reads them, checks them, creates the contact, sorts the
 * contact list, tells the parent and ends the dialog with a result code. RunQuickAddContact is the
 * entry point and must set the fixed-number flag before the dialog opens, because OnInitDialog
 * reads it.
 */
#include "app/contacts/quick_add_contact_dlg.h"

#include <cwctype>

#include "app/ui/center_on_main_window.h"
#include "app/ui/message_box.h"
#include "app/ui/string_table.h"
#include "common/connection_manager.h"
#include "common/contact.h"
#include "common/contact_group.h"
#include "common/contact_system.h"
#include "common/korlib.h"
#include "common/session.h"
#include "korlib/text/contact_char_rules.h"
#include "outside/jotter/jotter.h"

namespace skin = vexa::app::quick_add_skin;

namespace {

constexpr UINT kNameWatermark = 636;
constexpr UINT kNumberWatermark = 637;
constexpr UINT kBadNumberWatermark = 638;
constexpr UINT kNoGroupText = 667;
constexpr UINT kNameFirstText = 1021;

// Narrows the range from both ends: "  ab " gives first = 2 and last = 4, so two characters are
// kept. In an all-blank text the first loop reaches the end and the result is empty.
std::wstring Trimmed(const std::wstring& text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && std::iswspace(static_cast<wint_t>(text[first]))) {
        ++first;
    }
    while (last > first && std::iswspace(static_cast<wint_t>(text[last - 1]))) {
        --last;
    }
    return text.substr(first, last - first);
}

}  // namespace

const PluginEventEntry<CQuickAddContactDlg> CQuickAddContactDlg::kEvents[] = {
    {skin::kNameLabel, PLUGIN_EVENT_CLICK, &CQuickAddContactDlg::OnNameLabelEvent},
    {skin::kNumberLabel, PLUGIN_EVENT_CLICK, &CQuickAddContactDlg::OnNumberLabelEvent},
    {skin::kAdd, PLUGIN_EVENT_CLICK, &CQuickAddContactDlg::OnAddEvent},
    {skin::kGroupChoice, PLUGIN_EVENT_CLICK, &CQuickAddContactDlg::OnGroupChoiceEvent},
    {skin::kClose, PLUGIN_EVENT_CLICK, &CQuickAddContactDlg::EndCancelNode},
    {nullptr, 0, nullptr},
};

CQuickAddContactDlg::CQuickAddContactDlg(const std::wstring& number, CWnd* parent)
    : CSkinDialog(kTemplateId, parent), m_strNumber(number), m_pParent(parent) {}

LRESULT CQuickAddContactDlg::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CQuickAddContactDlg>(*this, kEvents, node, args);
}

// ---------------------------------------------------------------------------------------
// Opening

BOOL CQuickAddContactDlg::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    m_pRoot = BindLayout(skin::kLayout);
    if (!m_pRoot) {
        return FALSE;
    }
    CenterOnMainWindow(*this, m_pRoot);
    vexa::IConnectionManager* bridge = korGetBridge();
    vexa::TSession* session = bridge ? bridge->GetSession() : nullptr;
    // Stays null without a connection or session. The dialog still opens then, with no groups to
    // choose from, and storing fails in CreateNewContact.
    m_pContacts = session ? session->GetContactSystem() : nullptr;
    m_pNameLabel = FindNode(skin::kNameLabel);
    m_pNumberLabel = FindNode(skin::kNumberLabel);
    m_pGroupChoice = FindNode(skin::kGroupChoice);

    CreateEdit(m_nameEdit, skin::kNameEditPlace, kNameEditId);
    m_nameEdit.ShowWindow(SW_HIDE);
    ShowWatermark(m_pNameLabel, kNameWatermark);

    CreateEdit(m_numberEdit, skin::kNumberEditPlace, kNumberEditId);
    if (!m_strNumber.empty()) {
        m_numberEdit.SetWindowText(m_strNumber.c_str());
    }
    ShowOnLabel(m_pNumberLabel, m_strNumber, kNumberWatermark);
    // A fixed number is shown in its edit from the start, but the edit stays disabled as
    // CreateEdit left it, so it can be read and not changed.
    if (m_bNumberFixed) {
        Plugin_SetVisible(m_pNumberLabel, 0);
        m_numberEdit.ShowWindow(SW_SHOW);
    } else {
        m_numberEdit.ShowWindow(SW_HIDE);
    }
    FillGroupChoice();
    AttachShadow();
    return TRUE;
}

bool CQuickAddContactDlg::CreateEdit(CCommonEdit& edit, const wchar_t* place, UINT id) {
    RECT rect{};
    if (IPlugin* node = FindNode(place)) {
        node->GetRect(&rect);
    }
    if (!edit.Create(WS_CHILD | ES_AUTOHSCROLL, rect, this, id)) {
        LOG_Error("[CQuickAddContactDlg] The edit %u cannot be made.%s:%d", id, __FILE__, __LINE__);
        return false;
    }
    edit.LimitText(kTextMax);
    ApplySkinFont(edit);
    // A disabled edit cannot take the focus; StartEditing enables it when its label is clicked.
    edit.EnableWindow(FALSE);
    return true;
}

// Row 0 stands for no group, and group i sits in row i + 1 with the same number as its data. A
// group without a name still gets a blank row, which keeps rows and group indexes aligned.
void CQuickAddContactDlg::FillGroupChoice() {
    m_groupRows.clear();
    m_groupRows.push_back({LoadResString(kNoGroupText), 0});
    const int count = m_pContacts ? m_pContacts->GetGroupCount() : 0;
    for (int i = 0; i < count; ++i) {
        vexa::Group* group = m_pContacts->GetGroup(i);
        m_groupRows.push_back({group && group->GetName() ? group->GetName() : L"", i + 1});
    }
    SelectGroupRow(0);
}

void CQuickAddContactDlg::SelectGroupRow(int row) {
    // An answer outside the rows is ignored and the earlier choice stands, so OnGroupChoiceEvent
    // can pass on the popup's result unchecked.
    if (row < 0 || row >= static_cast<int>(m_groupRows.size())) {
        return;
    }
    m_nGroupRow = row;
    if (m_pGroupChoice) {
        m_pGroupChoice->SetText(m_groupRows[static_cast<std::size_t>(row)].text.c_str());
        Plugin_Redraw(m_pGroupChoice, 1);
    }
}

LRESULT CQuickAddContactDlg::OnGroupChoiceEvent(IPlugin* node, int, int) {
    RECT rect{};
    node->GetRect(&rect);
    POINT corner{rect.left, rect.bottom};
    // The popup is placed in screen coordinates, under the lower left corner of the choice field.
    ClientToScreen(&corner);
    CVexaComboPopupList list;
    for (const CVexaComboPopupList::Entry& row : m_groupRows) {
        list.AddItem(row.text, row.data);
    }
    // The list is as tall as all its rows.
    list.m_nMaxRows = static_cast<int>(m_groupRows.size());
    SelectGroupRow(list.TrackPopup(corner.x, rect.Width(), corner.y, FALSE));
    return 0;
}

// ---------------------------------------------------------------------------------------
// Labels and edits

void CQuickAddContactDlg::ShowWatermark(IPlugin* label, UINT watermark) {
    if (!label) {
        return;
    }
    label->SetStyle(skin::kWatermarkStyle);
    label->SetText(LoadResString(watermark).c_str());
    Plugin_Redraw(label, 1);
}

void CQuickAddContactDlg::ShowOnLabel(IPlugin* label, const std::wstring& text, UINT watermark) {
    if (!label) {
        return;
    }
    if (text.empty()) {
        ShowWatermark(label, watermark);
        return;
    }
    label->SetStyle(skin::kTextStyle);
    label->SetText(text.c_str());
    Plugin_Redraw(label, 1);
}

void CQuickAddContactDlg::StartEditing(IPlugin* label, CCommonEdit& edit, bool enable) {
    if (label) {
        Plugin_SetVisible(label, 0);
    }
    edit.ShowWindow(SW_SHOW);
    if (enable) {
        // Enabling comes first, because a disabled window cannot receive the keyboard focus.
        edit.EnableWindow(TRUE);
        edit.SetFocus();
    }
}

LRESULT CQuickAddContactDlg::OnNameLabelEvent(IPlugin*, int, int) {
    OnNameLabelClick();
    return 0;
}

LRESULT CQuickAddContactDlg::OnNumberLabelEvent(IPlugin*, int, int) {
    OnNumberLabelClick();
    return 0;
}

void CQuickAddContactDlg::OnNameLabelClick() {
    StartEditing(m_pNameLabel, m_nameEdit, true);
}

void CQuickAddContactDlg::OnNumberLabelClick() {
    StartEditing(m_pNumberLabel, m_numberEdit, !m_bNumberFixed);
}

// The label gets only a copy of the text. The edit keeps its own while hidden, so a later click
// goes on from there and Submit can read it.
void CQuickAddContactDlg::OnNameKillFocus() {
    const std::wstring text = m_nameEdit.GetWindowText();
    m_nameEdit.ShowWindow(SW_HIDE);
    m_nameEdit.EnableWindow(FALSE);
    if (m_pNameLabel) {
        Plugin_SetVisible(m_pNameLabel, 1);
    }
    ShowOnLabel(m_pNameLabel, text, kNameWatermark);
}

void CQuickAddContactDlg::OnNumberKillFocus() {
    // A fixed number has no label to return to, so its edit stays in view.
    if (m_bNumberFixed) {
        return;
    }
    const std::wstring text = m_numberEdit.GetWindowText();
    m_numberEdit.ShowWindow(SW_HIDE);
    m_numberEdit.EnableWindow(FALSE);
    if (m_pNumberLabel) {
        Plugin_SetVisible(m_pNumberLabel, 1);
    }
    ShowOnLabel(m_pNumberLabel, text, kNumberWatermark);
}

BOOL CQuickAddContactDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == EN_KILLFOCUS) {
        if (LOWORD(wParam) == kNameEditId) {
            OnNameKillFocus();
            return TRUE;
        }
        if (LOWORD(wParam) == kNumberEditId) {
            OnNumberKillFocus();
            return TRUE;
        }
    }
    return CSkinDialog::OnCommand(wParam, lParam);
}

// ---------------------------------------------------------------------------------------
// Storing

LRESULT CQuickAddContactDlg::OnAddEvent(IPlugin*, int, int) {
    Submit();
    return 0;
}

// Replaces the default OK handling, so the dialog cannot close as accepted without passing the
// checks in Submit.
void CQuickAddContactDlg::OnOK() {
    Submit();
}

void CQuickAddContactDlg::Submit() {
    const std::wstring name = m_nameEdit.GetWindowText();
    if (name.empty()) {
        ShowMessageBox(L"", LoadResString(kNameFirstText).c_str(), MB_OK, this);
        return;
    }
    std::wstring number;
    if (!ValidateNumber(number)) {
        // The dialog stays open for another try; ValidateNumber has already put the hint on the
        // label.
        return;
    }
    if (!CreateNewContact(Trimmed(name), number)) {
        EndDialog(kStoreFailed);
        return;
    }
    // m_pContacts cannot be null here, since CreateNewContact fails without it. Sorting comes
    // before the parent is told, so the parent finds the new contact in its place.
    m_pContacts->SortContacts(vexa::contact_list_every, nullptr);
    if (m_pParent && m_pParent->GetSafeHwnd()) {
        const std::wstring shown = m_numberEdit.GetWindowText();
        // The message carries the address of a local string, which works only because SendMessage
        // returns after the parent has handled it. The parent must copy the text if it wants to
        // keep it. It is the number as typed, not the stripped form that was stored.
        m_pParent->SendMessage(kContactAdded, reinterpret_cast<WPARAM>(&shown), 0);
    }
    EndDialog(kStored);
}

// Hands back the number as it will be stored: " 010-555 12 " becomes "01055512". On failure
// `number` may hold the trimmed text, so callers must go by the result.
bool CQuickAddContactDlg::ValidateNumber(std::wstring& number) {
    number = Trimmed(m_numberEdit.GetWindowText());
    if (number.empty()) {
        OnNumberKillFocus();
        ShowWatermark(m_pNumberLabel, kNumberWatermark);
        return false;
    }
    // Blanks and dashes only part the digit groups.
    std::wstring digits;
    for (wchar_t c : number) {
        if (c != L' ' && c != L'-') {
            digits += c;
        }
    }
    if (!IsPhoneNumberText(digits)) {
        OnNumberKillFocus();
        // Must follow OnNumberKillFocus, which puts the typed text on the label; the other order
        // would overwrite the hint. The rejected text remains in the edit for correction.
        ShowWatermark(m_pNumberLabel, kBadNumberWatermark);
        return false;
    }
    number = digits;
    return true;
}

// The whole name goes into the family name part. The new object belongs to this method until
// CreateContact accepts it: on failure it is deleted here, and afterwards m_pCreated only refers
// to it.
bool CQuickAddContactDlg::CreateNewContact(const std::wstring& name, const std::wstring& number) {
    vexa::Contact* contact = m_pContacts ? m_pContacts->NewContact() : nullptr;
    if (!contact) {
        return false;
    }
    vexa::tagCONTACT_FORMATED_NAME parts;
    parts.familyName = name;
    contact->SetformatedName(&parts);
    contact->AddPhone(vexa::phone_mobile, L"", number.c_str(), nullptr);
    const int row = m_nGroupRow;
    if (row > 0) {
        const int data = m_groupRows[static_cast<std::size_t>(row)].data;
        // Data 3 leads to group index 2. If that group can no longer be found, the contact is
        // stored without one.
        if (vexa::Group* group = m_pContacts->GetGroup(data - 1)) {
            contact->AssignToGroup(group);
        }
    }
    if (!m_pContacts->CreateContact(contact)) {
        delete contact;
        return false;
    }
    m_pCreated = contact;
    return true;
}

INT_PTR RunQuickAddContact(const std::wstring& number, CWnd* parent, bool fixedNumber,
                           vexa::Contact** created) {
    CQuickAddContactDlg dialog(number, parent);
    dialog.m_bNumberFixed = fixedNumber;
    const INT_PTR result = dialog.DoModal();
    // Callers get a contact only when the dialog ended as stored; any other ending sets the
    // pointer to null.
    if (created) {
        *created = result == CQuickAddContactDlg::kStored ? dialog.m_pCreated : nullptr;
    }
    return result;
}
