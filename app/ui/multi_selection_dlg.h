// The multi-selection dialog: a modal skinned dialog that offers a list of rows, each a check
// box with a text, and hands back which rows the user ticked. The owner sets the title and the
// records, runs it, and on IDOK reads each record's checked flag; IDCANCEL leaves the flags as
// the owner set them.
#pragma once

#include <string>
#include <vector>

#include "app/ui/skinned_window.h"

namespace vexa::app::multi_selection_skin {
inline constexpr wchar_t kLayout[] = L"multi_selection_dlg";
inline constexpr wchar_t kTemplate[] = L"list_item_template";
inline constexpr wchar_t kList[] = L"item_list";
inline constexpr wchar_t kBox[] = L"check_box";
inline constexpr wchar_t kOk[] = L"button_ok";
inline constexpr wchar_t kCancel[] = L"button_cancel";
inline constexpr wchar_t kClose[] = L"sys_close_btn";
}  // namespace vexa::app::multi_selection_skin

// One row of the multi-selection choosers: its text, the owner's value for it (a pointer to a
// group, for one) and whether it is ticked.
struct MultiSelectItem {
    std::wstring text;
    INT_PTR value = 0;
    BOOL checked = FALSE;
};

class CMultiSelectionDlg : public CSkinDialog {
  public:
    explicit CMultiSelectionDlg(CWnd* parent = nullptr);

    std::vector<MultiSelectItem> m_items;
    std::wstring m_strTitle;

  protected:
    int OnCreate() override;
    // OK, by its button or by Enter: the ticks become the records' flags, then IDOK.
    void OnOK() override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;

  private:
    static const PluginEventEntry<CMultiSelectionDlg> kEvents[];
    LRESULT OnOkButton(IPlugin*, int, int);
    LRESULT OnRowClick(IPlugin*, int, int);

    IPlugin* m_pRoot = nullptr;
    IPlugin* m_pList = nullptr;
};
