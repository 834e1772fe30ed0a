/*
 * Runs a modal dialog in which one edit box is shared by all rows. The caller adds its rows first,
 * because OnCreate clones the skin's template once per row and sizes the window from their number.
 * A click on the list opens the box over the row's value, and the text goes back into the row when
 * the box loses the focus or OK is chosen. The box's visibility is the editing state, and
 * m_bModified collects changes for the closing result.
 */
#include "app/contacts/contact_field_editor_of_multi_field.h"

#include "app/ui/string_table.h"
#include "platform/ui/geometry.h"

namespace skin = vexa::app::multi_field_skin;

namespace {

// How far the edit box lies inside the value node: left, top, right, bottom.
constexpr int kInsetLeft = 4;
constexpr int kInsetTop = 5;
constexpr int kInsetRight = 4;
constexpr int kInsetBottom = 2;

}  // namespace

const PluginEventEntry<CContactFieldEditorOfMultiField> CContactFieldEditorOfMultiField::kEvents[] =
    {
        {skin::kOk, PLUGIN_EVENT_CLICK, &CContactFieldEditorOfMultiField::OnOkButton},
        {skin::kCancel, PLUGIN_EVENT_CLICK, &CContactFieldEditorOfMultiField::PostCancelNode},
        {skin::kClose, PLUGIN_EVENT_CLICK, &CContactFieldEditorOfMultiField::PostCancelNode},
        {skin::kClearAll, PLUGIN_EVENT_CLICK, &CContactFieldEditorOfMultiField::OnClearAll},
        {skin::kList, PLUGIN_EVENT_ITEM_CLICK, &CContactFieldEditorOfMultiField::OnItemClick},
        {nullptr, 0, nullptr},
};

CContactFieldEditorOfMultiField::CContactFieldEditorOfMultiField()
    : CSkinDialog(kTemplateId, nullptr) {}

void CContactFieldEditorOfMultiField::AddRow(UINT labelId, const std::wstring& value,
                                             int digitsOnly) {
    auto row = std::make_unique<MultiFieldRow>();
    row->label = LoadResString(labelId);
    row->value = value;
    row->digitsOnly = digitsOnly;
    m_rows.push_back(std::move(row));
}

// Committed edits are in the rows even after a cancel, so a caller has to look at the dialog's
// result before taking values.
std::wstring CContactFieldEditorOfMultiField::GetRowValue(int index) const {
    return index >= 0 && index < RowCount() ? m_rows[static_cast<std::size_t>(index)]->value
                                            : std::wstring();
}

int CContactFieldEditorOfMultiField::OnCreate() {
    if (CSkinDialog::OnCreate() == -1) {
        return -1;
    }
    m_pRoot = BindLayout(skin::kLayout);
    if (!m_pRoot) {
        return -1;
    }
    m_pTemplate = FindNode(skin::kTemplate);
    m_pList = FindNode(skin::kList);
    if (!m_edit.Create(WS_CHILD | ES_AUTOHSCROLL, RECT{}, this, kEditId)) {
        return -1;
    }
    if (m_nMaxLength > 0) {
        m_edit.m_nMaxLength = m_nMaxLength;
    }
    ApplySkinFont(m_edit);
    m_edit.EnableWindow(FALSE);
    DrawRows();
    PlaceOver(m_pRoot, ReferenceRect(GetParent()));
    RECT placed{};
    GetWindowRect(&placed);
    // Three rows give 50 * 3 + 150 = 300; the width stays as placed.
    const int height = kRowHeight * RowCount() + kFrameHeight;
    MoveWindow(CenteredRect(placed, placed.Width(), height));
    m_pRoot->SetText(m_strTitle.c_str());
    AttachShadow();
    return 0;
}

void CContactFieldEditorOfMultiField::DrawRows() {
    if (!m_pTemplate || !m_pList) {
        return;
    }
    for (int i = 0; i < RowCount(); ++i) {
        // The index goes into the clone, and BeginEdit gets it back from the item's name. A row
        // whose clone fails keeps a null valueNode: it cannot be edited, but GetRowValue still
        // returns its value.
        IPlugin* item = Plugin_Clone(m_pTemplate, m_pList, m_pList->GetLastChild(), i);
        if (!item) {
            continue;
        }
        Plugin_SetClonedVisible(item, 1);
        MultiFieldRow& row = *m_rows[static_cast<std::size_t>(i)];
        // The skin's template must have the label as its first child and the value node right
        // after it.
        if (IPlugin* label = item->GetFirstChild()) {
            label->SetText(row.label.c_str());
            row.valueNode = label->GetNextSibling();
        }
        if (row.valueNode) {
            row.valueNode->SetText(row.value.c_str());
        }
    }
    m_pList->RelayoutItems();
}

LRESULT CContactFieldEditorOfMultiField::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CContactFieldEditorOfMultiField>(*this, kEvents, node, args);
}

LRESULT CContactFieldEditorOfMultiField::OnOkButton(IPlugin*, int, int) {
    if (IsEditing()) {
        CommitEdit();
    }
    // Posted, so this click handler returns before the dialog reacts. The edit has to be committed
    // first, since that may set the flag OkResult reads.
    PostMessage(WM_COMMAND, static_cast<WPARAM>(OkResult()), 0);
    return 0;
}

int CContactFieldEditorOfMultiField::OkResult() const {
    // m_bModified is not set back, so a value changed from "A" to "B" and again to "A" in two
    // edits still ends with IDOK.
    return m_bReportChanges && !m_bModified ? IDCANCEL : IDOK;
}

void CContactFieldEditorOfMultiField::OnOK() {
    // Enter: the text being edited is taken first.
    if (IsEditing()) {
        CommitEdit();
    }
    EndDialog(OkResult());
}

LRESULT CContactFieldEditorOfMultiField::OnClearAll(IPlugin*, int, int) {
    for (const auto& row : m_rows) {
        // Rows already empty are skipped, so clearing an empty dialog does not count as a change.
        if (!row->value.empty()) {
            row->value.clear();
            if (row->valueNode) {
                row->valueNode->SetText(L"");
            }
            m_bModified = true;
        }
    }
    Plugin_Redraw(m_pRoot, 1);
    return 0;
}

LRESULT CContactFieldEditorOfMultiField::OnItemClick(IPlugin*, int, int) {
    BeginEdit();
    return 0;
}

void CContactFieldEditorOfMultiField::BeginEdit() {
    IPlugin* item = m_pList ? m_pList->GetCurrentItem() : nullptr;
    const int index = item ? ItemIndexFromName(item->GetName(), skin::kTemplate, RowCount()) : -1;
    if (index < 0) {
        return;
    }
    m_nEditedRow = index;
    const MultiFieldRow& row = *m_rows[static_cast<std::size_t>(index)];
    // The box opens only when the value node itself has the focus; a click elsewhere in the row
    // just moves m_nEditedRow.
    if (!row.valueNode || GetFocusPlugin(GetSafeHwnd()) != row.valueNode) {
        return;
    }
    RECT rect{};
    row.valueNode->GetRect(&rect);
    // A value node 100 wide and 30 high gives a box of 92 by 23.
    m_edit.MoveWindow(rect.left + kInsetLeft, rect.top + kInsetTop,
                      rect.Width() - kInsetLeft - kInsetRight,
                      rect.Height() - kInsetTop - kInsetBottom);
    m_edit.m_nInputMode = row.digitsOnly ? InputDigits : InputAny;
    m_edit.m_strForbiddenChars.clear();
    m_edit.SetWindowText(row.value.c_str());
    m_edit.ShowWindow(SW_SHOW);
    m_edit.EnableWindow(TRUE);
    m_edit.SetFocus();
    const int end = static_cast<int>(row.value.size());
    m_edit.SetSel(end, end);
}

void CContactFieldEditorOfMultiField::CommitEdit() {
    if (m_nEditedRow >= 0 && m_nEditedRow < RowCount()) {
        MultiFieldRow& row = *m_rows[static_cast<std::size_t>(m_nEditedRow)];
        const std::wstring text = m_edit.GetWindowText();
        if (text != row.value) {
            row.value = text;
            if (row.valueNode) {
                row.valueNode->SetText(text.c_str());
            }
            m_bModified = true;
        }
    }
    // The row is updated before the box is hidden, so a focus loss caused by the hiding finds
    // equal text at most and changes nothing.
    m_edit.ShowWindow(SW_HIDE);
    m_edit.EnableWindow(FALSE);
}

BOOL CContactFieldEditorOfMultiField::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == kEditId && HIWORD(wParam) == EN_KILLFOCUS) {
        if (IsEditing()) {
            CommitEdit();
        }
        return TRUE;
    }
    return CSkinDialog::OnCommand(wParam, lParam);
}
