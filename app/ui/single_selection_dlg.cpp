/*
 * Turns a list of texts and values into cloned skin rows and ends the dialog when a row's text is
 * clicked. The caller adds the entries first, then runs the dialog, then asks GetSelectedValue.
 * OnInitDialog clones one row per entry and measures the texts for the dialog's width; a click
 * stores an index in m_nSelected and posts IDOK, which OnOK accepts only if that index is valid.
 */
#include "app/ui/single_selection_dlg.h"

#include <algorithm>

#include "app/ui/string_table.h"
#include "platform/ui/geometry.h"

namespace skin = vexa::app::single_selection_skin;

namespace {

constexpr int kTextMargin = 20;
constexpr int kWidthBeyondItems = 140;
constexpr int kRowHeight = 30;
constexpr int kHeightBeyondRows = 50;

}  // namespace

const PluginEventEntry<CSingleSelectionDlg> CSingleSelectionDlg::kEvents[] = {
    {skin::kClose, PLUGIN_EVENT_CLICK, &CSingleSelectionDlg::PostCancelNode},
    {skin::kList, PLUGIN_EVENT_ITEM_CLICK, &CSingleSelectionDlg::OnItemClick},
    {nullptr, 0, nullptr},
};

CSingleSelectionDlg::CSingleSelectionDlg(CWnd* parent) : CSkinDialog(163, parent) {}

// Rows are cloned once, in OnInitDialog, so an entry added after that gets no row.
void CSingleSelectionDlg::AddItem(UINT textId, int value) {
    m_items.push_back(Entry{LoadResString(textId), value});
}

BOOL CSingleSelectionDlg::GetSelectedValue(int* value) const {
    if (m_nSelected < 0 || m_nSelected >= static_cast<int>(m_items.size())) {
        return FALSE;
    }
    if (value) {
        *value = m_items[static_cast<size_t>(m_nSelected)].value;
    }
    return TRUE;
}

// With three entries whose widest text measures 100, itemsWidth is 120 and the size is 260 by 140.
SIZE CSingleSelectionDlg::DialogSize(int itemsWidth, int count) {
    return SIZE{itemsWidth + kWidthBeyondItems, count * kRowHeight + kHeightBeyondRows};
}

BOOL CSingleSelectionDlg::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    m_pRoot = BindLayout(skin::kLayout);
    if (!m_pRoot) {
        return FALSE;
    }
    m_pRoot->SetText(m_strTitle.c_str());
    m_pTemplate = m_pRoot->FindChild(skin::kTemplate);
    m_pList = m_pRoot->FindChild(skin::kList);
    IPlugin* measure = m_pRoot->FindChild(skin::kMeasure);
    if (m_pTemplate && m_pList) {
        for (size_t i = 0; i < m_items.size(); ++i) {
            // The index i given to the clone is what OnItemClick reads back from its name to find
            // the entry in m_items, so it must count entries, even when a row is skipped.
            IPlugin* item =
                Plugin_Clone(m_pTemplate, m_pList, m_pList->GetLastChild(), static_cast<int>(i));
            IPlugin* text = item ? item->GetFirstChild() : nullptr;
            if (!text) {
                continue;
            }
            text->SetText(m_items[i].text.c_str());
            Plugin_SetClonedVisible(item, 1);
            if (measure) {
                // The measuring node takes the row text's style before the text, because the width
                // depends on the style.
                measure->SetStyle(text->GetStyle());
                measure->SetMeasureText(m_items[i].text.c_str());
                m_nItemsWidth = std::max(m_nItemsWidth, measure->GetWidth() + kTextMargin);
            }
        }
        m_pList->RelayoutItems();
    }
    const SIZE size = DialogSize(m_nItemsWidth, static_cast<int>(m_items.size()));
    MoveWindow(CenteredRect(ReferenceRect(GetParent()), size.cx, size.cy));
    AttachShadow();
    return TRUE;
}

void CSingleSelectionDlg::OnOK() {
    if (GetSelectedValue(nullptr)) {
        CSkinDialog::OnOK();
    }
}

LRESULT CSingleSelectionDlg::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CSingleSelectionDlg>(*this, kEvents, node, args);
}

LRESULT CSingleSelectionDlg::OnItemClick(IPlugin*, int, int) {
    IPlugin* item = m_pList ? m_pList->GetCurrentItem() : nullptr;
    // Only a click on the entry's text chooses it.
    if (!item || item->GetFirstChild() != GetFocusPlugin(GetSafeHwnd())) {
        return 0;
    }
    // A name without a usable index gives -1; OnOK then refuses the posted IDOK and the dialog
    // stays open.
    m_nSelected =
        ItemIndexFromName(item->GetName(), skin::kTemplate, static_cast<int>(m_items.size()));
    // Posted rather than called, so that this event handler returns before the dialog ends.
    PostMessage(WM_COMMAND, IDOK, 0);
    return 1;
}
