// The multi-field dialog of the contact editor: labelled texts edited at once (the name parts,
// an address's parts). A click on a row's value puts the edit box over it; the box's text is
// taken when it loses the focus. With the report-changes flag, OK ends with IDCANCEL when no
// value changed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/ui/contact_edit_box.h"
#include "app/ui/skinned_window.h"

namespace vexa::app::multi_field_skin {
inline constexpr wchar_t kLayout[] = L"contact_field_editor_of_multi_field";
inline constexpr wchar_t kTemplate[] = L"list_item_template";
inline constexpr wchar_t kList[] = L"item_list";
inline constexpr wchar_t kOk[] = L"button_ok";
inline constexpr wchar_t kCancel[] = L"button_cancel";
inline constexpr wchar_t kClose[] = L"sys_close_btn";
inline constexpr wchar_t kClearAll[] = L"clear_all";
}  // namespace vexa::app::multi_field_skin

struct MultiFieldRow {
    // The node that shows the value, once the row is drawn.
    IPlugin* valueNode = nullptr;
    std::wstring label;
    std::wstring value;
    // The box takes digits only while this row is edited.
    int digitsOnly = 0;
};

class CContactFieldEditorOfMultiField : public CSkinDialog {
  public:
    static constexpr UINT kTemplateId = 126;
    static constexpr UINT kEditId = 100;
    // The dialog's height: this much per row, and this much besides.
    static constexpr int kRowHeight = 50;
    static constexpr int kFrameHeight = 150;

    CContactFieldEditorOfMultiField();

    // A row labelled with the string of that id; before DoModal.
    void AddRow(UINT labelId, const std::wstring& value, int digitsOnly);
    // The row's value; empty for an index past the rows.
    std::wstring GetRowValue(int index) const;
    int RowCount() const { return static_cast<int>(m_rows.size()); }
    int EditedRow() const { return m_nEditedRow; }
    bool IsModified() const { return m_bModified; }

    // The longest value (0: no limit).
    int m_nMaxLength = 0;
    std::wstring m_strTitle;
    BOOL m_bReportChanges = FALSE;
    CContactEditBox m_edit;

  protected:
    int OnCreate() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;

  private:
    static const PluginEventEntry<CContactFieldEditorOfMultiField> kEvents[];
    LRESULT OnOkButton(IPlugin*, int, int);
    LRESULT OnClearAll(IPlugin*, int, int);
    LRESULT OnItemClick(IPlugin*, int, int);

    void DrawRows();
    void BeginEdit();
    void CommitEdit();
    bool IsEditing() const { return m_edit.IsWindowVisible() != FALSE; }
    // IDOK, or IDCANCEL when changes are reported and there were none.
    int OkResult() const;

    IPlugin* m_pRoot = nullptr;
    IPlugin* m_pTemplate = nullptr;
    IPlugin* m_pList = nullptr;
    std::vector<std::unique_ptr<MultiFieldRow>> m_rows;
    int m_nEditedRow = -1;
    bool m_bModified = false;
};
