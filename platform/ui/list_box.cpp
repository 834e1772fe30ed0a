/*
 * Keeps a list box's rows, selection and scroll position in the CListBox object; the Qt widget
 * beneath holds none of them. The public methods send LB_ messages to the window, and
 * DefWindowProc does the work on rows_, selected_, top_ and itemHeight_, so code that sends the
 * messages directly meets the same rules. Mouse, wheel and key messages arrive there too, and
 * selection by the user goes through SelectByUser, which notifies the parent where LB_SETCURSEL
 * does not. OnPaint draws from top_ downwards, either plainly or by handing each row to DrawItem.
 */
#include "platform/ui/list_box.h"

#include <QFontMetrics>
#include <QPainter>
#include <QWidget>

#include <algorithm>

#include "platform/ui/drawing.h"
#include "platform/ui/window_widget.h"

namespace {

constexpr int kWheelRows = 3;
constexpr COLORREF kWindowColour = RGB(255, 255, 255);
constexpr COLORREF kTextColour = RGB(0, 0, 0);
constexpr COLORREF kHighlightColour = RGB(51, 153, 255);
constexpr COLORREF kHighlightTextColour = RGB(255, 255, 255);

class ListBoxWidget : public vexa::ui::WindowWidget<QWidget> {
  public:
    ListBoxWidget(CWnd* owner, QWidget* parent) : WindowWidget(owner, parent, false) {
        // Tracking brings mouse moves with no button held; click focus lets a press on the list
        // give it the keyboard, which OnKeyDown depends on.
        setMouseTracking(true);
        setFocusPolicy(Qt::ClickFocus);
    }
};

}  // namespace

vexa::ui::WindowWidgetBase* CListBox::CreateWidget(QWidget* parent) {
    return new ListBoxWidget(this, parent);
}

BOOL CListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::CreateEx(0, L"LISTBOX", L"", style, rect, parent ? parent->GetSafeHwnd() : nullptr,
                          id);
}

int CListBox::AddString(const wchar_t* text) {
    return static_cast<int>(
        ::SendMessage(GetSafeHwnd(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
}

int CListBox::InsertString(int index, const wchar_t* text) {
    return static_cast<int>(::SendMessage(GetSafeHwnd(), LB_INSERTSTRING,
                                          static_cast<WPARAM>(index),
                                          reinterpret_cast<LPARAM>(text)));
}

int CListBox::DeleteString(int index) {
    return static_cast<int>(
        ::SendMessage(GetSafeHwnd(), LB_DELETESTRING, static_cast<WPARAM>(index), 0));
}

void CListBox::ResetContent() {
    ::SendMessage(GetSafeHwnd(), LB_RESETCONTENT, 0, 0);
}

// Without a window the answer is LB_ERR (-1), not 0, so callers must not treat the count as
// unsigned.
int CListBox::GetCount() const {
    return GetSafeHwnd() ? static_cast<int>(::SendMessage(GetSafeHwnd(), LB_GETCOUNT, 0, 0))
                         : static_cast<int>(LB_ERR);
}

// LB_GETTEXT takes a std::wstring pointer in lParam here, not a character buffer. The text is
// cleared first, so it is empty on failure; the result is its length, or LB_ERR.
int CListBox::GetText(int index, std::wstring& text) const {
    text.clear();
    return GetSafeHwnd() ? static_cast<int>(::SendMessage(GetSafeHwnd(), LB_GETTEXT,
                                                          static_cast<WPARAM>(index),
                                                          reinterpret_cast<LPARAM>(&text)))
                         : static_cast<int>(LB_ERR);
}

// An index out of range gives LB_ERR, which can't be told apart from a stored value of -1.
DWORD_PTR CListBox::GetItemData(int index) const {
    return static_cast<DWORD_PTR>(
        ::SendMessage(GetSafeHwnd(), LB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}

int CListBox::SetItemData(int index, DWORD_PTR data) {
    return static_cast<int>(::SendMessage(GetSafeHwnd(), LB_SETITEMDATA, static_cast<WPARAM>(index),
                                          static_cast<LPARAM>(data)));
}

int CListBox::SetCurSel(int index) {
    return static_cast<int>(
        ::SendMessage(GetSafeHwnd(), LB_SETCURSEL, static_cast<WPARAM>(index), 0));
}

int CListBox::GetCurSel() const {
    return GetSafeHwnd() ? static_cast<int>(::SendMessage(GetSafeHwnd(), LB_GETCURSEL, 0, 0))
                         : static_cast<int>(LB_ERR);
}

// The handler ignores the index: one height applies to all rows.
int CListBox::SetItemHeight(int index, UINT height) {
    return static_cast<int>(::SendMessage(GetSafeHwnd(), LB_SETITEMHEIGHT,
                                          static_cast<WPARAM>(index), static_cast<LPARAM>(height)));
}

int CListBox::GetItemHeight(int index) const {
    return static_cast<int>(
        ::SendMessage(GetSafeHwnd(), LB_GETITEMHEIGHT, static_cast<WPARAM>(index), 0));
}

int CListBox::GetItemRect(int index, RECT* rect) const {
    return static_cast<int>(::SendMessage(GetSafeHwnd(), LB_GETITEMRECT, static_cast<WPARAM>(index),
                                          reinterpret_cast<LPARAM>(rect)));
}

int CListBox::GetTopIndex() const {
    return static_cast<int>(::SendMessage(GetSafeHwnd(), LB_GETTOPINDEX, 0, 0));
}

int CListBox::SetTopIndex(int index) {
    return static_cast<int>(
        ::SendMessage(GetSafeHwnd(), LB_SETTOPINDEX, static_cast<WPARAM>(index), 0));
}

int CListBox::RowHeight() const {
    if (itemHeight_ > 0) {
        return itemHeight_;
    }
    const HFONT font = GetFont() ? GetFont() : GetStockObject(DEFAULT_GUI_FONT);
    // RowAt and VisibleRows divide by this height, so it must never fall below 1.
    return std::max(1, QFontMetrics(font->font).height() + 2);
}

int CListBox::RowAt(int y) const {
    // Tested before the division, which truncates toward zero: with rows 16 high, y = -5 would
    // otherwise land on the top row. With top_ = 10, y = 40 gives row 10 + 2 = 12.
    if (y < 0) {
        return -1;
    }
    const int row = top_ + y / RowHeight();
    return row < static_cast<int>(rows_.size()) ? row : -1;
}

int CListBox::VisibleRows() const {
    RECT client{};
    GetClientRect(&client);
    // Counts whole rows only: a height of 100 with rows of 16 gives 6, although part of a seventh
    // is painted. The minimum of 1 keeps paging and scrolling moving in a window lower than one
    // row.
    return std::max(1, client.Height() / RowHeight());
}

int CListBox::ScrollTo(int top) {
    const int count = static_cast<int>(rows_.size());
    // The furthest top leaves the last page full: 20 rows with 6 visible stop at 14, and a list
    // that fits stays at 0. Calling this with the current top_ re-applies the limit after the row
    // count or window size has changed.
    const int clamped = std::clamp(top, 0, std::max(0, count - VisibleRows()));
    if (clamped != top_) {
        top_ = clamped;
        Invalidate();
    }
    return top_;
}

void CListBox::EnsureVisible(int index) {
    if (index < 0) {
        return;
    }
    if (index < top_) {
        ScrollTo(index);
    } else if (index >= top_ + VisibleRows()) {
        // Scrolls just far enough to make the row the last whole one: with 6 visible, row 12 puts
        // row 7 at the top.
        ScrollTo(index - VisibleRows() + 1);
    }
}

void CListBox::Notify(WORD code) {
    if ((GetStyle() & LBS_NOTIFY) == 0) {
        return;
    }
    if (CWnd* parent = GetParent()) {
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID()), code),
                            reinterpret_cast<LPARAM>(GetSafeHwnd()));
    }
}

void CListBox::SelectByUser(int index) {
    // RowAt gives -1 for a click below the last row, which thus leaves the selection as it was.
    // Choosing the selected row again sends no notification.
    if (index < 0 || index == selected_) {
        return;
    }
    selected_ = index;
    EnsureVisible(index);
    Invalidate();
    // Comes last because the parent runs its handler inside this call and may query or change the
    // list; the new selection and scroll position must already be in place.
    Notify(LBN_SELCHANGE);
}

LRESULT CListBox::OnKeyDown(WPARAM key) {
    const int count = static_cast<int>(rows_.size());
    // Besides having nothing to select, an empty list would give the clamp below an upper bound of
    // -1, under its lower bound of 0.
    if (count == 0) {
        return 0;
    }
    const int page = VisibleRows();
    // With nothing selected this starts at -1, so Down reaches row 0 without a special case, and
    // Page Down with 6 visible rows reaches row 5. Results beyond either end are clamped at the
    // bottom.
    int to = selected_;
    switch (key) {
        case VK_UP:
            to = selected_ < 0 ? 0 : selected_ - 1;
            break;
        case VK_DOWN:
            to = selected_ + 1;
            break;
        case VK_PRIOR:
            to = selected_ - page;
            break;
        case VK_NEXT:
            to = selected_ + page;
            break;
        case VK_HOME:
            to = 0;
            break;
        case VK_END:
            to = count - 1;
            break;
        default:
            return CWnd::DefWindowProc(WM_KEYDOWN, key, 0);
    }
    SelectByUser(std::clamp(to, 0, count - 1));
    return 0;
}

LRESULT CListBox::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const int count = static_cast<int>(rows_.size());
    // Has a meaning only for messages that carry a row in wParam; the narrowing turns an index of
    // -1 passed through WPARAM back into -1.
    const int index = static_cast<int>(wParam);
    const bool inRange = index >= 0 && index < count;
    switch (message) {
        case LB_ADDSTRING:
        case LB_INSERTSTRING: {
            const auto* text = reinterpret_cast<const wchar_t*>(lParam);
            // An insertion index out of range appends: in a list of 3 rows, both -1 and 7 insert
            // at 3.
            const int at = message == LB_ADDSTRING || index < 0 || index > count ? count : index;
            rows_.insert(rows_.begin() + at, Row{text ? text : L"", 0});
            // Keeps the same row selected when one is inserted at or above it: selection 2 becomes
            // 3 after an insertion at 2. No selection (-1) is never moved, as `at` is at least 0.
            if (selected_ >= at) {
                ++selected_;
            }
            Invalidate();
            return at;
        }
        case LB_DELETESTRING:
            if (!inRange) {
                return LB_ERR;
            }
            rows_.erase(rows_.begin() + index);
            // Deleting the selected row clears the selection; deleting one above it moves the
            // index down by one so that it still names the same row.
            selected_ = selected_ == index ? -1 : selected_ > index ? selected_ - 1 : selected_;
            // Fewer rows may put top_ past its limit. ScrollTo repaints only when top_ changes, so
            // the Invalidate that follows is still needed.
            ScrollTo(top_);
            Invalidate();
            return static_cast<LRESULT>(rows_.size());
        case LB_RESETCONTENT:
            rows_.clear();
            selected_ = -1;
            top_ = 0;
            Invalidate();
            return 0;
        case LB_GETCOUNT:
            return count;
        case LB_GETTEXT:
            if (!inRange) {
                return LB_ERR;
            }
            if (auto* text = reinterpret_cast<std::wstring*>(lParam)) {
                *text = rows_[static_cast<size_t>(index)].text;
            }
            // The length is returned even when no string was passed, so a null lParam asks for the
            // length alone.
            return static_cast<LRESULT>(rows_[static_cast<size_t>(index)].text.size());
        case LB_GETITEMDATA:
            return inRange ? static_cast<LRESULT>(rows_[static_cast<size_t>(index)].data) : LB_ERR;
        case LB_SETITEMDATA:
            if (!inRange) {
                return LB_ERR;
            }
            rows_[static_cast<size_t>(index)].data = static_cast<DWORD_PTR>(lParam);
            return 0;
        case LB_SETCURSEL:
            // An index out of range clears the selection and returns LB_ERR. That includes -1, the
            // usual way to clear it, so LB_ERR is then the expected answer.
            selected_ = inRange ? index : -1;
            EnsureVisible(selected_);
            Invalidate();
            return inRange ? selected_ : LB_ERR;
        case LB_GETCURSEL:
            return selected_;
        case LB_SETITEMHEIGHT:
            if (lParam <= 0 || lParam > 255) {
                return LB_ERR;
            }
            itemHeight_ = static_cast<int>(lParam);
            Invalidate();
            return 0;
        case LB_GETITEMHEIGHT:
            return RowHeight();
        case LB_GETITEMRECT: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            if (!inRange || !rect) {
                return LB_ERR;
            }
            RECT client{};
            GetClientRect(&client);
            // Rows above the top get negative coordinates: with top_ = 5 and a height of 16, row 3
            // spans -32 to -16.
            const int top = (index - top_) * RowHeight();
            *rect = RECT{0, top, client.right, top + RowHeight()};
            return 0;
        }
        case LB_GETTOPINDEX:
            return top_;
        case LB_SETTOPINDEX:
            // Row 0 is accepted for an empty list too, so resetting the scroll position needs no
            // check by the caller.
            if (!inRange && !(index == 0 && count == 0)) {
                return LB_ERR;
            }
            ScrollTo(index);
            return 0;
        case WM_LBUTTONDOWN:
            SelectByUser(RowAt(GET_Y_LPARAM(lParam)));
            return 0;
        case WM_LBUTTONDBLCLK:
            if (RowAt(GET_Y_LPARAM(lParam)) >= 0) {
                Notify(LBN_DBLCLK);
            }
            return 0;
        case WM_KEYDOWN:
            return OnKeyDown(wParam);
        case WM_MOUSEWHEEL: {
            // The high word is signed: one notch toward the user is -120, so notches is -1 and
            // top_ grows by 3. A turn smaller than a full notch divides to 0 and goes to the base
            // class.
            const int notches = static_cast<std::int16_t>(HIWORD(wParam)) / WHEEL_DELTA;
            if (count <= VisibleRows() || notches == 0) {
                break;  // nothing to scroll: the parent may take it
            }
            ScrollTo(top_ - notches * kWheelRows);
            return 0;
        }
        case WM_SIZE:
            // A taller window shows more rows, so the old top_ could leave a gap below the last
            // one.
            ScrollTo(top_);
            break;
        case WM_NCDESTROY:
            // A window made again starts empty.
            rows_.clear();
            selected_ = -1;
            top_ = 0;
            itemHeight_ = 0;
            break;
        default:
            break;
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}

// The structure and its painter belong to the OnPaint in progress, so the parent has to draw
// before it returns and must not keep the pointers.
void CListBox::DrawItem(DRAWITEMSTRUCT* drawItem) {
    if (CWnd* parent = GetParent()) {
        parent->SendMessage(WM_DRAWITEM, GetDlgCtrlID(), reinterpret_cast<LPARAM>(drawItem));
    }
}

void CListBox::PaintPlainRow(QPainter& painter, int index, const RECT& rect) const {
    const bool selected = index == selected_;
    FillSolidRect(painter, rect, selected ? kHighlightColour : kWindowColour);
    RECT text = rect;
    text.left += 2;
    DrawText(painter, rows_[static_cast<size_t>(index)].text, text, GetFont(),
             selected ? kHighlightTextColour : kTextColour, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
}

void CListBox::OnPaint(QPainter& painter) {
    RECT client{};
    GetClientRect(&client);
    const int height = RowHeight();
    const bool ownerDrawn = (GetStyle() & LBS_OWNERDRAWFIXED) != 0;
    const HWND self = GetSafeHwnd();
    int y = 0;
    // The size is read again for each row because the parent's drawing code runs inside the loop
    // and may change the list. A last row that fits only in part is drawn as well.
    for (int index = top_; index < static_cast<int>(rows_.size()) && y < client.bottom;
         ++index, y += height) {
        const RECT rect{0, y, client.right, y + height};
        if (!ownerDrawn) {
            PaintPlainRow(painter, index, rect);
            continue;
        }
        DRAWITEMSTRUCT draw;
        draw.CtlID = GetDlgCtrlID();
        draw.itemID = static_cast<UINT>(index);
        draw.itemState =
            (index == selected_ ? ODS_SELECTED : 0) | (CWnd::GetFocus() == this ? ODS_FOCUS : 0);
        draw.hwndItem = self;
        draw.painter = &painter;
        draw.rcItem = rect;
        draw.itemData = rows_[static_cast<size_t>(index)].data;
        DrawItem(&draw);
        // The parent may destroy the window while it draws. The handle was copied before the loop
        // so that this test needs nothing from the object, and painting stops at once.
        if (!IsWindow(self)) {
            return;
        }
    }
    // The rows cover only their own height, so the space below the last one is filled here, for
    // owner-drawn lists too.
    if (y < client.bottom) {
        FillSolidRect(painter, RECT{0, y, client.right, client.bottom}, kWindowColour);
    }
}
