// The contact editor of the contacts page: shows the contact of the current list row on the
// skin layout "contact_edit_wnd", in a preview or an edit style, and lets the user change it
// in place (name, nickname, SIM number inline; name parts, organisation, groups and ring in
// their dialogs and pop-ups). It keeps a working copy of the contact (ContactEditFields,
// filled and written back by ContactEditTransfer) and never writes to the phone itself: it
// tells its owners what the user asked for (save, cancel, favourite, SMS, e-mail) by posted
// messages, and the owner stores the contact.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/contacts/contact_edit_fields.h"
#include "app/contacts/contact_edit_transfer.h"
#include "app/contacts/edit_org_popup_wnd.h"
#include "app/ui/contact_edit_box.h"
#include "app/ui/date_field.h"
#include "app/ui/image_player.h"
#include "app/ui/skinned_window.h"

namespace vexa {
class Contact;
}

namespace vexa::app::contact_edit_skin {
inline constexpr wchar_t kLayout[] = L"contact_edit_wnd";
inline constexpr wchar_t kNoPreview[] = L"no_preview_contact_layout";
inline constexpr wchar_t kPreview[] = L"preview_contact_layout";
inline constexpr wchar_t kOneContact[] = L"preview_only_one_contact_layout";
inline constexpr wchar_t kMultiContact[] = L"preview_multi_contact_layout";
inline constexpr wchar_t kImage[] = L"modify_image";
inline constexpr wchar_t kImagePlayer[] = L"image_player";
inline constexpr wchar_t kFirstContactIcon[] = L"contact_icon_of_first_contact";
inline constexpr wchar_t kName[] = L"modify_name";
inline constexpr wchar_t kNameDetail[] = L"edit_name_detail";
inline constexpr wchar_t kNickname[] = L"modify_nickname";
inline constexpr wchar_t kGroup[] = L"modify_group";
inline constexpr wchar_t kOrg[] = L"modify_org";
inline constexpr wchar_t kRing[] = L"modify_ring";
inline constexpr wchar_t kFavorite[] = L"favorite_contact";
inline constexpr wchar_t kNoFavorite[] = L"none_favorite_contact";
inline constexpr wchar_t kRowsFrame[] = L"contact_item_list_frame";
inline constexpr wchar_t kRows[] = L"contact_item_list";
inline constexpr wchar_t kRowTemplate[] = L"single_contact_field_template";
inline constexpr wchar_t kHeaderTemplate[] = L"simu_root_node_template";
inline constexpr wchar_t kScrollBar[] = L"list_vertical_scrollbar";
// Parts of a row and of a section header (clones carry their number behind the name).
inline constexpr wchar_t kRowText[] = L"field_text";
inline constexpr wchar_t kRowAction[] = L"field_action";
inline constexpr wchar_t kRowType[] = L"field_type";
inline constexpr wchar_t kRowValue[] = L"field_value";
inline constexpr wchar_t kRowRemove[] = L"field_remove";
inline constexpr wchar_t kHeaderAdd[] = L"section_add";
inline constexpr wchar_t kAddMore[] = L"add_more_field";
inline constexpr wchar_t kSimArea[] = L"sim_contact_number_area";
inline constexpr wchar_t kSimNumber[] = L"modify_sim_contact_number";
inline constexpr wchar_t kSimMessage[] = L"send_msg_with_sim_contact_number";
inline constexpr wchar_t kToolbar[] = L"toolbar_of_edit_state";
inline constexpr wchar_t kSave[] = L"save_modification";
inline constexpr wchar_t kCancel[] = L"cancel_modification";
inline constexpr wchar_t kPreviewNameStyle[] = L"contact_preview_name";
inline constexpr wchar_t kPreviewTextStyle[] = L"contact_preview_left_align_text";
inline constexpr wchar_t kEditStyle[] = L"style_edit_border";
}  // namespace vexa::app::contact_edit_skin

// What an inline edit changes.
enum ContactEditTarget : int {
    edit_name = 0,
    edit_sim_name = 1,
    edit_sim_number = 2,
    edit_nickname = 3,
};

class CContactEditCtrl : public CSkinWnd {
  public:
    static constexpr UINT kDateDoneMsg = WM_USER + 1;    // 1025: the date picker lost the focus
    static constexpr UINT kChangedMsg = WM_USER + 2;     // 1026: something changed
    static constexpr UINT kOrgChangedMsg = WM_USER + 3;  // 1027: the organisation popup
    static constexpr UINT kEditBoxId = 100;
    static constexpr UINT kFirstContactIconId = 98;
    static constexpr UINT kPhotoViewId = 99;
    static constexpr UINT kDatePickerId = 101;
    static constexpr UINT kOrgPopupId = 102;
    // The bottom offset of the contact's area while the save toolbar shows.
    static constexpr int kToolbarHeight = 45;

    // The few fields a quick edit sets.
    struct Fields {
        std::wstring familyName;
        std::wstring givenName;
        std::wstring number;
    };

    CContactEditCtrl();
    ~CContactEditCtrl() override;

    // Resets the editor, then shows the contact when one is given and at least one row is
    // selected, else the empty view.
    void ShowSelection(vexa::Contact* contact, int selectedCount);
    // Preview style; the contact's whole record is loaded first when only its summary is.
    void ShowContact(vexa::Contact* contact);
    void ShowNoContact();
    // A new contact of the storage (0 phone memory, 1 SIM 1, 2 SIM 2) in the edit style.
    void StartNewContact(unsigned char storage);
    // The contact's data in the edit style, already counted as modified; the editor keeps no
    // reference to the contact.
    void StartEditContact(vexa::Contact& contact);
    // A quick edit: family and given name and the first number (the SIM number of a SIM
    // contact) change, and the editor counts as modified.
    void EditFields(const Fields& fields);

    // The data transfer: the fields and rows from a contact (its whole record loaded first
    // when only its summary is), and back into one; false when the editor holds nothing.
    void LoadFromContact(vexa::Contact& contact);
    bool WriteToContact(vexa::Contact& contact);
    bool IsEmpty() const;

    // The row operations: the displayed rows by key, in the order they are saved. Changing a
    // value to a different text, or removing a row, is a change.
    const std::map<int, ContactFieldRow*>& DisplayedRows() const { return m_data.displayedRows; }
    // The key of the index-th displayed row of a kind; -1 when there is none.
    int RowKey(int kind, int index) const;
    bool SetRowValue(int key, const std::wstring& value);
    bool RemoveRow(int key);
    // Appends a row and shows it; its key.
    int AddRow(const ContactFieldRow& row);

    // The field rows as the user works them: a new row of a kind (its first free type, a
    // birthday today's date) being edited at once, the type menu, the row's value editor
    // (inline box, date picker or the address dialog), removal, and the preview actions.
    int AddRowOfKind(int kind);
    void DeleteRow(int key);
    void BeginRowEdit(int key);
    bool ChooseRowType(int key);
    bool EditAddressRow(int key);
    void RunRowAction(int key);
    // The kinds "add_more_field" offers: those without a row, a birthday only while there is
    // none.
    std::vector<int> HiddenKinds() const;
    // The first type of the kind's menu that no row uses and is not custom; else the kind's
    // fallback.
    int DefaultTypeFor(int kind) const;
    int EditingRowKey() const { return m_nEditingRowKey; }
    // The node of a displayed row, and of a row's part; null when not shown.
    IPlugin* RowNode(int key) const;
    IPlugin* RowPart(int key, const wchar_t* part) const;
    IPlugin* HeaderNode(int kind) const;
    CVexaDateTimeCtrl& DatePicker() { return m_date; }

    // The groups the contact will belong to; a change when their text differs.
    void SetGroups(std::vector<vexa::Group*> groups);
    // Opens the organisation popup at a screen point with the current texts.
    void ShowOrgPopup(int x, int y);
    CEditOrgPopupWnd& OrgPopup() { return m_orgPopup; }
    // Edits the name parts in the multi-field dialog; true when they changed.
    bool EditNameParts();
    // The photo button: the set and delete choices when there is a photo, else a new one
    // chosen at once. ChoosePhoto picks a picture file and crops it; false when nothing was
    // taken (after message 228 for a file that cannot be read).
    void ModifyPhoto();
    bool ChoosePhoto();
    // Where a picture file comes from: the desktop's open dialog, or what a test answers.
    std::function<bool(std::wstring& path)> m_pickPictureFile;
    // The picture the photo view shows now: the photo, or the skin's picture that stands in.
    const std::wstring& ShownPicture() const { return m_strShownPicture; }
    // Gives the toolbar buttons the look of a pop-up's buttons (the hand-merge dialog).
    void SetPopupButtonStyle();

    // Inline editing of a single field over its node: the edit box, the commit (when the box
    // loses the focus) and the end of the edit's presentation.
    void BeginFieldEdit(ContactEditTarget target);
    void CommitInlineEdit();
    // The other building blocks of a reset, also for the page after deletions: the data
    // emptied, the row nodes removed, the save toolbar shown while modified.
    void ClearFields();
    void ClearRows();
    void UpdateEditToolbar();
    bool IsEditingInline() const;
    CContactEditBox& EditBox() { return m_edit; }

    void SetEditStyle(bool edit);
    bool IsEditStyle() const { return m_bEditStyle; }
    Fields CurrentFields() const;
    const ContactEditFields& Data() const { return m_data; }
    ContactEditTransfer& Transfer() { return m_transfer; }
    bool ShowsPreview() const;
    // The text a node of the layout shows; empty for a node that is not there.
    std::wstring NodeText(const wchar_t* name) const;

    // The contact shown (null for a new one), its storage, and whether the user changed it.
    vexa::Contact* m_pContact = nullptr;
    unsigned char m_nStorage = 0;
    bool m_bModified = false;
    // Who hears of the save and cancel buttons, and of the page's other requests; a
    // notification is posted only to a window that exists and with a number other than 0.
    HWND m_hEditOwner = nullptr;
    UINT m_nSaveMsg = WM_USER + 5;    // 1029
    UINT m_nCancelMsg = WM_USER + 6;  // 1030
    HWND m_hPageOwner = nullptr;
    UINT m_nFavoriteOnMsg = 0;
    UINT m_nFavoriteOffMsg = 0;
    // wParam: the display name, lParam: the number; the receiver copies them.
    UINT m_nSendSmsMsg = 0;
    // wParam: the address.
    UINT m_nSendMailMsg = 0;
    UINT m_nPointerMsg = 0;

  protected:
    int OnCreate() override;
    void OnDestroy() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;
    const MessageMap* GetMessageMap() const override;

  private:
    static const PluginEventEntry<CContactEditCtrl> kEvents[];
    LRESULT OnSave(IPlugin*, int, int);
    LRESULT OnCancel(IPlugin*, int, int);
    LRESULT OnNameClick(IPlugin*, int, int);
    LRESULT OnNicknameClick(IPlugin*, int, int);
    LRESULT OnSimNumberClick(IPlugin*, int, int);
    LRESULT OnNameDetailClick(IPlugin*, int, int);
    LRESULT OnOrgClick(IPlugin*, int, int);
    LRESULT OnGroupClick(IPlugin*, int, int);
    LRESULT OnRingClick(IPlugin*, int, int);
    LRESULT OnFavoriteOn(IPlugin*, int, int);
    LRESULT OnFavoriteOff(IPlugin*, int, int);
    LRESULT OnSimMessage(IPlugin*, int, int);
    LRESULT OnRowsClick(IPlugin*, int, int);
    LRESULT OnImageClick(IPlugin*, int, int);
    LRESULT OnRowsScroll(IPlugin*, int, int);
    LRESULT OnAddMoreClick(IPlugin*, int, int);
    LRESULT OnDateDone(WPARAM, LPARAM);
    LRESULT OnChanged(WPARAM, LPARAM);
    LRESULT OnOrgChanged(WPARAM, LPARAM);
    LRESULT OnMouseMove(WPARAM, LPARAM);
    LRESULT OnLButtonDown(WPARAM, LPARAM);
    LRESULT OnMouseWheel(WPARAM, LPARAM);

    void Reset();
    // Every field row not shown yet becomes a displayed row.
    void ShowFieldRows();
    void RefreshAll();
    void RefreshRows();
    void CommitFieldEdit();
    void CommitRowEdit();
    void StartRowValueEditor(int key);
    void FillRowNode(IPlugin* node, const ContactFieldRow& row, bool editing);
    int RowCount(int kind) const;
    // Tells the editor of a change (message 1026).
    void NoteChange();
    void ShowFavourite();
    void ShowPhoto();
    void PostToOwner(UINT message);
    void PostToPage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    IPlugin* Node(const wchar_t* name) const;
    void SetNodeText(const wchar_t* name, const std::wstring& text, UINT emptyTextId = 0);
    RECT ScreenRectOf(const wchar_t* name) const;

    IPlugin* m_pRoot = nullptr;
    ContactEditFields m_data;
    ContactEditTransfer m_transfer{m_data};
    int m_nNextRowKey = 0;
    bool m_bEditStyle = false;
    CContactEditBox m_edit;
    IPlugin* m_pEditingNode = nullptr;
    ContactEditTarget m_nEditTarget = edit_name;
    bool m_bRowEdit = false;
    int m_nEditingRowKey = -1;
    std::vector<IPlugin*> m_rowNodes;
    std::map<int, IPlugin*> m_nodeOfRow;
    std::map<int, IPlugin*> m_headerOfKind;
    int m_nClonedRows = 0;
    CVexaDateTimeCtrl m_date;
    CImagePlayer m_photoView;
    CImagePlayer m_firstContactIcon;
    std::wstring m_strShownPicture;
    // TDeviceInfoSystem::IsDualSim of the session when the editor was made.
    bool m_bDualSim = false;
    CEditOrgPopupWnd m_orgPopup;
    // The texts the SMS and e-mail requests carry, kept until the next request of the kind;
    // their storage is reserved once, so that a text handed out stays where it is.
    static constexpr std::size_t kRequestTextCapacity = 512;
    void KeepRequestText(std::wstring& kept, const std::wstring& text);
    std::wstring m_strSmsName;
    std::wstring m_strSmsNumber;
    std::wstring m_strMailAddress;
};
