// Stand-in for the contact editor's window, until the editor is built: it shows the chosen
// contact's name and first number, or an empty view. Its data is the editor's own: the
// contact's fields and rows (ContactEditFields) filled and written back by
// ContactEditTransfer, edited through the row operations, the organisation popup and the
// name dialog. Its save button posts the owner's save message as the editor will; what the
// owners read of it (m_pContact, m_nStorage, m_bModified) keeps the editor's names.
#pragma once

#include <string>

#include "app/contacts/contact_edit_fields.h"
#include "app/contacts/contact_edit_transfer.h"
#include "app/contacts/edit_org_popup_wnd.h"
#include "app/ui/skinned_window.h"

namespace vexa {
class Contact;
}

namespace vexa::app::contact_edit_skin {
inline constexpr wchar_t kLayout[] = L"contact_edit_ctrl_stand_in";
inline constexpr wchar_t kNoPreview[] = L"no_preview_contact_layout";
inline constexpr wchar_t kPreview[] = L"preview_contact_layout";
inline constexpr wchar_t kName[] = L"contact_edit_name";
inline constexpr wchar_t kNumber[] = L"contact_edit_number";
inline constexpr wchar_t kToolbar[] = L"contact_edit_toolbar";
inline constexpr wchar_t kSave[] = L"save_modification";
inline constexpr wchar_t kCancel[] = L"cancel_modification";
}  // namespace vexa::app::contact_edit_skin

class CContactEditCtrl : public CSkinWnd {
  public:
    // The organisation popup tells of changed texts with this message.
    static constexpr UINT kOrgChangedMsg = WM_USER + 3;  // 1027

    // The few fields the stand-in's quick edit sets.
    struct Fields {
        std::wstring familyName;
        std::wstring givenName;
        std::wstring number;
    };

    CContactEditCtrl();
    ~CContactEditCtrl() override;

    // Resets the editor (modified flag cleared, fields emptied), then shows the contact when
    // one is given and at least one row is selected, else the empty view.
    void ShowSelection(vexa::Contact* contact, int selectedCount);
    void ShowContact(vexa::Contact* contact);
    void ShowNoContact();
    // A new contact of the storage (0 phone memory, 1 SIM 1, 2 SIM 2), not yet modified.
    void StartNewContact(unsigned char storage);
    // A quick edit: family and given name and the first number (the SIM number of a SIM
    // contact) change, and the editor counts as modified.
    void EditFields(const Fields& fields);

    // The data transfer: the fields and rows from a contact (its whole record loaded first
    // when only its summary is), and back into one; false when the editor holds nothing.
    void LoadFromContact(vexa::Contact& contact);
    bool WriteToContact(vexa::Contact& contact);
    bool IsEmpty() const;

    // The row operations: the displayed rows by key, in the order they are saved. Changing a
    // value to a different text, or removing a row, makes the editor modified.
    const std::map<int, ContactFieldRow*>& DisplayedRows() const { return m_data.displayedRows; }
    // The key of the index-th displayed row of a kind; -1 when there is none.
    int RowKey(int kind, int index) const;
    bool SetRowValue(int key, const std::wstring& value);
    bool RemoveRow(int key);
    // Appends a row and shows it; its key.
    int AddRow(const ContactFieldRow& row);

    // The groups the contact will belong to; the editor is modified when they differ.
    void SetGroups(std::vector<vexa::Group*> groups);

    // Opens the organisation popup at a screen point with the current texts.
    void ShowOrgPopup(int x, int y);
    CEditOrgPopupWnd& OrgPopup() { return m_orgPopup; }
    // Edits the name parts in the multi-field dialog; true when they changed.
    bool EditNameParts();

    Fields CurrentFields() const;
    const ContactEditFields& Data() const { return m_data; }
    ContactEditTransfer& Transfer() { return m_transfer; }
    bool ShowsPreview() const;

    // The contact shown (null for a new one), its storage, and whether the user changed it.
    vexa::Contact* m_pContact = nullptr;
    unsigned char m_nStorage = 0;
    bool m_bModified = false;
    // Who hears of the save and cancel buttons.
    HWND m_hEditOwner = nullptr;
    UINT m_nSaveMsg = WM_USER + 5;    // 1029
    UINT m_nCancelMsg = WM_USER + 6;  // 1030

  protected:
    int OnCreate() override;
    void OnDestroy() override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;
    const MessageMap* GetMessageMap() const override;

  private:
    static const PluginEventEntry<CContactEditCtrl> kEvents[];
    LRESULT OnSave(IPlugin*, int, int);
    LRESULT OnCancel(IPlugin*, int, int);

    LRESULT OnOrgChanged(WPARAM, LPARAM);

    void Reset();
    // Every field row not shown yet becomes a displayed row.
    void ShowFieldRows();
    void MarkModified();
    void ShowPreview(bool preview);
    void RefreshTexts();
    void PostToOwner(UINT message);

    IPlugin* m_pRoot = nullptr;
    ContactEditFields m_data;
    ContactEditTransfer m_transfer{m_data};
    int m_nNextRowKey = 0;
    CEditOrgPopupWnd m_orgPopup;
};
