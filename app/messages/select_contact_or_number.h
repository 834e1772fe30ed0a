// The choose-contacts dialog: a class chooser (all contacts, phone, the SIM cards present,
// favourites, ungrouped, each group), a search box, one row per phone number with a check box,
// select-all and the count of ticked rows. After OK the caller reads the ticked (name, number)
// pairs in row order.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/messages/quick_reply_wnd.h"
#include "app/ui/search_box.h"
#include "app/ui/skinned_window.h"

namespace vexa {
class Contact;
class TContactSystem;
}  // namespace vexa

namespace vexa::messages::choose_contacts_skin {
inline constexpr wchar_t kLayout[] = L"choose_contact_or_numbers";
inline constexpr wchar_t kClass[] = L"choose_contact_class";
inline constexpr wchar_t kList[] = L"contact_list";
inline constexpr wchar_t kRowTemplate[] = L"contact_list_item_";
inline constexpr wchar_t kBox[] = L"contact_check_box_";
inline constexpr wchar_t kTip[] = L"tip_of_sel_count";
inline constexpr wchar_t kSelectAll[] = L"sel_all";
inline constexpr wchar_t kOk[] = L"button_ok";
inline constexpr wchar_t kNext[] = L"button_next";
inline constexpr wchar_t kCancel[] = L"button_cancel";
inline constexpr wchar_t kClose[] = L"close_button";
inline constexpr wchar_t kSearchHost[] = L"Contact_search_ctrl";
}  // namespace vexa::messages::choose_contacts_skin

// A class of the chooser: its text and its data (0..3 a store selection, 4 favourites,
// 5 ungrouped, 100 + n group n).
struct ContactClassItem {
    std::wstring text;
    int data = 0;
};

// The classes that the phone offers, in the chooser's order.
std::vector<ContactClassItem> ContactClassItems(bool dualSim, int simMask,
                                                const std::vector<std::wstring>& groupNames);
// The contacts of a class of the contact system.
int ClassContactCount(vexa::TContactSystem& contacts, int data);
vexa::Contact* ClassContact(vexa::TContactSystem& contacts, int data, int index);

class CSelectContactOrNumber : public CSkinDialog {
  public:
    static constexpr UINT kTemplateId = 139;
    static constexpr UINT kBoxClicked = WM_USER + 1;     // 1025, posted by itself
    static constexpr UINT kSearchChanged = WM_USER + 3;  // 1027, posted by the search box
    static constexpr UINT kSearchId = 12301;

    CSelectContactOrNumber();
    ~CSelectContactOrNumber() override;

    // The pair at the index; null outside the list.
    const SelectedRecipient* GetSelectedAt(int index) const;
    const std::vector<SelectedRecipient>& SelectedRecipients() const { return selectedRecipients; }

    // The class chooser: its items and the current one (tests and the chooser's list).
    const std::vector<ContactClassItem>& ClassItems() const { return classItems_; }
    int CurrentClass() const { return currentClass_; }
    void SelectClass(int index);

    int mode = 0;
    int rowCount = 0;
    int checkedCount = 0;
    int classId = 0;
    int classContactCount = 0;
    CSearchBox searchBox;
    std::vector<SelectedRecipient> selectedRecipients;

  protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;
    const MessageMap* GetMessageMap() const override;

  private:
    static const PluginEventEntry<CSelectContactOrNumber> kEvents[];

    LRESULT OnOkButton(IPlugin*, int, int);
    LRESULT OnSelectAll(IPlugin*, int checked, int);
    LRESULT OnContactListClick(IPlugin*, int, int);
    LRESULT OnClassChanged(IPlugin*, int, int);
    LRESULT OnClassComboClick(IPlugin* node, int, int);
    LRESULT OnBoxClicked(WPARAM wParam, LPARAM lParam);
    LRESULT OnSearchChanged(WPARAM wParam, LPARAM lParam);

    void FillClasses();
    void ClearList();
    void AddRow(const std::wstring& name, const std::wstring& number);
    void RefreshContactList();
    void Search(const std::wstring& text);
    void FinishList();
    void ShowCount();
    int CountTicks() const;
    vexa::TContactSystem* Contacts() const;

    IPlugin* root_ = nullptr;
    IPlugin* classCombo_ = nullptr;
    IPlugin* list_ = nullptr;
    IPlugin* rowTemplate_ = nullptr;
    IPlugin* tip_ = nullptr;
    IPlugin* selectAll_ = nullptr;
    std::vector<ContactClassItem> classItems_;
    int currentClass_ = -1;
};

// Runs the choose-contacts dialog; the ticked pairs, or nothing when the user cancelled.
std::optional<std::vector<SelectedRecipient>> ChooseContacts();
