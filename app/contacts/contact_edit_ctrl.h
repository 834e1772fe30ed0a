// Stand-in for the contact editor of the contacts page, until the editor is built: it shows
// the chosen contact's name and numbers, or an empty view, and holds the few edited fields
// (family and given name, one number, the storage) that the page's save road needs. Its save
// button posts the owner's save message as the editor will; what the owners read of it
// (m_pContact, m_nStorage, m_bModified) and the data transfer keep the editor's names.
#pragma once

#include <string>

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
    // The fields the stand-in edits.
    struct Fields {
        std::wstring familyName;
        std::wstring givenName;
        std::wstring number;
    };

    CContactEditCtrl() = default;
    ~CContactEditCtrl() override;

    // Resets the editor (modified flag cleared, fields emptied), then shows the contact when
    // one is given and at least one row is selected, else the empty view.
    void ShowSelection(vexa::Contact* contact, int selectedCount);
    void ShowContact(vexa::Contact* contact);
    void ShowNoContact();
    // A new contact of the storage (0 phone memory, 1 SIM 1, 2 SIM 2), not yet modified.
    void StartNewContact(unsigned char storage);
    // The user's edits: the fields change and the editor counts as modified.
    void EditFields(const Fields& fields);

    // The data transfer: the shown fields from a contact, and back into one. WriteToContact
    // replaces the contact's name parts and numbers and sets its storage; true when it wrote
    // a name or a number.
    void LoadFromContact(vexa::Contact& contact);
    bool WriteToContact(vexa::Contact& contact) const;
    // True when the editor holds no name and no number.
    bool IsEmpty() const;

    const Fields& CurrentFields() const { return m_fields; }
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
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;

  private:
    static const PluginEventEntry<CContactEditCtrl> kEvents[];
    LRESULT OnSave(IPlugin*, int, int);
    LRESULT OnCancel(IPlugin*, int, int);

    void Reset();
    void ShowPreview(bool preview);
    void RefreshTexts();
    void PostToOwner(UINT message);

    IPlugin* m_pRoot = nullptr;
    Fields m_fields;
    std::wstring m_strShownName;
};
