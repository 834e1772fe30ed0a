// The two-column multi-selection dialog: a modal skinned dialog of rows, each a check box and
// two texts. The owner adds the rows and runs it; after IDOK the rows' checked flags hold
// the user's ticks, after IDCANCEL they are as added.
#pragma once

#include <string>
#include <vector>

#include "app/ui/skinned_window.h"

namespace vexa::app::two_column_skin {
inline constexpr wchar_t kLayout[] = L"two_column_multi_selection_dlg";
inline constexpr wchar_t kTemplate[] = L"list_item_template";
inline constexpr wchar_t kList[] = L"item_list";
inline constexpr wchar_t kBox[] = L"check_box";
inline constexpr wchar_t kOk[] = L"button_ok";
inline constexpr wchar_t kCancel[] = L"button_cancel";
inline constexpr wchar_t kClose[] = L"sys_close_btn";
}  // namespace vexa::app::two_column_skin

class CTwoColumnMultiSelectionDlg : public CSkinDialog {
  public:
    struct Row {
        std::wstring text1;
        std::wstring text2;
        int value = 0;
        int checked = 0;
    };

    explicit CTwoColumnMultiSelectionDlg(CWnd* parent = nullptr);

    void AddItem(const Row& row);

    std::vector<Row> m_items;
    IPlugin* m_pRoot = nullptr;
    IPlugin* m_pTemplate = nullptr;
    IPlugin* m_pList = nullptr;
    std::wstring m_strTitle;

  protected:
    int OnCreate() override;
    // OK, by its button or by Enter: the ticks become the rows' flags, then IDOK.
    void OnOK() override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;

  private:
    static const PluginEventEntry<CTwoColumnMultiSelectionDlg> kEvents[];
    LRESULT OnOkButton(IPlugin*, int, int);
    LRESULT OnRowClick(IPlugin*, int, int);
};
