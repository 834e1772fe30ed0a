/*
 * Runs the popup as a small state machine around the mouse capture. ShowAt fills the edits, takes
 * the capture and starts a timer; mouse moves and timer ticks then hand the capture to and fro, so
 * that the edits get their own clicks and the popup sees clicks outside. A press outside ends in
 * CommitAndHide, which compares the edits with the texts stored by ShowAt. CreatePopup must come
 * first, since it creates the window and, through OnCreate, the edits.
 */
#include "app/contacts/edit_org_popup_wnd.h"

namespace skin = vexa::app::edit_org_skin;

namespace {

// The macros keep the sign, which matters under capture: a click 5 pixels left of a window whose
// client area starts at x = 300 arrives as -5 and becomes 295.
POINT ScreenPoint(const CWnd& window, LPARAM lParam) {
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    window.ClientToScreen(&point);
    return point;
}

bool WindowContains(const CWnd& window, POINT screen) {
    RECT rect{};
    window.GetWindowRect(&rect);
    return rect.Contains(screen);
}

}  // namespace

LRESULT CEditOfOrg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = CEdit::WindowProc(message, wParam, lParam);
    // The edit handles the button-up first because it drops its own drag capture there; a capture
    // taken earlier would be lost again.
    if (message == WM_LBUTTONUP && m_pPopup && m_pPopup->IsWindowVisible() &&
        !m_pPopup->Contains(ScreenPoint(*this, lParam))) {
        m_pPopup->SetCapture();
    }
    return result;
}

CEditOrgPopupWnd::~CEditOrgPopupWnd() {
    if (GetCapture() == this) {
        ReleaseCapture();
    }
    // The window goes while the edit members and this class's overrides still exist.
    DestroyWindow();
}

const MessageMap* CEditOrgPopupWnd::GetMessageMap() const {
    static const MessageMap map{CSkinWnd::GetMessageMap(),
                                {OnMessage(WM_MOUSEMOVE, &CEditOrgPopupWnd::OnMouseMove),
                                 OnMessage(WM_LBUTTONDOWN, &CEditOrgPopupWnd::OnLButtonDown)}};
    return &map;
}

BOOL CEditOrgPopupWnd::CreatePopup(CWnd* owner, UINT message) {
    // The owner is kept as a handle, not a pointer, so that CommitAndHide can still test whether
    // the window exists.
    m_hOwner = owner ? owner->GetSafeHwnd() : nullptr;
    m_nMessage = message;
    return CreateEx(0, L"EditOrgPopupWnd", L"", WS_POPUP, RECT{0, 0, kWidth, kHeight}, m_hOwner, 0);
}

int CEditOrgPopupWnd::OnCreate() {
    m_pRoot = BindLayout(skin::kLayout);
    if (!m_pRoot) {
        // A result of -1 makes the window creation fail, so CreatePopup reports it.
        return -1;
    }
    const struct {
        CEditOfOrg* edit;
        UINT id;
        const wchar_t* node;
    } edits[] = {{&m_company, kCompanyId, skin::kCompany},
                 {&m_department, kDepartmentId, skin::kDepartment},
                 {&m_title, kTitleId, skin::kTitle}};
    for (const auto& e : edits) {
        e.edit->m_pPopup = this;
        if (!e.edit->Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, RECT{}, this, e.id)) {
            return -1;
        }
        if (IPlugin* host = m_pRoot->FindChild(e.node)) {
            host->AttachWindow(e.edit->GetSafeHwnd());
        }
        ApplySkinFont(*e.edit);
    }
    return 0;
}

void CEditOrgPopupWnd::LimitTexts() {
    for (CEditOfOrg* edit : {&m_company, &m_department, &m_title}) {
        edit->LimitText(kMaxText);
    }
}

void CEditOrgPopupWnd::ShowAt(int x, int y, const std::wstring& title, const std::wstring& company,
                              const std::wstring& department) {
    MoveWindow(x, y, kWidth, kHeight);
    // These copies are the baseline for CommitAndHide: only a text that differs from them counts
    // as a change.
    m_strTitle = title;
    m_strCompany = company;
    m_strDepartment = department;
    m_company.SetWindowText(company.c_str());
    m_department.SetWindowText(department.c_str());
    m_title.SetWindowText(title.c_str());
    ShowWindow(SW_SHOW);
    SetCapture();
    SetTimer(kRecaptureTimer, kRecaptureMs);
}

void CEditOrgPopupWnd::CommitAndHide() {
    const std::wstring company = m_company.GetWindowText();
    const std::wstring department = m_department.GetWindowText();
    const std::wstring title = m_title.GetWindowText();
    // The new texts are stored before the message is posted, because the owner reads them later,
    // when it handles the message.
    if (company != m_strCompany || department != m_strDepartment || title != m_strTitle) {
        m_strCompany = company;
        m_strDepartment = department;
        m_strTitle = title;
        if (m_hOwner && ::IsWindow(m_hOwner)) {
            ::PostMessage(m_hOwner, m_nMessage, 0, 0);
        }
    }
    KillTimer(kRecaptureTimer);
    if (GetCapture() == this) {
        ReleaseCapture();
    }
    ShowWindow(SW_HIDE);
}

void CEditOrgPopupWnd::OnTimer(UINT_PTR id) {
    // Nothing to do for a hidden popup or while the capture is held, so most of the work is
    // skipped on a tick.
    if (id != kRecaptureTimer || !IsWindowVisible() || GetCapture() == this) {
        return;
    }
    POINT cursor{};
    if (GetCursorPos(&cursor) && !OverAnEdit(cursor)) {
        SetCapture();
    }
}

bool CEditOrgPopupWnd::Contains(POINT screen) const {
    return WindowContains(*this, screen);
}

bool CEditOrgPopupWnd::OverAnEdit(POINT screen) const {
    for (const CEditOfOrg* edit : {&m_company, &m_department, &m_title}) {
        if (edit->IsWindowVisible() && WindowContains(*edit, screen)) {
            return true;
        }
    }
    return false;
}

LRESULT CEditOrgPopupWnd::OnMouseMove(WPARAM wParam, LPARAM lParam) {
    if (IsWindowVisible()) {
        // The edits need their own clicks; elsewhere the popup watches for a click outside.
        if (OverAnEdit(ScreenPoint(*this, lParam))) {
            // With the capture held, a press over an edit would go to the popup, so it is given up
            // here.
            if (GetCapture() == this) {
                ReleaseCapture();
            }
        } else if (GetCapture() != this) {
            SetCapture();
        }
    }
    return DefWindowProc(WM_MOUSEMOVE, wParam, lParam);
}

LRESULT CEditOrgPopupWnd::OnLButtonDown(WPARAM wParam, LPARAM lParam) {
    if (IsWindowVisible() && !Contains(ScreenPoint(*this, lParam))) {
        CommitAndHide();
        // The press that closes the popup ends here and does not reach the default handling.
        return 0;
    }
    return DefWindowProc(WM_LBUTTONDOWN, wParam, lParam);
}
