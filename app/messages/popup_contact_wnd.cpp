/*
 * Shows matching recipients in a small list and runs a nested message loop until one is chosen or
 * the list is dismissed. Show creates the window, which fills its rows from the candidate ids, and
 * then stays in the loop until a handler sets done. Handlers never destroy the window themselves;
 * Show does so after the loop, and the caller then reads name and number.
 */
#include "app/messages/popup_contact_wnd.h"

#include <QPainter>

#include <algorithm>

#include "app/messages/message_addr_ctrl.h"
#include "app/messages/recipient_candidates.h"
#include "app/ui/skinned_window.h"
#include "platform/ui/popup_loop.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/window_types.h"

namespace {

constexpr QColor kBorder(0xc5, 0xcc, 0xd5);
constexpr QColor kSelection(0xd9, 0xe9, 0xfb);
constexpr QColor kText(0x33, 0x33, 0x33);
constexpr int kTextMargin = 4;

// The keys the loop is to give to the pop-up; OnKeyDown handles the same four, so the two must
// change together.
bool PopupTakesKey(WPARAM key) {
    return key == VK_RETURN || key == VK_ESCAPE || key == VK_UP || key == VK_DOWN;
}

}  // namespace

CPopupContactWnd::CPopupContactWnd(const std::vector<int>& ids) : ids_(ids) {}

CPopupContactWnd::~CPopupContactWnd() {
    if (GetSafeHwnd()) {
        DestroyWindow();
    }
}

const MessageMap* CPopupContactWnd::GetMessageMap() const {
    static const MessageMap map{CWnd::GetMessageMap(),
                                {
                                    OnMessage(kRefill, &CPopupContactWnd::OnRefill),
                                    OnMessage(kClose, &CPopupContactWnd::OnClose),
                                    OnMessage(WM_LBUTTONDOWN, &CPopupContactWnd::OnLButtonDown),
                                    OnMessage(WM_KEYDOWN, &CPopupContactWnd::OnKeyDown),
                                    OnMessage(WM_MOUSEWHEEL, &CPopupContactWnd::OnMouseWheel),
                                }};
    return &map;
}

void CPopupContactWnd::Show(int y, CMessageAddrCtrl* owner, int x) {
    if (!owner || !IsWindow(owner->GetSafeHwnd())) {
        return;
    }
    owner_ = owner;
    ownerParent_ = owner->GetParent();
    // Reset so that the same object can be shown again; a leftover true would end the new loop at
    // once.
    done = false;
    if (!CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, L"SysListView32", L"",
                  WS_CHILD | WS_BORDER, RECT{x, y, x + kWidth, y + kHeight}, GetDesktopWindow(),
                  1)) {
        return;
    }
    owner->popup = this;
    // The window is created without WS_VISIBLE, so this call is what makes it appear, and
    // SWP_NOACTIVATE leaves the activation where it was.
    SetWindowPos(nullptr, x, y, kWidth, kHeight, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // The loop dispatches messages, so the owner may be destroyed meanwhile. Its handle is kept to
    // test that afterwards without touching the owner object.
    const HWND ownerHandle = owner->GetSafeHwnd();
    vexa::ui::RunPopupLoop(
        *this, [this] { return done; }, ownerParent_, PopupTakesKey);
    // A quit ends every loop of the program: nothing more to pass on here.
    DestroyWindow();
    if (IsWindow(ownerHandle)) {
        owner->popup = nullptr;
    }
}

void CPopupContactWnd::SetCandidates(const std::vector<int>& ids) {
    // The ids change at once but the rows only when the posted message is handled, so until then
    // the old rows are still shown and can be chosen.
    ids_ = ids;
    PostMessage(kRefill, 0, 0);
}

int CPopupContactWnd::OnCreate() {
    SetFont(SkinFont(), FALSE);
    FillRows();
    return 0;
}

void CPopupContactWnd::FillRows() {
    rows_.clear();
    for (const int id : ids_) {
        Row row;
        // Ids without a candidate are skipped, so a row index is not an index into ids_.
        if (FindRecipientCandidate(g_recipientCandidates, id, row.name, row.number)) {
            rows_.push_back(std::move(row));
        }
    }
    top_ = 0;
    selected_ = -1;
    // The first row starts out selected, so Enter takes the top match straight away; -1 marks an
    // empty list.
    Select(rows_.empty() ? -1 : 0);
}

int CPopupContactWnd::VisibleRows() const {
    // Two pixels go to the top and bottom border: (100 - 2) / 18 gives 5 full rows.
    return std::max(1, (kHeight - 2) / kRowHeight);
}

// Scrolls just far enough to show the row. With 5 visible rows and top_ at 0, selecting row 5
// moves top_ to 1. A row of -1 clears the selection and leaves the scroll position alone.
void CPopupContactWnd::Select(int row) {
    selected_ = row;
    if (row >= 0) {
        if (row < top_) {
            top_ = row;
        } else if (row >= top_ + VisibleRows()) {
            top_ = row - VisibleRows() + 1;
        }
    }
    Invalidate();
}

// Closes the pop-up in either case; a row out of range leaves name and number unchanged.
void CPopupContactWnd::Choose(int row) {
    if (row >= 0 && row < RowCount()) {
        name = rows_[row].name;
        number = rows_[row].number;
    }
    done = true;
}

int CPopupContactWnd::RowAt(POINT client) const {
    RECT area{};
    GetClientRect(&area);
    if (!area.Contains(client)) {
        return -1;
    }
    // With top_ at 2, a click at y = 40 gives 2 + 40 / 18 = row 4. The space below the last row
    // yields -1.
    const int row = top_ + client.y / kRowHeight;
    return row < RowCount() ? row : -1;
}

LRESULT CPopupContactWnd::OnRefill(WPARAM, LPARAM) {
    FillRows();
    return 0;
}

LRESULT CPopupContactWnd::OnClose(WPARAM, LPARAM) {
    done = true;
    return 0;
}

LRESULT CPopupContactWnd::OnLButtonDown(WPARAM wParam, LPARAM lParam) {
    // The loop hands every press elsewhere in the program to this window.
    const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    RECT area{};
    GetClientRect(&area);
    // A press inside the list but below its last row neither chooses nor closes.
    if (!area.Contains(at)) {
        done = true;
    } else if (const int row = RowAt(at); row >= 0) {
        Choose(row);
    }
    return DefWindowProc(WM_LBUTTONDOWN, wParam, lParam);
}

LRESULT CPopupContactWnd::OnKeyDown(WPARAM wParam, LPARAM lParam) {
    switch (wParam) {
        case VK_ESCAPE:
            done = true;
            return 0;
        case VK_RETURN:
            // With an empty list Enter just closes the pop-up.
            if (selected_ >= 0) {
                Choose(selected_);
            }
            done = true;
            return 0;
        // Up and Down stop at the ends of the list and do not wrap around.
        case VK_UP:
            if (selected_ > 0) {
                Select(selected_ - 1);
            }
            return 0;
        case VK_DOWN:
            if (selected_ + 1 < RowCount()) {
                Select(selected_ + 1);
            }
            return 0;
        default:
            return DefWindowProc(WM_KEYDOWN, wParam, lParam);
    }
}

LRESULT CPopupContactWnd::OnMouseWheel(WPARAM wParam, LPARAM) {
    // Each wheel message scrolls one row, whatever the size of its delta. With 8 rows and 5
    // visible, top_ stays within 0 to 3. The selection does not move and may scroll out of sight.
    const auto delta = static_cast<short>(HIWORD(wParam));
    const int last = std::max(0, RowCount() - VisibleRows());
    top_ = std::clamp(top_ + (delta > 0 ? -1 : 1), 0, last);
    Invalidate();
    return 0;
}

void CPopupContactWnd::OnPaint(QPainter& painter) {
    RECT area{};
    GetClientRect(&area);
    const QRect whole(0, 0, area.right, area.bottom);
    painter.fillRect(whole, Qt::white);
    if (HFONT font = GetFont()) {
        painter.setFont(font->font);
    }
    for (int row = top_; row < RowCount() && row < top_ + VisibleRows(); ++row) {
        const int y = (row - top_) * kRowHeight;
        if (row == selected_) {
            painter.fillRect(QRect(0, y, area.right, kRowHeight), kSelection);
        }
        painter.setPen(kText);
        // The name cell starts at 4 and is 56 wide, the number cell starts at 64 and is 116 wide;
        // longer text is cut with an ellipsis.
        const QRect nameCell(kTextMargin, y, kNameWidth - kTextMargin, kRowHeight);
        const QRect numberCell(kNameWidth + kTextMargin, y, kNumberWidth - kTextMargin, kRowHeight);
        const QFontMetrics metrics = painter.fontMetrics();
        painter.drawText(nameCell, Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(vexa::ui::ToQString(rows_[row].name), Qt::ElideRight,
                                            nameCell.width()));
        painter.drawText(numberCell, Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(vexa::ui::ToQString(rows_[row].number), Qt::ElideRight,
                                            numberCell.width()));
    }
    painter.setPen(kBorder);
    // Qt draws a rectangle's outline one pixel beyond its width and height, so it is shrunk by one
    // to keep the right and bottom edges inside the window.
    painter.drawRect(whole.adjusted(0, 0, -1, -1));
}
