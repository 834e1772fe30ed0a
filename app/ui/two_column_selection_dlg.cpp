/*
 * Shows the added rows as clones of a template node and copies the ticks back on OK. Rows are
 * built once, in OnCreate, so items and title must be set before the dialog runs. While it is open
 * the ticks live only in the check boxes; m_items changes in OnOK alone, which is why cancelling
 * leaves it as it was.
 */
#include "app/ui/two_column_selection_dlg.h"

#include "app/ui/check_rows.h"

namespace skin = vexa::app::two_column_skin;

// The entry of nulls ends the table and must stay last.
const PluginEventEntry<CTwoColumnMultiSelectionDlg> CTwoColumnMultiSelectionDlg::kEvents[] = {
    {skin::kOk, PLUGIN_EVENT_CLICK, &CTwoColumnMultiSelectionDlg::OnOkButton},
    {skin::kCancel, PLUGIN_EVENT_CLICK, &CTwoColumnMultiSelectionDlg::PostCancelNode},
    {skin::kClose, PLUGIN_EVENT_CLICK, &CTwoColumnMultiSelectionDlg::PostCancelNode},
    {skin::kList, PLUGIN_EVENT_ITEM_CLICK, &CTwoColumnMultiSelectionDlg::OnRowClick},
    {nullptr, 0, nullptr},
};

CTwoColumnMultiSelectionDlg::CTwoColumnMultiSelectionDlg(CWnd* parent) : CSkinDialog(258, parent) {}

void CTwoColumnMultiSelectionDlg::AddItem(const Row& row) {
    m_items.push_back(row);
}

int CTwoColumnMultiSelectionDlg::OnCreate() {
    m_pRoot = BindLayout(skin::kLayout);
    if (!m_pRoot) {
        return -1;
    }
    m_pRoot->SetText(m_strTitle.c_str());
    m_pTemplate = m_pRoot->FindChild(skin::kTemplate);
    m_pList = m_pRoot->FindChild(skin::kList);
    if (m_pTemplate && m_pList) {
        for (size_t i = 0; i < m_items.size(); ++i) {
            IPlugin* row =
                Plugin_Clone(m_pTemplate, m_pList, m_pList->GetLastChild(), static_cast<int>(i));
            // The nodes are found by their order in the template: the box is the first child,
            // followed by the first text and then the second. A clone without a box is skipped and
            // not made visible.
            IPlugin* box = row ? row->GetFirstChild() : nullptr;
            if (!box) {
                continue;
            }
            box->SetCheck(m_items[i].checked);
            if (IPlugin* first = box->GetNextSibling()) {
                first->SetText(m_items[i].text1.c_str());
                if (IPlugin* second = first->GetNextSibling()) {
                    second->SetText(m_items[i].text2.c_str());
                }
            }
            Plugin_SetClonedVisible(row, 1);
        }
        // One layout pass after the loop places all the new rows.
        m_pList->RelayoutItems();
    }
    PlaceOver(m_pRoot, ReferenceRect(GetParent()));
    AttachShadow();
    return 0;
}

LRESULT CTwoColumnMultiSelectionDlg::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CTwoColumnMultiSelectionDlg>(*this, kEvents, node, args);
}

LRESULT CTwoColumnMultiSelectionDlg::OnOkButton(IPlugin*, int, int) {
    // Posting the command lets the click handler return before the dialog ends, and leads the
    // button to OnOK.
    PostMessage(WM_COMMAND, IDOK, 0);
    return 0;
}

void CTwoColumnMultiSelectionDlg::OnOK() {
    // Read before the base class ends the dialog. A negative tick leaves that row's flag as it was
    // added.
    const std::vector<int> ticks =
        vexa::app::ReadTicks(m_pRoot, skin::kBox, static_cast<int>(m_items.size()));
    for (size_t i = 0; i < ticks.size(); ++i) {
        if (ticks[i] >= 0) {
            m_items[i].checked = ticks[i];
        }
    }
    CSkinDialog::OnOK();
}

LRESULT CTwoColumnMultiSelectionDlg::OnRowClick(IPlugin*, int, int) {
    const int count = static_cast<int>(m_items.size());
    const int row = vexa::app::RowClickedBesideBox(GetSafeHwnd(), m_pList, skin::kBox, count);
    // A negative row means that there is nothing to tick, so the boxes stay as they are.
    if (row >= 0) {
        vexa::app::TickOnlyRow(m_pRoot, skin::kBox, count, row);
        Plugin_Redraw(m_pList, 1);
    }
    return 0;
}
