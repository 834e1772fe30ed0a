/*
 * Copies a contact into m_data, shows that copy on the nodes of a skin layout and turns what the
 * user does there back into changes of the copy. Loading goes through m_transfer, then
 * ShowFieldRows gives the field rows integer keys, and RefreshAll writes the fields to the layout.
 * The change methods alter m_data first, refresh the view and then call NoteChange, whose first
 * arrival raises m_bModified and makes room for the save toolbar. Save and cancel close an open
 * inline edit before they post to the owner. Reset has to come before another contact is shown,
 * because both loading and showing leave m_bModified as it was.
 */
#include "app/contacts/contact_edit_ctrl.h"

#include <algorithm>
#include <tuple>

#include "app/contacts/contact_field_types.h"
#include "app/ui/common_util.h"
#include "app/ui/message_box.h"
#include "app/ui/string_table.h"
#include "common/connection_manager.h"
#include "common/contact.h"
#include "common/contact_system.h"
#include "common/device_info_system.h"
#include "common/korlib.h"
#include "common/session.h"
#include "outside/tallyo/tallyo.h"

namespace skin = vexa::app::contact_edit_skin;

namespace {

// String table ids. This one is the refusal shown when an empty editor is saved; the others are
// placeholders that RefreshAll shows in place of an empty field.
constexpr UINT kInvalidInputText = 379;
constexpr UINT kNoNameText = 181;
constexpr UINT kNoNicknameText = 182;
constexpr UINT kNoGroupText = 183;
constexpr UINT kNoOrgText = 184;
constexpr UINT kDefaultRingText = 185;
constexpr UINT kNoNumberText = 257;
constexpr int kUsageChangeInPreview = 172;
// Counted in wchar_t units; SetRowValue cuts longer text instead of refusing it.
constexpr int kMaxFieldText = 200;
// The strip below the rows that holds the add button, and the button's place in it.
constexpr int kAddMoreArea = 40;
constexpr int kAddMoreGap = 6;

// Null while there is no bridge, so callers test the result before use.
vexa::TSession* CurrentSession() {
    vexa::IConnectionManager* bridge = korGetBridge();
    return bridge ? bridge->GetSession() : nullptr;
}

vexa::TContactSystem* CurrentContactSystem() {
    vexa::TSession* session = CurrentSession();
    return session ? session->GetContactSystem() : nullptr;
}

}  // namespace

// Each favourite node calls the handler for the opposite state: kNoFavorite is visible while
// favourite is 0, so a click on it runs OnFavoriteOn.
const PluginEventEntry<CContactEditCtrl> CContactEditCtrl::kEvents[] = {
    {skin::kSave, PLUGIN_EVENT_CLICK, &CContactEditCtrl::OnSave},
    {skin::kCancel, PLUGIN_EVENT_CLICK, &CContactEditCtrl::OnCancel},
    {skin::kName, PLUGIN_EVENT_CLICK, &CContactEditCtrl::OnNameClick},
    {skin::kNickname, PLUGIN_EVENT_CLICK, &CContactEditCtrl::OnNicknameClick},
    {skin::kSimNumber, PLUGIN_EVENT_CLICK, &CContactEditCtrl::OnSimNumberClick},
    {skin::kNameDetail, PLUGIN_EVENT_CLICK, &CContactEditCtrl::OnNameDetailClick},
    {skin::kOrg, PLUGIN_EVENT_CLICK, &CContactEditCtrl::OnOrgClick},
    {skin::kGroup, PLUGIN_EVENT_CLICK, &CContactEditCtrl::OnGroupClick},
    {skin::kRing, PLUGIN_EVENT_CLICK, &CContactEditCtrl::OnRingClick},
    {skin::kNoFavorite, PLUGIN_EVENT_CLICK, &CContactEditCtrl::OnFavoriteOn},
    {skin::kFavorite, PLUGIN_EVENT_CLICK, &CContactEditCtrl::OnFavoriteOff},
    {skin::kSimMessage, PLUGIN_EVENT_CLICK, &CContactEditCtrl::OnSimMessage},
    {skin::kRows, PLUGIN_EVENT_ITEM_CLICK, &CContactEditCtrl::OnRowsClick},
    {skin::kImage, PLUGIN_EVENT_CLICK, &CContactEditCtrl::OnImageClick},
    {skin::kScrollBar, PLUGIN_EVENT_SCROLL, &CContactEditCtrl::OnRowsScroll},
    {skin::kAddMore, PLUGIN_EVENT_CLICK, &CContactEditCtrl::OnAddMoreClick},
    {nullptr, 0, nullptr},
};

CContactEditCtrl::CContactEditCtrl() {
    // Posted requests carry raw pointers into these strings. Reserving the full size up front
    // keeps a later assignment from moving the buffer under a message that is still queued.
    for (std::wstring* kept : {&m_strSmsName, &m_strSmsNumber, &m_strMailAddress}) {
        kept->reserve(kRequestTextCapacity);
    }
}

void CContactEditCtrl::KeepRequestText(std::wstring& kept, const std::wstring& text) {
    // Keeps at most 511 characters, so the text never outgrows the reserved 512. Shorter or empty
    // text is copied whole.
    kept.assign(text, 0, kRequestTextCapacity - 1);
}

CContactEditCtrl::~CContactEditCtrl() {
    // Done here and not left to the base destructor: at this point the OnDestroy override is still
    // the one called, and the rows and popup it works on still exist.
    DestroyWindow();
}

const MessageMap* CContactEditCtrl::GetMessageMap() const {
    static const MessageMap map{CSkinWnd::GetMessageMap(),
                                {OnMessage(kDateDoneMsg, &CContactEditCtrl::OnDateDone),
                                 OnMessage(kChangedMsg, &CContactEditCtrl::OnChanged),
                                 OnMessage(kOrgChangedMsg, &CContactEditCtrl::OnOrgChanged),
                                 OnMessage(WM_MOUSEMOVE, &CContactEditCtrl::OnMouseMove),
                                 OnMessage(WM_LBUTTONDOWN, &CContactEditCtrl::OnLButtonDown),
                                 OnMessage(WM_MOUSEWHEEL, &CContactEditCtrl::OnMouseWheel)}};
    return &map;
}

// Fails only when the layout cannot be bound. The child windows are optional: if one cannot be
// created, its setup is skipped and the editor still opens.
int CContactEditCtrl::OnCreate() {
    m_pRoot = BindLayout(skin::kLayout);
    if (!m_pRoot) {
        return -1;
    }
    // One edit box serves the inline edits. Without WS_VISIBLE and with an empty rectangle it
    // stays unseen until an edit shows it.
    if (m_edit.Create(WS_CHILD | ES_AUTOHSCROLL, RECT{}, this, kEditBoxId)) {
        ApplySkinFont(m_edit);
        m_edit.m_bEndOnEnter = TRUE;
    }
    if (vexa::TSession* session = CurrentSession()) {
        const vexa::TDeviceInfoSystem* device = session->GetDeviceInfoSystem();
        m_bDualSim = device && device->IsDualSim();
    }
    for (const auto& [view, id, host] :
         {std::tuple{&m_photoView, kPhotoViewId, skin::kImagePlayer},
          std::tuple{&m_firstContactIcon, kFirstContactIconId, skin::kFirstContactIcon}}) {
        if (view->CreateEx(0, L"AfxWnd", L"", WS_CHILD, RECT{}, GetSafeHwnd(), id)) {
            // The photo shows; clicks go to the editor, which hands them to the photo button.
            view->EnableWindow(FALSE);
            if (IPlugin* node = Node(host)) {
                node->AttachWindow(view->GetSafeHwnd());
            }
        }
    }
    if (m_date.Create(WS_CHILD, RECT{}, this, kDatePickerId)) {
        // Limits the picker to 1 January 1920 through 31 December 2050.
        SYSTEMTIME first{};
        first.wYear = 1920;
        first.wMonth = first.wDay = 1;
        SYSTEMTIME last{};
        last.wYear = 2050;
        last.wMonth = 12;
        last.wDay = 31;
        m_date.SetRange(&first, &last);
        ApplySkinFont(m_date);
        // The picker reports back to this window, where the message map leads kDateDoneMsg to
        // OnDateDone.
        m_date.m_hNotifyWnd = GetSafeHwnd();
        m_date.m_nNotifyMessage = kDateDoneMsg;
    }
    if (m_orgPopup.CreatePopup(this, kOrgChangedMsg)) {
        m_orgPopup.LimitTexts();
    }
    ShowNoContact();
    return 0;
}

void CContactEditCtrl::OnDestroy() {
    // The row nodes are held by raw pointer, so they are deleted and forgotten before the base
    // class does its own teardown.
    ClearRows();
    m_orgPopup.DestroyWindow();
    CSkinWnd::OnDestroy();
}

LRESULT CContactEditCtrl::OnPluginEvent(IPlugin* node, const PluginEventArgs& args) {
    return DispatchPluginEvent<CContactEditCtrl>(*this, kEvents, node, args);
}

// Also null before OnCreate has bound the layout, so a lookup that early is harmless in itself.
IPlugin* CContactEditCtrl::Node(const wchar_t* name) const {
    return m_pRoot ? m_pRoot->FindChild(name) : nullptr;
}

std::wstring CContactEditCtrl::NodeText(const wchar_t* name) const {
    IPlugin* node = Node(name);
    const wchar_t* text = node ? node->GetText() : nullptr;
    // Building a wstring from a null pointer is undefined, so a missing node or a null text
    // becomes an empty string first.
    return text ? text : L"";
}

void CContactEditCtrl::SetNodeText(const wchar_t* name, const std::wstring& text,
                                   UINT emptyTextId) {
    if (IPlugin* node = Node(name)) {
        // An id of 0 means no placeholder, and empty text is then shown as empty. The string from
        // LoadResString is a temporary that lives until the end of this statement, just long
        // enough for the call.
        node->SetText(text.empty() && emptyTextId ? LoadResString(emptyTextId).c_str()
                                                  : text.c_str());
    }
}

// Node rectangles are in client coordinates; this converts them for pop-ups and other top-level
// windows. A missing node gives an all-zero rectangle.
RECT CContactEditCtrl::ScreenRectOf(const wchar_t* name) const {
    RECT rect{};
    if (IPlugin* node = Node(name)) {
        node->GetRect(&rect);
        ClientToScreen(&rect);
    }
    return rect;
}

// ---- showing a contact

void CContactEditCtrl::Reset() {
    // Committing comes first because it can still write to the fields and report a change. Run
    // later, it could put old text into the emptied data or raise the modified flag again. The
    // edit style is left alone, so callers set it themselves.
    CommitInlineEdit();
    m_bModified = false;
    m_pContact = nullptr;
    ClearFields();
    ClearRows();
    UpdateEditToolbar();
}

void CContactEditCtrl::ClearFields() {
    // Replaces the owned rows and the raw pointers to them together, so no displayed row outlives
    // its data. Row keys start again at 0.
    m_data = ContactEditFields{};
    m_nNextRowKey = 0;
    m_nStorage = 0;
}

void CContactEditCtrl::ClearRows() {
    for (IPlugin* row : m_rowNodes) {
        Plugin_Delete(row);
    }
    // The lookup maps are emptied along with the list, so that no later lookup returns a deleted
    // node.
    m_rowNodes.clear();
    m_nodeOfRow.clear();
    m_headerOfKind.clear();
}

void CContactEditCtrl::ShowSelection(vexa::Contact* contact, int selectedCount) {
    Reset();
    if (contact && selectedCount > 0) {
        ShowContact(contact);
    } else {
        ShowNoContact();
    }
}

// Does not reset first: an earlier modified flag survives a direct call, which is why
// ShowSelection calls Reset before coming here.
void CContactEditCtrl::ShowContact(vexa::Contact* contact) {
    if (!contact) {
        ShowNoContact();
        return;
    }
    m_pContact = contact;
    SetEditStyle(false);
    LoadFromContact(*contact);
    RefreshAll();
}

// Only switches the visible layout. m_data and m_pContact keep their values, so a caller that
// wants an empty editor must reset as well.
void CContactEditCtrl::ShowNoContact() {
    if (IPlugin* none = Node(skin::kNoPreview)) {
        Plugin_SetVisible(none, 1);
    }
    if (IPlugin* preview = Node(skin::kPreview)) {
        Plugin_SetVisible(preview, 0);
    }
}

void CContactEditCtrl::StartNewContact(unsigned char storage) {
    Reset();
    // Set after Reset, which would wipe it, and before RefreshAll, which chooses between the phone
    // and SIM fields by it. The modified flag stays false, so the toolbar appears with the first
    // change.
    m_data.storage = storage;
    m_nStorage = storage;
    SetEditStyle(true);
    m_transfer.AddDefaultRows();
    ShowFieldRows();
    RefreshAll();
}

void CContactEditCtrl::StartEditContact(vexa::Contact& contact) {
    Reset();
    SetEditStyle(true);
    LoadFromContact(contact);
    RefreshAll();
    // RefreshAll has already laid out the toolbar with the flag still false, so the layout has to
    // be updated once more after raising it.
    m_bModified = true;
    UpdateEditToolbar();
}

void CContactEditCtrl::LoadFromContact(vexa::Contact& contact) {
    // Without a contact system the detail load is skipped, and the fill works with what the
    // contact already holds.
    if (!contact.IsLoadDetail()) {
        if (vexa::TContactSystem* contacts = CurrentContactSystem()) {
            contacts->LoadDetail(&contact);
        }
    }
    // displayedRows points into fieldRows, so both are emptied together. The key counter runs on:
    // if keys 0 to 2 were used before, the rows loaded now start at 3, and an old key cannot hit a
    // new row by accident.
    m_data.fieldRows.clear();
    m_data.displayedRows.clear();
    m_transfer.Fill(contact);
    m_nStorage = m_data.storage;
    ShowFieldRows();
}

bool CContactEditCtrl::WriteToContact(vexa::Contact& contact) {
    return m_transfer.WriteBack(contact);
}

bool CContactEditCtrl::IsEmpty() const {
    return m_transfer.IsEmpty();
}

// Matches rows by address, so calling it again adds nothing twice. With three field rows, the
// first two displayed under keys 0 and 1 and the counter at 2, only the third is added, under key
// 2. The map sorts by key, so new rows come last.
void CContactEditCtrl::ShowFieldRows() {
    for (const auto& row : m_data.fieldRows) {
        const bool shown =
            std::any_of(m_data.displayedRows.begin(), m_data.displayedRows.end(),
                        [&row](const auto& entry) { return entry.second == row.get(); });
        if (!shown) {
            m_data.displayedRows[m_nNextRowKey++] = row.get();
        }
    }
}

void CContactEditCtrl::RefreshAll() {
    if (!m_pRoot) {
        return;
    }
    if (IPlugin* none = Node(skin::kNoPreview)) {
        Plugin_SetVisible(none, 0);
    }
    for (const auto& [name, visible] :
         {std::pair{skin::kPreview, 1}, std::pair{skin::kOneContact, 1},
          std::pair{skin::kMultiContact, 0}}) {
        if (IPlugin* node = Node(name)) {
            Plugin_SetVisible(node, visible);
        }
    }
    // Storage 0 is the phone memory; other values are SIM contacts, which show the SIM area with a
    // single number in place of nickname, organisation and field rows.
    const bool phoneMemory = m_data.storage == 0;
    for (const wchar_t* name :
         {skin::kNickname, skin::kOrg, skin::kAddMore, skin::kRowsFrame, L"caption_org"}) {
        if (IPlugin* node = Node(name)) {
            Plugin_SetVisible(node, phoneMemory ? 1 : 0);
        }
    }
    if (IPlugin* area = Node(skin::kSimArea)) {
        Plugin_SetVisible(area, phoneMemory ? 0 : 1);
    }
    if (IPlugin* image = Node(skin::kImage)) {
        // Disabling the button also makes OnLButtonDown ignore presses on the photo of a SIM
        // contact.
        image->SetDisabled(phoneMemory ? 0 : 1);
    }
    SetNodeText(skin::kName, m_data.displayName, kNoNameText);
    if (IPlugin* detail = Node(skin::kNameDetail)) {
        Plugin_SetVisible(detail, phoneMemory ? 1 : 0);
    }
    SetNodeText(skin::kGroup, m_data.groupText, kNoGroupText);
    SetNodeText(
        skin::kRing,
        m_data.ringPath.empty() ? std::wstring() : CCommonUtil::GetFileTitle(m_data.ringPath),
        kDefaultRingText);
    // Only the fields of the current storage are written. The hidden ones keep their last text, so
    // NodeText on them can return that of an earlier contact.
    if (phoneMemory) {
        SetNodeText(skin::kNickname, m_data.nickname, kNoNicknameText);
        SetNodeText(skin::kOrg, m_data.organisationText, kNoOrgText);
    } else {
        SetNodeText(skin::kSimNumber, m_data.simNumber, kNoNumberText);
    }
    if (IPlugin* message = Node(skin::kSimMessage)) {
        Plugin_SetVisible(message, m_bEditStyle ? 0 : 1);
    }
    ShowFavourite();
    ShowPhoto();
    RefreshRows();
    UpdateEditToolbar();
    Plugin_Redraw(m_pRoot, 0);
}

void CContactEditCtrl::ShowFavourite() {
    if (IPlugin* on = Node(skin::kFavorite)) {
        Plugin_SetVisible(on, m_data.favourite ? 1 : 0);
    }
    if (IPlugin* off = Node(skin::kNoFavorite)) {
        Plugin_SetVisible(off, m_data.favourite ? 0 : 1);
    }
}

void CContactEditCtrl::SetEditStyle(bool edit) {
    // With an unchanged style nothing is refreshed, not even the rows. The callers here therefore
    // follow up with RefreshAll after loading their data.
    if (m_bEditStyle == edit) {
        return;
    }
    m_bEditStyle = edit;
    if (IPlugin* name = Node(skin::kName)) {
        name->SetStyle(edit ? skin::kEditStyle : skin::kPreviewNameStyle);
    }
    for (const wchar_t* field :
         {skin::kNickname, skin::kOrg, skin::kGroup, skin::kRing, skin::kSimNumber}) {
        if (IPlugin* node = Node(field)) {
            node->SetStyle(edit ? skin::kEditStyle : skin::kPreviewTextStyle);
        }
    }
    if (IPlugin* message = Node(skin::kSimMessage)) {
        Plugin_SetVisible(message, edit ? 0 : 1);
    }
    RefreshRows();
}

bool CContactEditCtrl::ShowsPreview() const {
    IPlugin* preview = Node(skin::kPreview);
    return preview && Plugin_IsVisible(preview);
}

CContactEditCtrl::Fields CContactEditCtrl::CurrentFields() const {
    Fields fields{m_data.name.familyName, m_data.name.givenName, m_data.simNumber};
    if (m_data.storage == 0) {
        const int key = RowKey(field_phone, 0);
        // Phone contacts take their number from the first phone row, or give an empty one if there
        // is none. The map is const here, hence at(); it cannot throw, since RowKey has just found
        // the key.
        fields.number = key >= 0 ? m_data.displayedRows.at(key)->value : std::wstring();
    }
    return fields;
}

// ---- changes

void CContactEditCtrl::NoteChange() {
    // Sent, not posted, so m_bModified and the toolbar are up to date when this returns.
    SendMessage(kChangedMsg);
}

LRESULT CContactEditCtrl::OnChanged(WPARAM, LPARAM) {
    if (!m_bEditStyle) {
        tlyo_record(kUsageChangeInPreview);
    }
    // Only the first change alters the layout; later ones find the flag set and leave it alone.
    if (!m_bModified) {
        m_bModified = true;
        UpdateEditToolbar();
    }
    return 0;
}

void CContactEditCtrl::UpdateEditToolbar() {
    // While modified, the rows and the add button give the toolbar its room at the bottom.
    IPlugin* area = Node(skin::kOneContact);
    IPlugin* frame = Node(skin::kRowsFrame);
    IPlugin* addMore = Node(skin::kAddMore);
    if (area && frame && addMore) {
        RECT areaRect{};
        RECT frameRect{};
        area->GetRect(&areaRect);
        frame->GetRect(&frameRect);
        const int offset = m_bModified ? kToolbarHeight : 0;
        // For an area 500 high with its top at 100, a frame top at 220 and the flag set, bottom is
        // 500 - 45 = 455. The frame gets 455 - 40 - 120 = 295, and the button's top is 455 - 40 +
        // 6 = 421. Unmodified, they are 340 and 466.
        const int bottom = areaRect.Height() - offset;
        // Distances are taken from the top of the area, so the frame's own offset is subtracted.
        // The lower bound of 0 keeps a very small window from giving a negative height.
        frame->SetHeight(std::max(0, bottom - kAddMoreArea - (frameRect.top - areaRect.top)));
        addMore->SetTop(bottom - kAddMoreArea + kAddMoreGap);
    }
    if (IPlugin* toolbar = Node(skin::kToolbar)) {
        Plugin_SetVisible(toolbar, m_bModified ? 1 : 0);
    }
    if (area) {
        area->UpdateLayout(0);
    }
}

void CContactEditCtrl::EditFields(const Fields& fields) {
    m_data.name.familyName = fields.familyName;
    m_data.name.givenName = fields.givenName;
    if (m_data.storage != 0) {
        m_data.simNumber = fields.number;
    } else if (const int key = RowKey(field_phone, 0); key >= 0) {
        m_data.displayedRows[key]->value = fields.number;
    } else if (!fields.number.empty()) {
        AddRow(MakeFieldRow(field_phone, vexa::phone_mobile, L"", fields.number));
    }
    // Must follow the new name parts and precede RefreshAll, which shows displayName and not the
    // parts.
    m_transfer.UpdateDisplayName(m_data.displayName);
    RefreshAll();
    NoteChange();
}

int CContactEditCtrl::RowKey(int kind, int index) const {
    for (const auto& [key, row] : m_data.displayedRows) {
        // The index counts down only on rows of the wanted kind, because the kind is tested first.
        // If keys 0 and 2 are phones and key 1 is another kind, index 1 drops to 0 at key 0, skips
        // key 1 and matches at key 2.
        if (row->kind == kind && index-- == 0) {
            return key;
        }
    }
    return -1;
}

// True means that the key exists, not that anything changed: an equal text returns true without a
// refresh or a change message.
bool CContactEditCtrl::SetRowValue(int key, const std::wstring& value) {
    const auto it = m_data.displayedRows.find(key);
    if (it == m_data.displayedRows.end()) {
        return false;
    }
    if (it->second->value != value) {
        // A text of 250 characters is stored as its first 200; a shorter one stays whole.
        it->second->value = value.substr(0, kMaxFieldText);
        RefreshRows();
        NoteChange();
    }
    return true;
}

bool CContactEditCtrl::RemoveRow(int key) {
    const auto it = m_data.displayedRows.find(key);
    if (it == m_data.displayedRows.end()) {
        return false;
    }
    // The iterator served only to check the key, so an unknown one returns false and reports no
    // change. It must not be used after this call.
    DeleteRow(key);
    NoteChange();
    return true;
}

int CContactEditCtrl::AddRow(const ContactFieldRow& row) {
    // The row is copied to the heap, so the pointer put into displayedRows stays valid when the
    // vector grows and moves its elements.
    m_data.fieldRows.push_back(std::make_unique<ContactFieldRow>(row));
    const int key = m_nNextRowKey++;
    m_data.displayedRows[key] = m_data.fieldRows.back().get();
    RefreshRows();
    NoteChange();
    return key;
}

// ---- the owners' notifications

void CContactEditCtrl::PostToOwner(UINT message) {
    // Posting lets the click handler finish before the owner reacts, so the owner may reset the
    // editor without doing so in the middle of the handler.
    if (message && m_hEditOwner && ::IsWindow(m_hEditOwner)) {
        ::PostMessage(m_hEditOwner, message, 0, 0);
    }
}

void CContactEditCtrl::PostToPage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message && m_hPageOwner && ::IsWindow(m_hPageOwner)) {
        ::PostMessage(m_hPageOwner, message, wParam, lParam);
    }
}

LRESULT CContactEditCtrl::OnSave(IPlugin*, int, int) {
    // Brings text still in the edit box into the data, so the emptiness test and the owner see it.
    // If the editor is empty, nothing is posted and it stays modified.
    CommitInlineEdit();
    if (IsEmpty()) {
        ShowMessageBox(L"", LoadResString(kInvalidInputText).c_str(), MB_OK, this);
        return 0;
    }
    PostToOwner(m_nSaveMsg);
    // Clears the flag only; the toolbar stays visible until the next UpdateEditToolbar call.
    m_bModified = false;
    return 0;
}

LRESULT CContactEditCtrl::OnCancel(IPlugin*, int, int) {
    CommitInlineEdit();
    // The working copy is not rolled back here. The changed values remain in it until the owner
    // resets the editor or loads a contact again.
    PostToOwner(m_nCancelMsg);
    m_bModified = false;
    return 0;
}

LRESULT CContactEditCtrl::OnFavoriteOn(IPlugin*, int, int) {
    for (const wchar_t* name : {skin::kFavorite, skin::kNoFavorite}) {
        Plugin_SetVisible(Node(name), 0);
    }
    // Goes to the page directly and not through NoteChange, so switching the favourite does not
    // count as an edit and does not open the save toolbar.
    m_data.favourite = 1;
    PostToPage(m_nFavoriteOnMsg);
    ShowFavourite();
    // The node under the resting pointer has just been swapped for another, and without a mouse
    // message its hover state would not follow.
    CCommonUtil::RepostMouseMove(this);
    return 0;
}

LRESULT CContactEditCtrl::OnFavoriteOff(IPlugin*, int, int) {
    for (const wchar_t* name : {skin::kFavorite, skin::kNoFavorite}) {
        Plugin_SetVisible(Node(name), 0);
    }
    m_data.favourite = 0;
    PostToPage(m_nFavoriteOffMsg);
    ShowFavourite();
    CCommonUtil::RepostMouseMove(this);
    return 0;
}

LRESULT CContactEditCtrl::OnSimMessage(IPlugin*, int, int) {
    if (m_bEditStyle) {
        return 0;
    }
    KeepRequestText(m_strSmsName, m_data.displayName);
    KeepRequestText(m_strSmsNumber, m_data.simNumber);
    // The message is read after this function has returned, so it points at member strings and not
    // at locals. The editor must still exist when the receiver copies them.
    PostToPage(m_nSendSmsMsg, reinterpret_cast<WPARAM>(m_strSmsName.c_str()),
               reinterpret_cast<LPARAM>(m_strSmsNumber.c_str()));
    return 0;
}

LRESULT CContactEditCtrl::OnMouseMove(WPARAM wParam, LPARAM lParam) {
    PostToPage(m_nPointerMsg);
    return DefWindowProc(WM_MOUSEMOVE, wParam, lParam);
}

LRESULT CContactEditCtrl::OnLButtonDown(WPARAM wParam, LPARAM lParam) {
    // A press on the photo view (which takes no input) is one on the photo button.
    if (IPlugin* image = Node(skin::kImage); image && !image->IsDisabled() && ShowsPreview()) {
        RECT rect{};
        image->GetRect(&rect);
        if (rect.Contains(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)})) {
            ModifyPhoto();
            return 0;
        }
    }
    if (m_pEditingNode) {
        RECT rect{};
        m_pEditingNode->GetRect(&rect);
        // A press inside the field leaves the edit open; one elsewhere commits it before the
        // default handling goes on.
        if (!rect.Contains(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)})) {
            CommitInlineEdit();
        }
    }
    return DefWindowProc(WM_LBUTTONDOWN, wParam, lParam);
}

LRESULT CContactEditCtrl::OnMouseWheel(WPARAM wParam, LPARAM lParam) {
    // Hover states follow the pointer, and the wheel scrolls the field rows.
    CCommonUtil::RepostMouseMove(this);
    // Gives the scroll bar the focus ahead of the default handling of the wheel. A hidden bar is
    // left out, and one that already has the focus is not set again.
    if (IPlugin* bar = Node(skin::kScrollBar);
        bar && Plugin_IsVisible(bar) && GetFocusPlugin(GetSafeHwnd()) != bar) {
        SetFocusPlugin(GetSafeHwnd(), bar);
    }
    return DefWindowProc(WM_MOUSEWHEEL, wParam, lParam);
}
