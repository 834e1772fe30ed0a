/*
 * Gives the notices their common window behaviour: BindNotice takes the window size from the
 * layout's root node and then moves the window into its corner. Two text helpers choose a greeting
 * and normalise line ends.
 */
#include "notice/notavo/notice_dialog.h"

#include "notice/notavo/setting_dlg.h"
#include "platform/ui/dialog.h"

namespace vexa::notice {

namespace {

constexpr wchar_t kMorning[] = L"早上好！动动手升级应用吧！";
constexpr wchar_t kAfternoon[] = L"下午好！动动手升级应用吧！";
constexpr wchar_t kEvening[] = L"晚上好！动动手升级应用吧！";

// Template 102: 320 x 200 dialog units, topmost, no task-bar button.
const DialogTemplate& NoticeTemplate() {
    static const DialogTemplate notice{WS_POPUP, 320, 200, L"", WS_EX_TOPMOST | WS_EX_TOOLWINDOW};
    return notice;
}

}  // namespace

void PlaceBottomRight(CWnd& window) {
    const RECT area = GetWorkArea();
    // An empty or inverted work area offers no corner to aim at, so the window stays where it is.
    if (area.right <= area.left || area.bottom <= area.top) {
        return;
    }
    RECT rect{};
    window.GetWindowRect(&rect);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    // With a work area ending at 1920 x 1040, a 400 x 300 window gets its top left corner at
    // (1520, 740).
    window.MoveWindow(area.right - width, area.bottom - height, width, height);
}

std::wstring GreetingForHour(int hour) {
    if (hour < 12) {
        return kMorning;
    }
    return hour < 18 ? kAfternoon : kEvening;
}

std::wstring WithCarriageReturns(const std::wstring& text) {
    std::wstring result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "a\nb\r\nc" becomes "a\r\nb\r\nc"; testing i == 0 first keeps text[i - 1] in range.
        if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r')) {
            result += L'\r';
        }
        result += text[i];
    }
    return result;
}

}  // namespace vexa::notice

CNoticeDialog::CNoticeDialog(vexa::notice::NoticeKind kind, CWnd* parent)
    : CSkinDialog(vexa::notice::NoticeTemplate(), parent), kind_(kind) {}

IPlugin* CNoticeDialog::BindNotice(const wchar_t* layout) {
    IPlugin* root = BindLayout(layout);
    if (root) {
        MoveWindow(0, 0, root->GetWidth(), root->GetHeight());
    }
    // Comes after the resize, because the corner is worked out from the window's current size.
    vexa::notice::PlaceBottomRight(*this);
    return root;
}

LRESULT CNoticeDialog::OnOptionNode(IPlugin*, int, int) {
    CSettingDlg settings(kind_, this);
    settings.DoModal();
    return 0;
}
