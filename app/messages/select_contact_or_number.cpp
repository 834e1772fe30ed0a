/*
 * Runs a modal dialog in which the user picks a class of contacts, narrows it by search text and
 * ticks rows, one row per phone number. A new class or search text rebuilds the list and drops all
 * ticks. A row, its tick box and its entry in selectedRecipients share one index, so they must be
 * added and cleared together. Until OK, selectedRecipients holds every row shown; OnOK cuts it
 * down to the ticked ones, which ChooseContacts returns. checkedCount follows the ticks and drives
 * the count text and the select-all box.
 */
#include "app/messages/select_contact_or_number.h"

#include <algorithm>

#include "app/ui/check_rows.h"
#include "app/ui/combo_popup_list.h"
#include "app/ui/message_box.h"
#include "app/ui/string_table.h"
#include "common/contact.h"
#include "common/contact_group.h"
#include "common/contact_items.h"
#include "common/contact_system.h"
#include "common/device_info_system.h"
#include "common/korlib.h"
#include "common/session.h"
#include "outside/jotter/jotter.h"

namespace skin = vexa::messages::choose_contacts_skin;

namespace {

// Strings of the chooser.
constexpr UINT kNothingChosenId = 172;
constexpr UINT kCountId = 173;
constexpr UINT kAllContactsId = 346;
constexpr UINT kPhoneContactsId = 347;
constexpr UINT kSimContactsId = 348;
constexpr UINT kFavouritesId = 349;
constexpr UINT kUngroupedId = 350;
constexpr UINT kSim1ContactsId = 744;
constexpr UINT kSim2ContactsId = 745;

// Class data beyond the store selections.
constexpr int kFavourites = 4;
constexpr int kUngrouped = 5;
// Group i has the data 100 + i, so the third group is 102. Values 0 to 3 go to the contact system
// as store selections, and 4 and 5 are the two special classes.
constexpr int kFirstGroup = 100;
constexpr int kAllStores = 3;

constexpr COLORREF kSearchTextColour = 255;
constexpr WORD kSearchHintBitmap = 159;

vexa::TSession* CurrentSession() {
    vexa::IConnectionManager* bridge = korGetBridge();
    return bridge ? bridge->GetSession() : nullptr;
}

std::wstring BoxName(int row) {
    return std::wstring(skin::kBox) + std::to_wstring(row);
}

std::wstring RowName(int row) {
    return std::wstring(skin::kRowTemplate) + std::to_wstring(row);
}

}  // namespace

// The position of an item is what the pop-up returns, its data is what selects the contacts. A
// dual-SIM phone with mask 2 and two groups gives the data 3, 0, 2, 4, 5, 100, 101. On a
// single-SIM phone any mask but 0 adds one SIM class with data 1.
std::vector<ContactClassItem> ContactClassItems(bool dualSim, int simMask,
                                                const std::vector<std::wstring>& groupNames) {
    std::vector<ContactClassItem> items{{LoadResString(kAllContactsId), kAllStores},
                                        {LoadResString(kPhoneContactsId), 0}};
    if (dualSim) {
        if (simMask == 3 || simMask == 1) {
            items.push_back({LoadResString(kSim1ContactsId), 1});
        }
        if (simMask == 3 || simMask == 2) {
            items.push_back({LoadResString(kSim2ContactsId), 2});
        }
    } else if (simMask != 0) {
        items.push_back({LoadResString(kSimContactsId), 1});
    }
    items.push_back({LoadResString(kFavouritesId), kFavourites});
    items.push_back({LoadResString(kUngroupedId), kUngrouped});
    for (std::size_t i = 0; i < groupNames.size(); ++i) {
        items.push_back({groupNames[i], kFirstGroup + static_cast<int>(i)});
    }
    return items;
}

// Data outside the known ranges, such as -1 or 50, finds no group and counts as 0.
int ClassContactCount(vexa::TContactSystem& contacts, int data) {
    if (data >= 0 && data <= kAllStores) {
        return contacts.GetContactCount(static_cast<unsigned>(data));
    }
    if (data == kFavourites) {
        return contacts.GetFavoriteCount();
    }
    if (data == kUngrouped) {
        return contacts.GetUngroupedCount();
    }
    vexa::Group* group = data >= kFirstGroup ? contacts.GetGroup(data - kFirstGroup) : nullptr;
    return group ? group->GetContactCount() : 0;
}

// The ranges must stay the same as in ClassContactCount, because callers take their index limit
// from there. The result can be null, and both list loops test for it.
vexa::Contact* ClassContact(vexa::TContactSystem& contacts, int data, int index) {
    if (data >= 0 && data <= kAllStores) {
        return contacts.GetContact(static_cast<unsigned>(data), index);
    }
    if (data == kFavourites) {
        return contacts.GetFavoriteContact(index);
    }
    if (data == kUngrouped) {
        return contacts.GetUngroupedContact(index);
    }
    vexa::Group* group = data >= kFirstGroup ? contacts.GetGroup(data - kFirstGroup) : nullptr;
    return group ? group->GetContact(index) : nullptr;
}

// The class node has two entries: a click opens the pop-up, and the choice made there comes back
// through this table as the selection change that refills the list.
const PluginEventEntry<CSelectContactOrNumber> CSelectContactOrNumber::kEvents[] = {
    {skin::kClose, PLUGIN_EVENT_CLICK, &CSelectContactOrNumber::EndCancelNode},
    {skin::kOk, PLUGIN_EVENT_CLICK, &CSelectContactOrNumber::OnOkButton},
    {skin::kCancel, PLUGIN_EVENT_CLICK, &CSelectContactOrNumber::EndCancelNode},
    {skin::kSelectAll, PLUGIN_EVENT_CHECK, &CSelectContactOrNumber::OnSelectAll},
    {skin::kList, PLUGIN_EVENT_ITEM_CLICK, &CSelectContactOrNumber::OnContactListClick},
    {skin::kClass, PLUGIN_EVENT_COMBO_SELCHANGE, &CSelectContactOrNumber::OnClassChanged},
    {skin::kClass, PLUGIN_EVENT_CLICK, &CSelectContactOrNumber::OnClassComboClick},
    {nullptr, 0, nullptr},
};

CSelectContactOrNumber::CSelectContactOrNumber() : CSkinDialog(kTemplateId, nullptr) {}

// The window goes while the members of this class, the search box among them, still exist; after
// this body they are destroyed too.
CSelectContactOrNumber::~CSelectContactOrNumber() {
    if (GetSafeHwnd()) {
        DestroyWindow();
    }
}

const MessageMap* CSelectContactOrNumber::GetMessageMap() const {
    static const MessageMap map{
        CSkinDialog::GetMessageMap(),
        {
            OnMessage(kBoxClicked, &CSelectContactOrNumber::OnBoxClicked),
            OnMessage(kSearchChanged, &CSelectContactOrNumber::OnSearchChanged),
        }};
    return &map;
}

LRESULT CSelectContactOrNumber::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CSelectContactOrNumber>(*this, kEvents, node, args);
}

// The pointer leads into selectedRecipients and is no longer valid once the list is rebuilt or
// OnOK replaces the vector.
const SelectedRecipient* CSelectContactOrNumber::GetSelectedAt(int index) const {
    if (index < 0 || index >= static_cast<int>(selectedRecipients.size())) {
        return nullptr;
    }
    return &selectedRecipients[index];
}

// Looked up on every call and not kept, so a session that has ended gives null instead of a stale
// pointer.
vexa::TContactSystem* CSelectContactOrNumber::Contacts() const {
    vexa::TSession* session = CurrentSession();
    return session ? session->GetContactSystem() : nullptr;
}

// ---------------------------------------------------------------------------------------
// Initialisation

BOOL CSelectContactOrNumber::OnInitDialog() {
    // The order matters. FillClasses sets the current class that RefreshContactList reads, and the
    // list and row template must be found before it, since AddRow adds nothing without them.
    CSkinDialog::OnInitDialog();
    root_ = BindLayout(skin::kLayout);
    if (!root_) {
        return TRUE;
    }
    selectAll_ = FindNode(skin::kSelectAll);
    if (IPlugin* ok = FindNode(skin::kOk)) {
        Plugin_SetVisible(ok, 1);
    }
    if (IPlugin* next = FindNode(skin::kNext)) {
        Plugin_SetVisible(next, 0);
    }
    if (searchBox.Create(RECT{}, this, kSearchId)) {
        if (IPlugin* host = FindNode(skin::kSearchHost)) {
            host->AttachWindow(searchBox.GetSafeHwnd());
        }
        searchBox.m_edit.m_crText = kSearchTextColour;
        // The box is emptied before it is told whom to notify; the first filling of the list comes
        // from RefreshContactList below.
        searchBox.Clear();
        searchBox.m_hNotifyWnd = GetSafeHwnd();
        searchBox.m_nNotifyMessage = kSearchChanged;
        searchBox.m_edit.SetHintBitmap(kSearchHintBitmap);
    }
    classCombo_ = FindNode(skin::kClass);
    FillClasses();
    tip_ = FindNode(skin::kTip);
    ShowCount();
    list_ = FindNode(skin::kList);
    rowTemplate_ = FindNode(skin::kRowTemplate);
    RefreshContactList();
    PlaceOver(root_, ReferenceRect(nullptr));
    AttachShadow();
    return TRUE;
}

// Without a session, device information or contact system there are no classes: the selection
// becomes -1, the combo text is empty and the list gets no rows.
void CSelectContactOrNumber::FillClasses() {
    classItems_.clear();
    currentClass_ = -1;
    vexa::TSession* session = CurrentSession();
    vexa::TDeviceInfoSystem* info = session ? session->GetDeviceInfoSystem() : nullptr;
    vexa::TContactSystem* contacts = session ? session->GetContactSystem() : nullptr;
    if (info && contacts) {
        std::vector<std::wstring> groups;
        for (int i = 0; i < contacts->GetGroupCount(); ++i) {
            vexa::Group* group = contacts->GetGroup(i);
            const wchar_t* name = group ? group->GetName() : nullptr;
            // A group without a name still takes a place. Skipping it would shift the later names,
            // and their data would then lead to the wrong group.
            groups.push_back(name ? name : L"");
        }
        classItems_ = ContactClassItems(info->IsDualSim(), info->GetSimMask(), groups);
    }
    if (classCombo_) {
        classCombo_->SetScrollOffset(static_cast<int>(classItems_.size()) * 21);
    }
    SelectClass(classItems_.empty() ? -1 : 0);
}

// Sets only the selection and the combo text; the caller must refill the list. An index out of
// range becomes -1, which the readers of currentClass_ test before indexing classItems_.
void CSelectContactOrNumber::SelectClass(int index) {
    currentClass_ = index >= 0 && index < static_cast<int>(classItems_.size()) ? index : -1;
    if (classCombo_) {
        classCombo_->SetText(currentClass_ >= 0 ? classItems_[currentClass_].text.c_str() : L"");
        Plugin_Redraw(classCombo_, 1);
    }
}

LRESULT CSelectContactOrNumber::OnClassComboClick(IPlugin* node, int, int) {
    if (!node || classItems_.empty()) {
        return 0;
    }
    RECT rect{};
    node->GetRect(&rect);
    POINT corner{rect.left, rect.bottom};
    // The node's rectangle is in client coordinates, the pop-up is placed on the screen. The
    // bottom left corner puts it just under the combo.
    ClientToScreen(&corner);
    CVexaComboPopupList list;
    for (const ContactClassItem& item : classItems_) {
        list.AddItem(item.text, item.data);
    }
    const int chosen = list.TrackPopup(corner.x, rect.Width(), corner.y, FALSE);
    // Choosing the same class again keeps the ticks and the search text. The window is tested
    // because it may have been destroyed while the pop-up was open.
    if (chosen < 0 || chosen == currentClass_ || !GetSafeHwnd()) {
        return 0;
    }
    SelectClass(chosen);
    // The chooser reports its new choice as a combo does.
    PluginEventArgs args{PLUGIN_EVENT_COMBO_SELCHANGE, chosen, 0};
    // Sent, not posted, because args lives on this stack frame. SelectClass has to run first: the
    // handler refills the list from currentClass_.
    SendMessage(WM_PLUGIN_EVENT, reinterpret_cast<WPARAM>(node), reinterpret_cast<LPARAM>(&args));
    return 0;
}

// ---------------------------------------------------------------------------------------
// The list

void CSelectContactOrNumber::ClearList() {
    if (list_) {
        // Done while the row nodes still exist, so that the list holds no reference to a node
        // deleted below.
        list_->ResetItemRefs();
        for (int row = 0; row < rowCount; ++row) {
            const std::wstring name = RowName(row);
            if (IPlugin* clone = list_->FindChild(name.c_str())) {
                Plugin_Delete(clone);
            }
        }
        list_->RelayoutItems();
    }
    // Reset only after the loop, which needs the old count to find the clones by name. With the
    // rows gone, the ticks and the recipients behind them must go too.
    rowCount = 0;
    checkedCount = 0;
    selectedRecipients.clear();
}

void CSelectContactOrNumber::AddRow(const std::wstring& name, const std::wstring& number) {
    if (!list_ || !rowTemplate_) {
        return;
    }
    // The clone is numbered with the count before it grows, so the first row is 0, matching
    // RowName, BoxName and the index in selectedRecipients.
    IPlugin* row = Plugin_Clone(rowTemplate_, list_, list_->GetLastChild(), rowCount);
    if (!row) {
        return;
    }
    ++rowCount;
    // The nodes are found by position: the row template must hold the box first, then the name,
    // then the number. OnContactListClick also relies on the box being first.
    IPlugin* box = row->GetFirstChild();
    IPlugin* nameNode = box ? box->GetNextSibling() : nullptr;
    IPlugin* numberNode = nameNode ? nameNode->GetNextSibling() : nullptr;
    if (nameNode) {
        nameNode->SetText(name.c_str());
    }
    if (numberNode) {
        numberNode->SetText(number.c_str());
    }
    Plugin_SetClonedVisible(row, 1);
    // Reached only when the clone was made, which keeps the size of the vector equal to rowCount.
    selectedRecipients.push_back(SelectedRecipient{name, number});
}

void CSelectContactOrNumber::RefreshContactList() {
    ClearList();
    vexa::TContactSystem* contacts = Contacts();
    classId = currentClass_ >= 0 ? classItems_[currentClass_].data : 0;
    // The count is kept in a member because Search walks the class up to the same limit.
    classContactCount = contacts && currentClass_ >= 0 ? ClassContactCount(*contacts, classId) : 0;
    for (int i = 0; contacts && i < classContactCount; ++i) {
        vexa::Contact* contact = ClassContact(*contacts, classId, i);
        if (!contact) {
            continue;
        }
        const std::wstring name = contact->GetFullName();
        // A contact with two numbers gets two rows that can be ticked separately; one without a
        // phone does not appear.
        for (int p = 0; p < contact->GetPhoneCount(); ++p) {
            const vexa::PhoneItem* phone = contact->GetPhone(p);
            const wchar_t* number = phone ? phone->GetNumber() : nullptr;
            AddRow(name, number ? number : L"");
        }
    }
    if (list_) {
        // The layout is computed once after all rows are in, not for each row.
        list_->RelayoutItems();
    }
    FinishList();
}

// Walks the whole class again, not just the rows shown, so shortening the text brings rows back.
// Ticks made before the search are lost with the old rows.
void CSelectContactOrNumber::Search(const std::wstring& text) {
    const int data = currentClass_ >= 0 ? classItems_[currentClass_].data : 0;
    ClearList();
    vexa::TContactSystem* contacts = Contacts();
    for (int i = 0; contacts && i < classContactCount; ++i) {
        vexa::Contact* contact = ClassContact(*contacts, data, i);
        if (!contact) {
            return;  // the class changed under the search: leave the list as it is
        }
        const std::wstring name = contact->GetFullName();
        for (int p = 0; p < contact->GetPhoneCount(); ++p) {
            const vexa::PhoneItem* phone = contact->GetPhone(p);
            const std::wstring number = phone && phone->GetNumber() ? phone->GetNumber() : L"";
            // Name and number are joined, so the text may lie in either or run across both: "Li13"
            // finds the name "Li" with the number "138...". The comparison is exact, including
            // upper and lower case.
            if ((name + number).find(text) != std::wstring::npos) {
                AddRow(name, number);
            }
        }
    }
    if (list_) {
        list_->RelayoutItems();
    }
    FinishList();
}

// Both ways of filling the list end here, with checkedCount at 0. Select-all is therefore cleared
// when there are rows, and ticked for an empty list, where 0 equals 0.
void CSelectContactOrNumber::FinishList() {
    if (list_) {
        Plugin_Redraw(list_, 1);
    }
    ShowCount();
    if (selectAll_) {
        selectAll_->SetCheck(checkedCount == rowCount ? 1 : 0);
        Plugin_Redraw(selectAll_, 1);
    }
}

void CSelectContactOrNumber::ShowCount() {
    if (tip_) {
        tip_->SetText(FillFormat(LoadResString(kCountId), {std::to_wstring(checkedCount)}).c_str());
        Plugin_Redraw(tip_, 1);
    }
}

// Reads the boxes themselves and not checkedCount, which lets OnBoxClicked compare the two.
int CSelectContactOrNumber::CountTicks() const {
    const std::vector<int> ticks = vexa::app::ReadTicks(root_, skin::kBox, rowCount);
    return static_cast<int>(std::count(ticks.begin(), ticks.end(), 1));
}

// ---------------------------------------------------------------------------------------
// Ticking

LRESULT CSelectContactOrNumber::OnContactListClick(IPlugin*, int, int) {
    // A click on a row outside its box makes that row the only ticked one. A click on the box
    // changes that box alone, so several rows can be ticked.
    IPlugin* item = list_ ? list_->GetCurrentItem() : nullptr;
    IPlugin* box = item ? item->GetFirstChild() : nullptr;
    if (!box) {
        return 0;
    }
    if (box == GetFocusPlugin(GetSafeHwnd())) {
        // A click on the box itself: the box toggles first, the count follows.
        PostMessage(kBoxClicked, reinterpret_cast<WPARAM>(box), box->GetCheck());
        return 0;
    }
    const int row = ItemIndexFromName(box->GetName(), skin::kBox, rowCount);
    if (row < 0) {
        return 0;
    }
    vexa::app::TickOnlyRow(root_, skin::kBox, rowCount, row);
    Plugin_Redraw(list_, 1);
    checkedCount = 1;
    ShowCount();
    if (selectAll_) {
        // One ticked row is all of them only when the list has a single row.
        selectAll_->SetCheck(rowCount == 1 ? 1 : 0);
        Plugin_Redraw(selectAll_, 1);
    }
    return 0;
}

LRESULT CSelectContactOrNumber::OnBoxClicked(WPARAM, LPARAM) {
    // The boxes themselves tell the count: whichever way the skin orders the toggle and the
    // click report, the count ends up right.
    const int ticked = CountTicks();
    // A click changes one box, so an equal count means there is nothing new to show.
    if (ticked == checkedCount) {
        return 0;
    }
    checkedCount = ticked;
    ShowCount();
    if (selectAll_) {
        selectAll_->SetCheck(checkedCount == rowCount ? 1 : 0);
        Plugin_Redraw(selectAll_, 1);
    }
    return 0;
}

// Acts on the rows now in the list, so after a search only the rows found are ticked. The
// select-all box is not set here, since the event comes from it.
LRESULT CSelectContactOrNumber::OnSelectAll(IPlugin*, int checked, int) {
    for (int row = 0; row < rowCount; ++row) {
        const std::wstring name = BoxName(row);
        if (IPlugin* box = root_ ? root_->FindChild(name.c_str()) : nullptr) {
            box->SetCheck(checked ? 1 : 0);
        }
    }
    if (list_) {
        Plugin_Redraw(list_, 1);
    }
    checkedCount = checked ? rowCount : 0;
    ShowCount();
    return 0;
}

LRESULT CSelectContactOrNumber::OnClassChanged(IPlugin*, int, int) {
    // The new class is shown in full, so a search text left in the box would not match the list.
    searchBox.SetText(std::wstring());
    RefreshContactList();
    return 0;
}

LRESULT CSelectContactOrNumber::OnSearchChanged(WPARAM wParam, LPARAM) {
    const auto* text = reinterpret_cast<const std::wstring*>(wParam);
    // The text is copied before the list is touched, so the work below does not depend on the
    // sender's string. Without one in the message it is read from the box.
    const std::wstring search = text ? *text : searchBox.GetText();
    if (search.empty()) {
        // An empty text takes the full path, which also counts the class again; Search reuses the
        // count from the last refresh.
        RefreshContactList();
    } else {
        Search(search);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------
// OK

LRESULT CSelectContactOrNumber::OnOkButton(IPlugin*, int, int) {
    OnOK();
    return 0;
}

void CSelectContactOrNumber::OnOK() {
    // With nothing ticked the dialog stays open after the message, so IDOK from here means at
    // least one tick was counted.
    if (checkedCount <= 0) {
        ShowMessageBoxById(0, kNothingChosenId, MB_OK, this);
        return;
    }
    const std::vector<int> ticks = vexa::app::ReadTicks(root_, skin::kBox, rowCount);
    std::vector<SelectedRecipient> kept;
    for (int row = 0; row < rowCount && row < static_cast<int>(selectedRecipients.size()); ++row) {
        // With the ticks 1, 0, 0, 1 the entries 0 and 3 remain, in list order. From here on
        // positions in selectedRecipients no longer match the rows, which is why the dialog ends
        // at once.
        if (ticks[row] == 1) {
            kept.push_back(selectedRecipients[row]);
        }
    }
    selectedRecipients = std::move(kept);
    EndDialog(IDOK);
}

// The caller can tell a cancelled dialog, nullopt, from a choice. The returned vector belongs to
// the caller and outlives the dialog, which is destroyed on return.
std::optional<std::vector<SelectedRecipient>> ChooseContacts() {
    CSelectContactOrNumber dialog;
    if (dialog.DoModal() != IDOK) {
        return std::nullopt;
    }
    return dialog.SelectedRecipients();
}
