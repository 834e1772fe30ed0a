/*
 * Fills a skinned pane with one number's calls. Show() takes the header fields from the first
 * record of the class, then replaces the old rows with clones of a template row, one per call.
 * Nodes are found by name under the root that OnCreate() binds, and a node that is missing is
 * skipped. m_rows is the list ClearRows() deletes from, so a clone that is not entered there would
 * stay in the pane when the next number is shown.
 */
#include "app/contacts/call_detail_of_num.h"

#include <cwchar>

#include "app/contacts/call_log_text.h"
#include "app/contacts/record_of_special_number.h"
#include "app/ui/string_table.h"
#include "common/call_record.h"
#include "common/call_record_system.h"
#include "common/connection_manager.h"
#include "common/contact.h"
#include "common/contact_system.h"
#include "common/korlib.h"
#include "common/session.h"

namespace skin = vexa::app::call_detail_skin;

namespace {

constexpr UINT kNoNameText = 181;
constexpr UINT kCountText = 840;
constexpr UINT kUnknownText = 841;
// Counted in wchar_t units: a place of 4 gets no tip, one of 5 does.
constexpr std::size_t kLongestUntippedPlace = 4;

vexa::TSession* CurrentSession() {
    vexa::IConnectionManager* bridge = korGetBridge();
    return bridge ? bridge->GetSession() : nullptr;
}

// The part of a clone whose name starts with the template part's name.
IPlugin* PartOf(IPlugin* row, const wchar_t* part) {
    for (IPlugin* child = row ? row->GetFirstChild() : nullptr; child;
         child = child->GetNextSibling()) {
        const wchar_t* name = child->GetName();
        // Only the length of `part` is compared, so "detail_item_time7" matches
        // "detail_item_time". The first matching direct child wins, so no part name may be the
        // beginning of another part's name.
        if (name && std::wcsncmp(name, part, std::wcslen(part)) == 0) {
            return child;
        }
    }
    return nullptr;
}

const wchar_t* TypeIconStyle(int callType) {
    switch (callType) {
        case vexa::CallRecord::call_incoming:
            return L"style_call_in_btn";
        case vexa::CallRecord::call_outgoing:
            return L"style_call_out_btn";
        case vexa::CallRecord::call_missed:
            return L"style_call_miss_btn";
        default:
            return nullptr;
    }
}

}  // namespace

// The window goes while this class's members still exist; a virtual call made from the base
// destructor would no longer reach the OnDestroy() below.
CCallDetailOfNum::~CCallDetailOfNum() {
    DestroyWindow();
}

int CCallDetailOfNum::OnCreate() {
    m_pRoot = BindLayout(skin::kLayout);
    if (!m_pRoot) {
        return -1;
    }
    m_pCalls = m_pRoot->FindChild(skin::kCalls);
    m_pRowTemplate = m_pRoot->FindChild(skin::kRowTemplate);
    // Neither state is visible until ShowEmpty() picks one.
    for (const wchar_t* state : {skin::kNoRecord, skin::kHaveRecord}) {
        if (IPlugin* node = Node(state)) {
            Plugin_SetVisible(node, 0);
        }
    }
    if (!m_photo.CreateEx(0, L"AfxWnd", L"", WS_CHILD | WS_VISIBLE, RECT{}, GetSafeHwnd(),
                          kPhotoPlayerId)) {
        return -1;
    }
    // The host node and the player window are hidden separately, so whoever shows the photo has to
    // turn on both.
    if (IPlugin* host = Node(skin::kPhotoHost)) {
        host->AttachWindow(m_photo.GetSafeHwnd());
        Plugin_SetVisible(host, 0);
    }
    m_photo.ShowWindow(SW_HIDE);
    return 0;
}

void CCallDetailOfNum::OnDestroy() {
    // The row pointers are only forgotten here, without the Plugin_Delete() that ClearRows() does.
    m_rows.clear();
    CSkinWnd::OnDestroy();
}

const MessageMap* CCallDetailOfNum::GetMessageMap() const {
    static const MessageMap map{CSkinWnd::GetMessageMap(),
                                {OnMessage(WM_MOUSEWHEEL, &CCallDetailOfNum::OnMouseWheel)}};
    return &map;
}

LRESULT CCallDetailOfNum::OnMouseWheel(WPARAM wParam, LPARAM lParam) {
    IPlugin* bar = GetPluginByName(GetSafeHwnd(), skin::kScrollBar);
    if (bar && GetFocusPlugin(GetSafeHwnd()) != bar) {
        SetFocusPlugin(GetSafeHwnd(), bar);
    }
    return DefWindowProc(WM_MOUSEWHEEL, wParam, lParam);
}

IPlugin* CCallDetailOfNum::Node(const wchar_t* name) const {
    return m_pRoot ? m_pRoot->FindChild(name) : nullptr;
}

void CCallDetailOfNum::SetNodeText(const wchar_t* name, const std::wstring& text) {
    if (IPlugin* node = Node(name)) {
        node->SetText(text.c_str());
    }
}

void CCallDetailOfNum::ShowEmpty(bool empty) {
    if (IPlugin* node = Node(skin::kNoRecord)) {
        Plugin_SetVisible(node, empty ? 1 : 0);
    }
    if (IPlugin* node = Node(skin::kHaveRecord)) {
        Plugin_SetVisible(node, empty ? 0 : 1);
    }
    if (m_pRoot) {
        Plugin_Redraw(m_pRoot, 0);
    }
}

int CCallDetailOfNum::Show(CRecordOfSpecialNumber* group, int callClass) {
    // The filled state is turned on before the calls are counted, so after a return of 0 the
    // caller has to call ShowEmpty(true) to get the empty one.
    ShowEmpty(false);
    const int count = group ? group->CountOfClass(callClass) : 0;
    if (count == 0) {
        return 0;
    }
    wchar_t countText[64] = {};
    // The loaded pattern must take exactly one int, and the result must fit 63 characters and the
    // terminator.
    std::swprintf(countText, std::size(countText), LoadResString(kCountText).c_str(), count);
    SetNodeText(skin::kCount, countText);
    const std::vector<vexa::CallRecord*> calls = group->RecordsOfClass(callClass);
    // Relies on RecordsOfClass() giving at least one record whenever CountOfClass() is not 0;
    // front() of an empty vector is undefined.
    vexa::CallRecord* first = calls.front();
    SetNodeText(skin::kNumber, first->GetNumber() ? first->GetNumber() : L"");
    SetNodeText(skin::kNumberType, NumberTypeText(first->GetNumberType()));
    // Done before GetNumberFrom() is read, so that the place can come from the loaded detail. Only
    // the first record is loaded; without a session it is shown as it stands.
    if (vexa::TSession* session = CurrentSession()) {
        if (vexa::TCallRecordSystem* store = session->GetCallRecordSystem()) {
            store->LoadDetail(first);
        }
    }
    const std::wstring place = first->GetNumberFrom() ? first->GetNumberFrom() : L"";
    SetNodeText(skin::kLocation, place);
    m_strLocationTip = place.size() > kLongestUntippedPlace ? place : L"";
    // Back to the default head first, so that the previous number's photo does not stay when this
    // one has none.
    if (IPlugin* head = Node(skin::kDefaultHead)) {
        Plugin_SetVisible(head, 1);
    }
    if (IPlugin* host = Node(skin::kPhotoHost)) {
        Plugin_SetVisible(host, 0);
    }
    m_photo.ShowWindow(SW_HIDE);
    if (group->HasContact()) {
        vexa::TSession* session = CurrentSession();
        // Found by its id: a reload of the contact cache may have freed the one the group saw.
        vexa::Contact* contact =
            group->FindCachedContact(session ? session->GetContactSystem() : nullptr);
        if (contact) {
            ShowContactPhoto(contact);
        }
        // The group's own name is used only when the cached contact is gone. A contact that is
        // found but has an empty full name gets the no-name text, not the group's name.
        const std::wstring name = contact ? contact->GetFullName() : group->GetContactName();
        SetNodeText(skin::kName, name.empty() ? LoadResString(kNoNameText) : name);
    } else {
        SetNodeText(skin::kName, LoadResString(kUnknownText));
    }
    Plugin_Redraw(m_pRoot, 0);
    ClearRows();
    for (const vexa::CallRecord* call : calls) {
        AddDetailRow(call);
    }
    if (m_pCalls) {
        m_pCalls->RelayoutItems();
    }
    Plugin_Redraw(m_pRoot, 1);
    return count;
}

void CCallDetailOfNum::ShowContactPhoto(vexa::Contact* contact) {
    vexa::TSession* session = CurrentSession();
    vexa::TContactSystem* contacts = session ? session->GetContactSystem() : nullptr;
    // The icon is read only after the detail is loaded. Each early return leaves the default head
    // that Show() has set.
    if (!contacts || !contacts->LoadDetail(contact)) {
        return;
    }
    if (contact->GetIconSize() < 1 || !contact->GetIcon()) {
        return;
    }
    if (!m_photo.LoadMemoryFill(contact->GetIconSize(), contact->GetIcon())) {
        return;
    }
    if (IPlugin* host = Node(skin::kPhotoHost)) {
        Plugin_SetVisible(host, 1);
    }
    m_photo.ShowWindow(SW_SHOW);
}

void CCallDetailOfNum::AddDetailRow(const vexa::CallRecord* call) {
    if (!m_pCalls || !m_pRowTemplate) {
        return;
    }
    // Cloned after the last child, so rows keep the order of `calls`. The index keeps counting
    // across ClearRows(), so a new clone does not reuse the index of a deleted one.
    IPlugin* row =
        Plugin_Clone(m_pRowTemplate, m_pCalls, m_pCalls->GetLastChild(), m_nCloneIndex++);
    if (!row) {
        return;
    }
    m_rows.push_back(row);
    if (IPlugin* icon = PartOf(row, skin::kRowType)) {
        if (const wchar_t* style = TypeIconStyle(call->GetType())) {
            icon->SetStyle(style);
        }
    }
    if (IPlugin* duration = PartOf(row, skin::kRowDuration)) {
        duration->SetText(FormatCallDuration(call->GetDuration(), true).c_str());
    }
    // Zeroed, so a date that GetDate() leaves untouched reads "0000-00-00" and "00:00" instead of
    // random values.
    SYSTEMTIME when{};
    call->GetDate(&when);
    std::wstring date;
    std::wstring time;
    FormatCallDateTime(when, &date, &time, true);
    if (IPlugin* node = PartOf(row, skin::kRowTime)) {
        node->SetText(time.c_str());
    }
    if (IPlugin* node = PartOf(row, skin::kRowDate)) {
        node->SetText(date.c_str());
    }
    // Shown last, once its parts are filled.
    Plugin_SetClonedVisible(row, 1);
}

void CCallDetailOfNum::ClearRows() {
    for (IPlugin* row : m_rows) {
        if (m_pCalls) {
            // Comes before the delete, so that the list is not left referring to a row that is
            // gone.
            m_pCalls->ResetItemRefs();
        }
        Plugin_Delete(row);
    }
    m_rows.clear();
    if (m_pCalls) {
        m_pCalls->RelayoutItems();
    }
}
