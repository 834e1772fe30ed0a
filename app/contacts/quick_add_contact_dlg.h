// The quick add-contact dialog: stores a number that has no contact yet as a new phone
// contact with a typed name and, optionally, one group. The messages page opens it from a
// conversation and the call log from a record group, each with the number; the call log
// fixes the number so that it cannot be edited. Modal result: 0 when a contact was stored
// (m_pCreated then points at it in the contact cache), 1 when storing failed, IDCANCEL when
// the user closed the dialog.
#pragma once

#include <string>
#include <vector>

#include "app/ui/combo_popup_list.h"
#include "app/ui/common_edit.h"
#include "app/ui/skinned_window.h"

namespace vexa {
class Contact;
class TContactSystem;
}  // namespace vexa

namespace vexa::app::quick_add_skin {
inline constexpr wchar_t kLayout[] = L"quick_add_contact_dialog";
inline constexpr wchar_t kNameLabel[] = L"contact_name_bt";
inline constexpr wchar_t kNumberLabel[] = L"telnum_bt";
inline constexpr wchar_t kNameEditPlace[] = L"contact_name_edit_hwnd";
inline constexpr wchar_t kNumberEditPlace[] = L"telnum_edit_hwnd";
inline constexpr wchar_t kGroupChoice[] = L"choose_group";
inline constexpr wchar_t kAdd[] = L"add_contact";
inline constexpr wchar_t kClose[] = L"close_button";
inline constexpr wchar_t kTextStyle[] = L"style_dialog_text";
inline constexpr wchar_t kWatermarkStyle[] = L"style_edit_watermark_text";
}  // namespace vexa::app::quick_add_skin

class CQuickAddContactDlg : public CSkinDialog {
  public:
    static constexpr UINT kTemplateId = 130;
    static constexpr UINT kNameEditId = 1001;
    static constexpr UINT kNumberEditId = 1002;
    static constexpr int kTextMax = 200;
    // Sent to the parent after a contact was stored: wParam points at the number's text
    // (valid during the call), lParam 0.
    static constexpr UINT kContactAdded = WM_USER + 117;  // 1141
    static constexpr INT_PTR kStored = 0;
    static constexpr INT_PTR kStoreFailed = 1;

    CQuickAddContactDlg(const std::wstring& number, CWnd* parent);

    std::wstring m_strNumber;
    CWnd* m_pParent = nullptr;
    bool m_bNumberFixed = false;
    vexa::Contact* m_pCreated = nullptr;

    // The group choice's rows: the text and the row's data (0 none, else group index + 1).
    const std::vector<CVexaComboPopupList::Entry>& GroupRows() const { return m_groupRows; }
    void SelectGroupRow(int row);
    int SelectedGroupRow() const { return m_nGroupRow; }
    CCommonEdit& NameEdit() { return m_nameEdit; }
    CCommonEdit& NumberEdit() { return m_numberEdit; }

    // The label clicks, as the user makes them.
    void OnNameLabelClick();
    void OnNumberLabelClick();
    // Checks the name and the number and stores the contact.
    void Submit();

  protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;

  private:
    static const PluginEventEntry<CQuickAddContactDlg> kEvents[];

    LRESULT OnNameLabelEvent(IPlugin*, int, int);
    LRESULT OnNumberLabelEvent(IPlugin*, int, int);
    LRESULT OnAddEvent(IPlugin*, int, int);
    LRESULT OnGroupChoiceEvent(IPlugin* node, int, int);

    void FillGroupChoice();
    bool CreateEdit(CCommonEdit& edit, const wchar_t* place, UINT id);
    void OnNameKillFocus();
    void OnNumberKillFocus();
    // Shows the text on the label, or the watermark (string number) when it is empty.
    void ShowOnLabel(IPlugin* label, const std::wstring& text, UINT watermark);
    void ShowWatermark(IPlugin* label, UINT watermark);
    void StartEditing(IPlugin* label, CCommonEdit& edit, bool enable);
    // The trimmed number, or empty with the number label showing why.
    bool ValidateNumber(std::wstring& number);
    bool CreateNewContact(const std::wstring& name, const std::wstring& number);

    IPlugin* m_pRoot = nullptr;
    IPlugin* m_pNameLabel = nullptr;
    IPlugin* m_pNumberLabel = nullptr;
    IPlugin* m_pGroupChoice = nullptr;
    vexa::TContactSystem* m_pContacts = nullptr;
    CCommonEdit m_nameEdit;
    CCommonEdit m_numberEdit;
    std::vector<CVexaComboPopupList::Entry> m_groupRows;
    int m_nGroupRow = 0;
};

// Runs the dialog for the number over the parent; with `fixedNumber` the number cannot be
// edited. The modal result (0 stored, 1 failed, IDCANCEL), with *created set to the stored
// contact after 0 (when `created` is given).
INT_PTR RunQuickAddContact(const std::wstring& number, CWnd* parent, bool fixedNumber,
                           vexa::Contact** created);
