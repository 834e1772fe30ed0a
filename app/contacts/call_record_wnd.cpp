#include "app/contacts/call_record_wnd.h"

#include "app/ui/string_table.h"
#include "common/call_record.h"
#include "common/connection_manager.h"
#include "common/contact.h"
#include "common/contact_system.h"
#include "common/korlib.h"
#include "common/session.h"

namespace skin = vexa::app::call_record_skin;

namespace {

constexpr UINT kSearchResultText = 1101;

vexa::TContactSystem* SessionContacts() {
    vexa::IConnectionManager* bridge = korGetBridge();
    vexa::TSession* session = bridge ? bridge->GetSession() : nullptr;
    return session ? session->GetContactSystem() : nullptr;
}

}  // namespace

CCallRecordWnd::CCallRecordWnd() : m_uiCall(this, kUiCall) {}

CCallRecordWnd::~CCallRecordWnd() {
    DestroyWindow();
}

int CCallRecordWnd::OnCreate() {
    IPlugin* root = BindLayout(skin::kLayout);
    if (!root) {
        return -1;
    }
    m_pCaption = root->FindChild(skin::kCaption);
    return 0;
}

const MessageMap* CCallRecordWnd::GetMessageMap() const {
    static const MessageMap map{CSkinWnd::GetMessageMap(),
                                {OnMessage(kUiCall, &CCallRecordWnd::OnUiCall)}};
    return &map;
}

LRESULT CCallRecordWnd::OnUiCall(WPARAM wParam, LPARAM lParam) {
    return UiThreadCall::Serve(wParam, lParam);
}

void CCallRecordWnd::SetCaption(const std::wstring& text) {
    if (m_pCaption) {
        m_pCaption->SetText(text.c_str());
        Plugin_Redraw(m_pCaption, 0);
    }
}

void CCallRecordWnd::ShowKind(ContactNodeId kind) {
    m_nCurrentKind = kind;
    m_rows.clear();
    m_bSearchFinished = false;
    SetCaption(L"");
    ReportSelection();
}

void CCallRecordWnd::RegroupRecords() {
    ++m_nRegroups;
}

void CCallRecordWnd::ClearRecords() {
    m_rows.clear();
    m_bSearchFinished = false;
    SetCaption(L"");
}

void CCallRecordWnd::ClearSearchRows() {
    ClearRecords();
}

void CCallRecordWnd::RelayoutRows() {
    Invalidate();
}

std::wstring CCallRecordWnd::DisplayNameFor(const vexa::CallRecord& record) {
    vexa::TContactSystem* contacts = SessionContacts();
    const wchar_t* number = record.GetNumber();
    vexa::Contact* contact =
        contacts && number && *number ? contacts->FindContactByNumber(number) : nullptr;
    return contact ? contact->GetFullName() : L"";
}

void CCallRecordWnd::AddGroupRow(CRecordOfSpecialNumber* group) {
    m_rows.push_back(group);
}

void CCallRecordWnd::FinishSearch(bool) {
    m_bSearchFinished = true;
    SetCaption(LoadResString(kSearchResultText));
}

void CCallRecordWnd::ReportSelection() {
    if (m_targets.page && ::IsWindow(m_targets.page)) {
        // Nothing is chosen: "add number" off, the delete and reply buttons off.
        ::PostMessage(m_targets.page, m_targets.buttonStates, 1, 0);
    }
}
