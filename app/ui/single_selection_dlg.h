// The single-selection dialog: a small modal skinned dialog that lists entries and ends with
// IDOK as soon as the user clicks one's text; the close button and Esc end it with IDCANCEL,
// and Enter, with nothing to choose by it, leaves it open.
// It sizes itself to its entries and centres itself over its parent (or the main window).
#pragma once

#include <string>
#include <vector>

#include "app/ui/skinned_window.h"

namespace vexa::app::single_selection_skin {
inline constexpr wchar_t kLayout[] = L"single_selection_dlg";
inline constexpr wchar_t kTemplate[] = L"list_item_template";
inline constexpr wchar_t kList[] = L"item_list";
inline constexpr wchar_t kClose[] = L"sys_close_btn";
// The hidden node that texts are measured with.
inline constexpr wchar_t kMeasure[] = L"calibrate_ctrl_text";
}  // namespace vexa::app::single_selection_skin

class CSingleSelectionDlg : public CSkinDialog {
  public:
    struct Entry {
        std::wstring text;
        int value = 0;
    };

    explicit CSingleSelectionDlg(CWnd* parent = nullptr);

    // Appends an entry whose text is the string-table entry `textId`.
    void AddItem(UINT textId, int value);
    // TRUE, with the chosen entry's value stored where `value` points (when not null), when an
    // entry was chosen; FALSE otherwise.
    BOOL GetSelectedValue(int* value) const;
    // The dialog's size for `count` entries whose widest text takes `itemsWidth` pixels
    // (its width + 20).
    static SIZE DialogSize(int itemsWidth, int count);

    std::vector<Entry> m_items;
    int m_nSelected = -1;
    std::wstring m_strTitle;
    IPlugin* m_pRoot = nullptr;
    IPlugin* m_pTemplate = nullptr;
    IPlugin* m_pList = nullptr;
    int m_nItemsWidth = 0;

  protected:
    BOOL OnInitDialog() override;
    // IDOK only once an entry was chosen: Enter alone chooses nothing.
    void OnOK() override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;

  private:
    static const PluginEventEntry<CSingleSelectionDlg> kEvents[];
    LRESULT OnItemClick(IPlugin*, int, int);
};
