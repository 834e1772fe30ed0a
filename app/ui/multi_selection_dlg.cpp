/*
 * Fills a check list from m_items when the window is created and copies the ticks back when the
 * dialog ends with OK. The owner has to set m_strTitle and m_items before running it, as OnCreate
 * reads them once. In between, the ticks live in the check boxes alone, so Cancel and the close
 * node have nothing to undo.
 */
#include "app/ui/multi_selection_dlg.h"

#include "app/ui/check_rows.h"

namespace skin = vexa::app::multi_selection_skin;

const PluginEventEntry<CMultiSelectionDlg> CMultiSelectionDlg::kEvents[] = {
    {skin::kOk, PLUGIN_EVENT_CLICK, &CMultiSelectionDlg::OnOkButton},
    {skin::kCancel, PLUGIN_EVENT_CLICK, &CMultiSelectionDlg::PostCancelNode},
    {skin::kClose, PLUGIN_EVENT_CLICK, &CMultiSelectionDlg::PostCancelNode},
    {skin::kList, PLUGIN_EVENT_ITEM_CLICK, &CMultiSelectionDlg::OnRowClick},
    {nullptr, 0, nullptr},
};

CMultiSelectionDlg::CMultiSelectionDlg(CWnd* parent) : CSkinDialog(125, parent) {}

int CMultiSelectionDlg::OnCreate() {
    m_pRoot = BindLayout(skin::kLayout);
    if (!m_pRoot) {
        // Returning -1 makes the creation of the window fail.
        return -1;
    }
    m_pRoot->SetText(m_strTitle.c_str());
    IPlugin* rowTemplate = m_pRoot->FindChild(skin::kTemplate);
    m_pList = m_pRoot->FindChild(skin::kList);
    if (rowTemplate && m_pList) {
        for (size_t i = 0; i < m_items.size(); ++i) {
            // Each clone goes after the list's last child, so the rows keep the order of m_items;
            // i is passed as the row's number.
            IPlugin* row =
                Plugin_Clone(rowTemplate, m_pList, m_pList->GetLastChild(), static_cast<int>(i));
            if (!row) {
                continue;
            }
            if (IPlugin* box = row->GetFirstChild()) {
                box->SetCheck(m_items[i].checked);
            }
            if (IPlugin* text = row->GetLastChild()) {
                text->SetText(m_items[i].text.c_str());
            }
            Plugin_SetClonedVisible(row, 1);
        }
        m_pList->RelayoutItems();
    }
    PlaceOver(m_pRoot, ReferenceRect(GetParent()));
    AttachShadow();
    return 0;
}

LRESULT CMultiSelectionDlg::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CMultiSelectionDlg>(*this, kEvents, node, args);
}

LRESULT CMultiSelectionDlg::OnOkButton(IPlugin*, int, int) {
    // Posted rather than called, so OnOK runs after this click handler has returned.
    PostMessage(WM_COMMAND, IDOK, 0);
    return 0;
}

void CMultiSelectionDlg::OnOK() {
    const std::vector<int> ticks =
        vexa::app::ReadTicks(m_pRoot, skin::kBox, static_cast<int>(m_items.size()));
    for (size_t i = 0; i < ticks.size(); ++i) {
        // A negative entry leaves that record's flag as it was; other values become exactly TRUE
        // or FALSE.
        if (ticks[i] >= 0) {
            m_items[i].checked = ticks[i] ? TRUE : FALSE;
        }
    }
    CSkinDialog::OnOK();
}

LRESULT CMultiSelectionDlg::OnRowClick(IPlugin*, int, int) {
    const int count = static_cast<int>(m_items.size());
    // A negative result leaves the ticks alone; otherwise this row becomes the only ticked one.
    const int row = vexa::app::RowClickedBesideBox(GetSafeHwnd(), m_pList, skin::kBox, count);
    if (row >= 0) {
        vexa::app::TickOnlyRow(m_pRoot, skin::kBox, count, row);
        Plugin_Redraw(m_pList, 1);
    }
    return 0;
}
