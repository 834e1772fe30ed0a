// The contacts page's commands: the toolbar's buttons and drop-down menus, the list's context
// menu and favourite star, the tree's group buttons and the editor's requests. Each decides
// what it means for the node shown, asks where needed, takes the device-operation guard and
// hands the work to its helper.
#include <cwctype>

#include "app/contacts/contact_page.h"
#include "app/contacts/edit_group_dlg.h"
#include "app/contacts/outlook/sync_contact.h"
#include "app/contacts/transfer/export_contact_helper.h"
#include "app/contacts/transfer/import_contact_helper.h"
#include "app/messages/sms_edit_dlg.h"
#include "app/ui/animate_dialog.h"
#include "app/ui/combo_popup_list.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/message_box.h"
#include "app/ui/recipient_entry.h"
#include "app/ui/single_selection_dlg.h"
#include "app/ui/string_table.h"
#include "app/ui/two_column_selection_dlg.h"
#include "app/ui/worker_task.h"
#include "common/connection_manager.h"
#include "common/contact.h"
#include "common/contact_group.h"
#include "common/contact_items.h"
#include "common/contact_system.h"
#include "common/device_info_system.h"
#include "common/korlib.h"
#include "common/session.h"
#include "outside/tallyo/tallyo.h"
#include "platform/ui/shell_open.h"

namespace node = contact_node;

namespace {

constexpr wchar_t kSourceName[] = L"ContactPageCommands";
// A fixed limit for either SIM store; CheckSimRoom refuses a new contact once the store holds this
// many, so 249 in use still passes and 250 does not.
constexpr int kSimCapacity = 250;
// A refill after an import goes behind the wait dialog from this many contacts on.
constexpr int kImportRefillWaitLimit = 400;

// Texts.
constexpr UINT kPhoneContactText = 975;
constexpr UINT kSim1Text = 744;
constexpr UINT kSim2Text = 745;
constexpr UINT kSimText = 348;
constexpr UINT kImportCsvText = 973;
constexpr UINT kImportVcfText = 974;
constexpr UINT kExportCsvText = 262;
constexpr UINT kExportVcfText = 263;
constexpr UINT kSendCardText = 972;
constexpr UINT kSendSmsText = 294;
constexpr UINT kSendMailText = 295;
constexpr UINT kChangeGroupsText = 296;
constexpr UINT kMoveText = 424;
constexpr UINT kCopyText = 425;
constexpr UINT kSyncText = 887;
constexpr UINT kSimFullText = 624;
constexpr UINT kHintTitle = 330;
constexpr UINT kEmptyGroupNameText = 565;
constexpr UINT kGroupExistsText = 329;
constexpr UINT kAddGroupTitle = 438;
constexpr UINT kEditGroupTitle = 439;
constexpr UINT kDeleteGroupTitle = 308;
constexpr UINT kDeleteGroupText = 307;
constexpr UINT kChooseNumbersTitle = 311;
constexpr UINT kNoNumberText = 862;
constexpr UINT kLoadingDetailsText = 417;
constexpr UINT kChooseAddressTitle = 416;
constexpr UINT kNoAddressText = 415;
constexpr UINT kInsertSimText = 753;
constexpr UINT kMergeTitle = 310;
constexpr UINT kMergeQuestion = 309;
constexpr UINT kMoveTitle = 749;
constexpr UINT kCopyTitle = 748;
constexpr UINT kToPhoneText = 750;
constexpr UINT kToSim1Text = 751;
constexpr UINT kToSim2Text = 752;
constexpr UINT kToSimText = 754;

// Usage events.
constexpr int kAddGroupEvent = 160;
constexpr int kDeleteGroupEvent = 161;
constexpr int kEditGroupEvent = 162;
constexpr int kNewSimEvent = 164;
constexpr int kNewSimOfTwoEvent = 165;
constexpr int kImportCsvEvent = 166;
constexpr int kImportVcfEvent = 167;
constexpr int kAddFavoriteEvent = 170;
constexpr int kRemoveFavoriteEvent = 171;
constexpr int kExportCsvEvent = 173;
constexpr int kExportVcfEvent = 174;
constexpr int kDeleteEvent = 175;
// Counted for taking contacts out of the favourites as well as out of a group, whereas
// kDeleteEvent counts real deletions.
constexpr int kTakeOutEvent = 176;
constexpr int kSendCardEvent = 177;
constexpr int kEditorSmsEvent = 178;
constexpr int kEditorMailEvent = 179;
constexpr int kSendSmsEvent = 180;
constexpr int kSendMailEvent = 181;
constexpr int kCopyEvent = 182;
constexpr int kMoveEvent = 183;
constexpr int kSyncEvent = 186;
constexpr int kMergeEvent = 168;

// The tree's group commands (wParam of 1026).
constexpr WPARAM kGroupAdd = 1;
constexpr WPARAM kGroupEdit = 2;
constexpr WPARAM kGroupDelete = 3;

// Looks the session up anew on each call instead of keeping it, so code that runs after a dialog
// sees the present state. Null without a bridge or a session, which callers must test.
vexa::TSession* CurrentSession() {
    vexa::IConnectionManager* bridge = korGetBridge();
    return bridge ? bridge->GetSession() : nullptr;
}

vexa::TDeviceInfoSystem* DeviceInfo() {
    vexa::TSession* session = CurrentSession();
    return session ? session->GetDeviceInfoSystem() : nullptr;
}

// Asked again after long work or dialogs, because the session may have ended while they ran.
bool SessionConnected() {
    vexa::TSession* session = CurrentSession();
    return session && session->IsConnected();
}

// Turns a null text into an empty one, since a std::wstring must not be built from a null pointer.
std::wstring TextOf(const wchar_t* text) {
    return text ? text : L"";
}

void TrimRight(std::wstring& text) {
    while (!text.empty() && std::iswspace(static_cast<wint_t>(text.back()))) {
        text.pop_back();
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Texts

std::wstring CContactPage::CardText(const std::vector<vexa::Contact*>& contacts) {
    std::wstring text;
    for (vexa::Contact* contact : contacts) {
        if (contact->GetPhoneCount() == 0) {
            continue;
        }
        text += contact->GetFullName();
        // Trims the end of the whole text built so far, which is the end of the name just added,
        // so that no blank stands before "<".
        TrimRight(text);
        text += L"<";
        for (int i = 0; i < contact->GetPhoneCount(); ++i) {
            vexa::PhoneItem* phone = contact->GetPhone(i);
            text += TextOf(phone ? phone->GetNumber() : nullptr) + L",";
        }
        // Drops the comma after the last number. There is one to drop because contacts with no
        // numbers were skipped above.
        text.pop_back();
        text += L">;  ";
    }
    return text;
}

// ---------------------------------------------------------------------------------------
// Menus

std::vector<CContactPage::MenuItem> CContactPage::NewContactMenu() const {
    std::vector<MenuItem> items{{LoadResString(kPhoneContactText), kNewPhoneContact}};
    vexa::TDeviceInfoSystem* info = DeviceInfo();
    const int mask = info ? info->GetSimMask() : 0;
    if (!info || mask == 0) {
        return items;
    }
    if (!info->IsDualSim()) {
        items.push_back({LoadResString(kSimText), kNewSimContact});
    } else {
        if (mask & 1) {
            items.push_back({LoadResString(kSim1Text), kNewSim1Contact});
        }
        if (mask & 2) {
            items.push_back({LoadResString(kSim2Text), kNewSim2Contact});
        }
    }
    return items;
}

// The commands that work on checked contacts appear only while a row is checked, and move and copy
// also need a ready SIM. The Outlook item is added in every case, so this menu is never empty.
std::vector<CContactPage::MenuItem> CContactPage::MoreMenu() const {
    std::vector<MenuItem> items;
    if (!m_wndList.CheckedRows().empty()) {
        items = {{LoadResString(kSendCardText), kSendCard},
                 {LoadResString(kSendSmsText), kSendSms},
                 {LoadResString(kSendMailText), kSendMail},
                 {LoadResString(kChangeGroupsText), kChangeGroups}};
        vexa::TDeviceInfoSystem* info = DeviceInfo();
        if (info && info->IsSimReady()) {
            items.push_back({LoadResString(kMoveText), kMoveContacts});
            items.push_back({LoadResString(kCopyText), kCopyContacts});
        }
    }
    items.push_back({LoadResString(kSyncText), kSyncOutlook});
    return items;
}

// Shows the items under the button and posts the message of the one chosen. Items are added with
// their index as value, so the popup's result leads straight back into the vector.
void CContactPage::RunMenu(IPlugin* button, const std::vector<MenuItem>& items) {
    if (!button || items.empty()) {
        return;
    }
    RECT rect{};
    button->GetRect(&rect);
    POINT corner{rect.left, rect.bottom};
    // The button's rectangle is in the page's client coordinates, while the popup is placed on the
    // screen.
    ClientToScreen(&corner);
    CVexaComboPopupList menu;
    for (std::size_t i = 0; i < items.size(); ++i) {
        menu.AddItem(items[i].text, static_cast<int>(i));
    }
    menu.m_nMaxRows = static_cast<int>(items.size());
    // As wide as the button, wider where an item needs it.
    menu.m_bFitWidth = TRUE;
    menu.m_nMinWidth = rect.Width();
    const int chosen = menu.TrackPopup(corner.x, rect.Width(), corner.y, FALSE);
    // A result outside the items, such as a negative one, counts as no choice and posts nothing.
    if (chosen >= 0 && chosen < static_cast<int>(items.size())) {
        // Posted rather than run here, so the command starts from the message loop after this
        // popup and the click handler are finished; commands open dialogs of their own.
        PostMessage(items[static_cast<std::size_t>(chosen)].message);
    }
}

LRESULT CContactPage::OnNewContactClicked(IPlugin* button, int, int) {
    if (!CurrentSession()) {
        return 0;
    }
    vexa::TDeviceInfoSystem* info = DeviceInfo();
    if (!info || info->GetSimMask() == 0) {
        // Without a SIM there is nothing to choose, so the editor starts at once for the phone.
        // This path bypasses NewContactCommand and therefore has to ask about unsaved edits
        // itself.
        if (ConfirmSaveOfEdits()) {
            StartNewContactIn(0);
        }
        return 0;
    }
    RunMenu(button, NewContactMenu());
    return 0;
}

LRESULT CContactPage::OnImportClicked(IPlugin* button, int, int) {
    RunMenu(button, {{LoadResString(kImportCsvText), kImportCsv},
                     {LoadResString(kImportVcfText), kImportVcf}});
    return 0;
}

LRESULT CContactPage::OnExportClicked(IPlugin* button, int, int) {
    RunMenu(button, {{LoadResString(kExportCsvText), kExportCsv},
                     {LoadResString(kExportVcfText), kExportVcf}});
    return 0;
}

LRESULT CContactPage::OnDeleteClicked(IPlugin*, int, int) {
    // Takes the same posted route as the menu commands, so the work is done in DeleteCommand and
    // not inside the click event.
    PostMessage(kDeleteCommand);
    return 0;
}

LRESULT CContactPage::OnMoreClicked(IPlugin* button, int, int) {
    RunMenu(button, MoreMenu());
    return 0;
}

LRESULT CContactPage::OnMergeClicked(IPlugin*, int, int) {
    // Recorded before any question is asked, so the event counts clicks and not completed merges.
    tlyo_record(kMergeEvent);
    // Asked before the operation guard is taken; a refusal here ends the command without claiming
    // the device.
    if (!ConfirmSaveOfEdits()) {
        return 0;
    }
    // The guard is held to the end of the scope, so it also covers the question below. When it
    // tests false the command ends without doing anything, a pattern the other guarded commands
    // share.
    DeviceOperationScope operation(kSourceName, __LINE__);
    if (!operation) {
        return 0;
    }
    if (ShowMessageBox(LoadResString(kMergeTitle).c_str(), LoadResString(kMergeQuestion).c_str(),
                       MB_OKCANCEL, this) == IDOK) {
        StopSearch();
        m_dataHelper.MergeSameNameContacts();
    }
    return 0;
}

// ---------------------------------------------------------------------------------------
// The posted commands

void CContactPage::RunCommand(UINT message) {
    switch (message) {
        case kNewPhoneContact:
        case kNewSimContact:
        case kNewSim1Contact:
        case kNewSim2Contact:
            NewContactCommand(message);
            return;
        case kImportCsv:
        case kImportVcf:
            ImportCommand(message == kImportVcf);
            return;
        case kExportCsv:
        case kExportVcf:
            ExportCommand(message == kExportVcf);
            return;
        case kDeleteCommand:
            DeleteCommand();
            return;
        case kChangeGroups:
            ChangeGroupsCommand();
            return;
        case kSendSms:
            SendSmsCommand();
            return;
        case kSendCard:
            SendCardCommand();
            return;
        case kSendMail:
            SendMailCommand();
            return;
        case kMoveContacts:
        case kCopyContacts:
            MoveOrCopyCommand(message == kMoveContacts);
            return;
        case kSyncOutlook:
            SyncOutlookCommand();
            return;
        default:
            return;
    }
}

// Resolves the checked rows to contacts in row order. Rows with no contact behind them are
// skipped, so the result may be shorter than the checked rows. The pointers are borrowed, and the
// caller must not delete them.
std::vector<vexa::Contact*> CContactPage::CheckedContacts() {
    std::vector<vexa::Contact*> contacts;
    for (PbRow row : m_wndList.CheckedRows()) {
        if (vexa::Contact* contact = m_wndList.ContactOfRow(row)) {
            contacts.push_back(contact);
        }
    }
    return contacts;
}

// New contact

bool CContactPage::CheckSimRoom(int store) {
    // Without a contact system the count is taken as 0 and the store passes as having room.
    const int inUse = m_pContacts ? m_pContacts->GetContactCount(static_cast<unsigned>(store)) : 0;
    if (inUse < kSimCapacity) {
        return true;
    }
    std::wstring text = LoadResString(kSimFullText);
    // Fills the two "%d" marks in turn: the first search finds the mark for the count in use, and
    // once that is replaced by digits the next search finds the one for the capacity. A text with
    // fewer marks simply shows fewer numbers.
    for (int value : {inUse, kSimCapacity}) {
        if (const auto at = text.find(L"%d"); at != std::wstring::npos) {
            text.replace(at, 2, std::to_wstring(value));
        }
    }
    ShowMessageBox(L"", text.c_str(), MB_OK, this);
    return false;
}

// Store 0 is the phone, 1 the single or first SIM, 2 the second SIM. The list selection is cleared
// first, as the editor will no longer show a listed contact.
void CContactPage::StartNewContactIn(int store) {
    m_wndList.EmptySelection();
    m_wndEditor.StartNewContact(static_cast<unsigned char>(store));
}

void CContactPage::NewContactCommand(UINT message) {
    // Must come before the selection and the editor are touched, because the new contact replaces
    // whatever the editor holds.
    if (!ConfirmSaveOfEdits()) {
        return;
    }
    if (message == kNewPhoneContact) {
        StartNewContactIn(0);
        return;
    }
    tlyo_record(message == kNewSimContact ? kNewSimEvent : kNewSimOfTwoEvent);
    // Cleared before the room check, so the selection is gone even when the SIM turns out to be
    // full and no new contact is started.
    m_wndList.EmptySelection();
    // The single-SIM item and the SIM 1 item both mean store 1; only the SIM 2 item gives 2.
    const int store = message == kNewSim2Contact ? 2 : 1;
    if (CheckSimRoom(store)) {
        m_wndEditor.StartNewContact(static_cast<unsigned char>(store));
    }
}

// Import and export

void CContactPage::ImportCommand(bool vcard) {
    tlyo_record(vcard ? kImportVcfEvent : kImportCsvEvent);
    DeviceOperationScope operation(kSourceName, __LINE__);
    if (!operation) {
        return;
    }
    // The helper reports through these two flags what it created, and each decides on its own
    // which parts of the page are refreshed.
    bool groupsCreated = false;
    bool contactsCreated = false;
    CImportContactHelper helper(this);
    if (vcard) {
        helper.ImportVcf(groupsCreated, contactsCreated);
    } else {
        helper.ImportCsv(groupsCreated, contactsCreated);
    }
    UpdateWindow();
    // An import can take long enough for the phone to be unplugged; without a connected session
    // the tree and list are left alone.
    if (!SessionConnected() || (!groupsCreated && !contactsCreated)) {
        return;
    }
    if (groupsCreated) {
        // New group nodes are added before the counts are refreshed below, so that they get their
        // counts too. An import that made only groups stops after this step.
        m_treeSource.AddMissingGroupNodes();
    }
    if (!contactsCreated) {
        return;
    }
    m_treeSource.RefreshAllCounts();
    // Sorted before the refill, so that the imported contacts show up in their places and not at
    // the end.
    m_pContacts->SortContacts(vexa::contact_list_every, nullptr);
    if (IPlugin* selected = m_wndTree.SelectedElement()) {
        const ContactNodeId id = m_wndTree.IdOf(selected);
        StopSearch();
        // The selected node is filled again without a current row. With 399 contacts this runs
        // directly, with 400 behind the wait dialog. Any running search is stopped first because
        // the fill replaces the list's content.
        FillList(id, nullptr, m_dataHelper.GetNodeContactCount(id) >= kImportRefillWaitLimit);
    }
}

void CContactPage::ExportCommand(bool vcard) {
    tlyo_record(vcard ? kExportVcfEvent : kExportCsvEvent);
    DeviceOperationScope operation(kSourceName, __LINE__);
    if (!operation) {
        return;
    }
    CExportContactHelper helper(this);
    // Hands over the contacts checked at this moment; the helper gets the pointers, not copies of
    // the contacts.
    helper.m_selected = CheckedContacts();
    if (vcard) {
        helper.ExportVcf();
    } else {
        helper.ExportCsv();
    }
}

// Delete, groups, favourites

void CContactPage::DeleteCommand() {
    DeviceOperationScope operation(kSourceName, __LINE__);
    if (!operation) {
        return;
    }
    IPlugin* selected = m_wndTree.SelectedElement();
    int leftChecked = 0;
    // With no node selected the checked contacts are deleted, but no usage event is recorded and
    // the toolbar buttons are not updated.
    if (!selected) {
        m_dataHelper.DeleteSelectedContacts();
        m_wndCallRecord.RegroupRecords();
        return;
    }
    const ContactNodeId id = m_wndTree.IdOf(selected);
    switch (id) {
        case node::kContactsRoot:
            return;
        case node::kAllContacts:
        case node::kPhoneMemory:
        case node::kSim1:
        case node::kSim2:
        case node::kUngrouped:
            tlyo_record(kDeleteEvent);
            leftChecked = m_dataHelper.DeleteSelectedContacts();
            m_wndCallRecord.RegroupRecords();
            break;
        case node::kFavorites:
            tlyo_record(kTakeOutEvent);
            m_dataHelper.RemoveSelectedFromFavorites();
            break;
        // The remaining node ids are treated as group ids, so the node id is passed on as the
        // group to take the contacts out of.
        default:
            tlyo_record(kTakeOutEvent);
            m_dataHelper.RemoveSelectedFromGroup(id);
            break;
    }
    if (!SessionConnected()) {
        return;
    }
    for (IPlugin* button : {m_pExport, m_pDelete}) {
        if (button) {
            // Export and delete stay enabled only while a deletion leaves something checked.
            // Taking contacts out of favourites or a group leaves leftChecked at 0, so both
            // buttons are disabled then.
            button->SetDisabled(leftChecked > 0 ? 0 : 1);
            Plugin_Redraw(button, 1);
        }
    }
    m_dataHelper.ResetSelectAllIfNodeEmpty();
}

void CContactPage::ChangeGroupsCommand() {
    DeviceOperationScope operation(kSourceName, __LINE__);
    if (operation) {
        m_dataHelper.ChangeGroupsOfSelected();
    }
}

// A zero wParam stands for the contact in the editor. The message is sent, not posted, so the
// sender reads the result: 1 when the contact was added, 0 when not.
LRESULT CContactPage::OnAddFavoriteMessage(WPARAM wParam, LPARAM) {
    tlyo_record(kAddFavoriteEvent);
    auto* contact = wParam ? reinterpret_cast<vexa::Contact*>(wParam) : m_wndEditor.m_pContact;
    return m_dataHelper.AddToFavorites(contact) ? 1 : 0;
}

LRESULT CContactPage::OnRemoveFavoriteMessage(WPARAM wParam, LPARAM) {
    tlyo_record(kRemoveFavoriteEvent);
    auto* contact = wParam ? reinterpret_cast<vexa::Contact*>(wParam) : m_wndEditor.m_pContact;
    if (!m_dataHelper.RemoveFromFavorites(contact)) {
        return 0;
    }
    // Success is reported as 0 while the favourites node is shown and as 1 under other nodes. The
    // sender therefore cannot tell a failure from a removal in the favourites list.
    return m_wndTree.IdOf(m_wndTree.SelectedElement()) == node::kFavorites ? 0 : 1;
}

// The guard is taken once here and stays held while the dialogs of the group methods are open.
// lParam carries the node id for edit and delete; adding ignores it. Other wParam values do
// nothing.
LRESULT CContactPage::OnGroupCommandMessage(WPARAM wParam, LPARAM lParam) {
    DeviceOperationScope operation(kSourceName, __LINE__);
    if (!operation || !m_pContacts) {
        return 0;
    }
    const auto id = static_cast<ContactNodeId>(lParam);
    if (wParam == kGroupAdd) {
        AddGroup();
    } else if (wParam == kGroupEdit) {
        EditGroup(id);
    } else if (wParam == kGroupDelete) {
        DeleteGroupAsked(id);
    }
    return 0;
}

bool CContactPage::RefuseGroupName(const std::wstring& name, const std::wstring* oldName) {
    UINT refusal = 0;
    if (name.empty()) {
        refusal = kEmptyGroupNameText;
    } else if (!oldName || name != *oldName) {
        for (int i = 0; i < m_pContacts->GetGroupCount() && refusal == 0; ++i) {
            vexa::Group* group = m_pContacts->GetGroup(i);
            if (group && name == TextOf(group->GetName())) {
                refusal = kGroupExistsText;
            }
        }
    }
    if (refusal == 0) {
        return false;
    }
    ShowMessageBox(LoadResString(kHintTitle).c_str(), LoadResString(refusal).c_str(), MB_OK, this);
    return true;
}

void CContactPage::AddGroup() {
    tlyo_record(kAddGroupEvent);
    CEditGroupDlg dialog(this);
    dialog.m_strTitle = LoadResString(kAddGroupTitle);
    // The name is checked only after OK. A refused name ends the command with the dialog already
    // closed, so the user has to start again.
    if (dialog.DoModal() != IDOK || RefuseGroupName(dialog.m_strName, nullptr)) {
        return;
    }
    vexa::Group* group = m_pContacts->NewGroup();
    if (!group) {
        return;
    }
    if (!m_dataHelper.CreateGroup(group, dialog.m_strName, dialog.m_pNewIcon,
                                  dialog.m_nNewIconSize)) {
        // The new group belongs to this method until CreateGroup succeeds, so a failure must free
        // it here. After success it must not be deleted, because the tree node is made from it.
        delete group;
        return;
    }
    m_treeSource.AddGroupNode(group);
}

void CContactPage::EditGroup(ContactNodeId id) {
    tlyo_record(kEditGroupEvent);
    // A group's node id is the group's own id, which is why it can be looked up directly.
    vexa::Group* group = m_pContacts->FindGroupById(static_cast<std::uint32_t>(id));
    if (!group) {
        return;
    }
    // A copy, so the old name stays usable for the dialog and the later comparison whatever
    // happens to the group's own text.
    const std::wstring oldName = TextOf(group->GetName());
    CEditGroupDlg dialog(this);
    dialog.m_strTitle = LoadResString(kEditGroupTitle);
    dialog.m_strInitialName = oldName;
    dialog.m_pOldIcon = group->GetIcon();
    dialog.m_nOldIconSize = group->GetIconSize();
    if (dialog.DoModal() != IDOK || RefuseGroupName(dialog.m_strName, &oldName)) {
        return;
    }
    // The tree node is refreshed only after the update succeeded; otherwise it keeps showing the
    // old name and icon.
    if (m_dataHelper.UpdateGroup(id, dialog.m_strName, dialog.m_pNewIcon, dialog.m_nNewIconSize)) {
        m_treeSource.UpdateGroupNode(id);
    }
}

void CContactPage::DeleteGroupAsked(ContactNodeId id) {
    tlyo_record(kDeleteGroupEvent);
    if (ShowMessageBox(LoadResString(kDeleteGroupTitle).c_str(),
                       LoadResString(kDeleteGroupText).c_str(), MB_OKCANCEL, this) == IDOK) {
        m_dataHelper.DeleteGroup(id);
    }
}

// Messages and mail

void CContactPage::RunSmsDialog(const std::wstring& recipients, const std::wstring& message) {
    CSmsEditDlg dialog(nullptr, CSmsEditDlg::kModeNew);
    dialog.recipientsText = recipients;
    dialog.messageText = message;
    dialog.DoModal();
}

// Contacts with one number are added directly. The first one with two or more opens a chooser for
// the numbers of all checked contacts, and its result replaces what was gathered. With Ann (1
// number), Bob (2) and Cy (1), Bob's turn opens a chooser of four rows in which Ann's and Cy's are
// already checked.
void CContactPage::SendSmsCommand() {
    tlyo_record(kSendSmsEvent);
    DeviceOperationScope operation(kSourceName, __LINE__);
    if (!operation) {
        return;
    }
    const std::vector<vexa::Contact*> contacts = CheckedContacts();
    std::wstring recipients;
    bool chosen = false;
    for (vexa::Contact* contact : contacts) {
        const int count = contact->GetPhoneCount();
        if (count == 1) {
            const std::wstring number = TextOf(contact->GetPhone(0)->GetNumber());
            if (!number.empty()) {
                recipients += RecipientListEntry(contact->GetFullName(), number);
            }
        } else if (count >= 2) {
            CTwoColumnMultiSelectionDlg dialog(this);
            dialog.m_strTitle = LoadResString(kChooseNumbersTitle);
            for (vexa::Contact* each : contacts) {
                const int numbers = each->GetPhoneCount();
                for (int i = 0; i < numbers; ++i) {
                    dialog.AddItem({each->GetFullName(), TextOf(each->GetPhone(i)->GetNumber()), 0,
                                    numbers == 1 ? 1 : 0});
                }
            }
            if (dialog.DoModal() != IDOK) {
                return;
            }
            // Contacts passed before the chooser opened are listed in it again, so keeping their
            // entries would name them twice.
            recipients.clear();
            for (const auto& row : dialog.m_items) {
                if (row.checked) {
                    recipients += RecipientListEntry(row.text1, row.text2);
                }
            }
            chosen = true;
            break;
        }
    }
    // After an OK in the chooser the message dialog opens even with no row checked; the no-number
    // text is only for contacts that offered nothing to choose from.
    if (!chosen && recipients.empty()) {
        ShowMessageBox(L"", LoadResString(kNoNumberText).c_str(), MB_OK, this);
        return;
    }
    RunSmsDialog(recipients, L"");
}

void CContactPage::SendCardCommand() {
    tlyo_record(kSendCardEvent);
    DeviceOperationScope operation(kSourceName, __LINE__);
    if (operation) {
        // The recipients are left empty for the user to fill in; the checked contacts go into the
        // message text.
        RunSmsDialog(L"", CardText(CheckedContacts()));
    }
}

void CContactPage::OpenAddress(const std::wstring& address) {
    // A set m_openAddress replaces the desktop call completely.
    if (m_openAddress) {
        m_openAddress(address);
    } else {
        ShellOpenAddress(address);
    }
}

void CContactPage::SendMailCommand() {
    tlyo_record(kSendMailEvent);
    const std::vector<vexa::Contact*> contacts = CheckedContacts();
    CAnimateDialog dialog(this);
    dialog.SetTipText(LoadResString(kLoadingDetailsText));
    {
        // Details are loaded on a worker while the wait dialog runs its loop here. The lambda
        // captures contacts and dialog by reference, so both are declared outside this block and
        // outlive the worker.
        WorkerTask worker([this, &contacts, &dialog] {
            {
                // The guard is taken on the worker and lives in an inner block, so it is released
                // before the dialog is closed. If it cannot be taken, nothing is loaded and the
                // command goes on with the details already present.
                DeviceOperationScope operation(kSourceName, __LINE__);
                if (operation && m_pContacts) {
                    for (vexa::Contact* contact : contacts) {
                        if (!contact->IsLoadDetail()) {
                            m_pContacts->LoadDetail(contact);
                        }
                    }
                }
            }
            dialog.Close(1);
        });
        worker.Start();
        dialog.DoModal();
    }
    struct Address {
        std::wstring name;
        std::wstring address;
    };
    std::vector<Address> addresses;
    for (vexa::Contact* contact : contacts) {
        for (int i = 0; i < contact->GetEmailCount(); ++i) {
            const std::wstring address = TextOf(contact->GetEmail(i)->GetEmail());
            if (!address.empty()) {
                addresses.push_back({contact->GetFullName(), address});
            }
        }
    }
    std::wstring text;
    // A single address is used without asking. Several go to the chooser with no row checked, and
    // the chosen ones are joined with ";" after each. An OK with nothing checked leaves the text
    // empty and ends in the no-address message below.
    if (addresses.size() == 1) {
        text = addresses.front().address;
    } else if (addresses.size() > 1) {
        CTwoColumnMultiSelectionDlg chooser(this);
        chooser.m_strTitle = LoadResString(kChooseAddressTitle);
        for (const Address& each : addresses) {
            chooser.AddItem({each.name, each.address, 0, 0});
        }
        if (chooser.DoModal() != IDOK) {
            return;
        }
        for (const auto& row : chooser.m_items) {
            if (row.checked) {
                text += row.text2 + L";";
            }
        }
    }
    if (text.empty()) {
        ShowMessageBoxById(0, kNoAddressText, MB_OK, this);
        return;
    }
    OpenAddress(L"mailto:" + text);
}

LRESULT CContactPage::OnEditorSendSms(WPARAM wParam, LPARAM lParam) {
    tlyo_record(kEditorSmsEvent);
    // Both parameters are pointers to text that must still exist when the message is handled. They
    // are copied at once, before any dialog runs.
    const std::wstring name = TextOf(reinterpret_cast<const wchar_t*>(wParam));
    const std::wstring number = TextOf(reinterpret_cast<const wchar_t*>(lParam));
    if (number.empty()) {
        ShowMessageBox(L"", LoadResString(kNoNumberText).c_str(), MB_OK, this);
        return 0;
    }
    DeviceOperationScope operation(kSourceName, __LINE__);
    if (operation) {
        RunSmsDialog(RecipientListEntry(name, number), L"");
    }
    return 0;
}

LRESULT CContactPage::OnEditorSendMail(WPARAM wParam, LPARAM) {
    tlyo_record(kEditorMailEvent);
    OpenAddress(L"mailto:" + TextOf(reinterpret_cast<const wchar_t*>(wParam)));
    return 0;
}

// Copy and move, Outlook

void CContactPage::MoveOrCopyCommand(bool move) {
    tlyo_record(move ? kMoveEvent : kCopyEvent);
    DeviceOperationScope operation(kSourceName, __LINE__);
    if (!operation) {
        return;
    }
    vexa::TDeviceInfoSystem* info = DeviceInfo();
    const int mask = info ? info->GetSimMask() : 0;
    // Checked again although the menu offers the command only for a ready SIM, since the command
    // arrives later as a posted message.
    if (mask == 0) {
        ShowMessageBoxById(0, kInsertSimText, MB_OK, this);
        return;
    }
    CSingleSelectionDlg chooser(this);
    chooser.m_strTitle = LoadResString(move ? kMoveTitle : kCopyTitle);
    chooser.AddItem(kToPhoneText, 0);
    if (!info->IsDualSim()) {
        chooser.AddItem(kToSimText, 1);
    } else {
        if (mask & 1) {
            chooser.AddItem(kToSim1Text, 1);
        }
        if (mask & 2) {
            chooser.AddItem(kToSim2Text, 2);
        }
    }
    int value = -1;
    // An OK without a selected row is treated like a cancel.
    if (chooser.DoModal() != IDOK || !chooser.GetSelectedValue(&value)) {
        return;
    }
    const int store = value == 0 ? 0 : value == 1 ? 1 : 2;
    m_dataHelper.CopyOrMoveSelected(store, move);
    if (move && store != 0) {
        m_wndCallRecord.RegroupRecords();
    }
}

void CContactPage::SyncOutlookCommand() {
    tlyo_record(kSyncEvent);
    DeviceOperationScope operation(kSourceName, __LINE__);
    if (!operation || !m_pContacts) {
        return;
    }
    // The pointers are collected in a vector before the sync starts, so it works through a fixed
    // list and not through the contact system's own, which a sync may change.
    std::vector<vexa::Contact*> all;
    for (int i = 0; i < m_pContacts->GetContactCount(vexa::contact_store_all); ++i) {
        all.push_back(m_pContacts->GetContact(vexa::contact_store_all, i));
    }
    const int mode = CSyncContact(m_pContacts).SyncOutlookContacts(all);
    // Only the results 0 and 2 reload the page; after others the tree and list stay as they are.
    if (mode == 0 || mode == 2) {
        Reload();
    }
}
