/*
 * Makes a rich edit behave as a list of recipients, with the token bounds tokenStart and tokenEnd
 * and the protected character format as its shared state. A typed character goes to the edit
 * first; OnChar then finds the token around the caret, matches it against the candidates and shows
 * or closes the pop-up. A chosen candidate reaches InsertEntry, which replaces the token at the
 * stored bounds and protects the new text. Keys, mouse and the protected-text notification all use
 * ExpandToEntries to treat a protected run as one unit.
 */
#include "app/messages/message_addr_ctrl.h"

#include <algorithm>

#include "app/messages/popup_contact_wnd.h"
#include "app/messages/recipient_candidates.h"
#include "app/ui/recipient_entry.h"

namespace {

constexpr wchar_t kSeparator = L';';
// The pop-up opens this far left of the caret and this far below the caret's top.
constexpr int kPopupLeftOfCaret = 100;
constexpr int kPopupBelowCaret = 20;

}  // namespace

// For example, "Ann<123>;;456;Bob<7" gives "123" and "456": the empty piece is skipped and the
// unclosed one is dropped.
std::vector<std::wstring> ParseRecipients(const std::wstring& text) {
    std::vector<std::wstring> recipients;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t to = text.find(kSeparator, from);
        if (to == std::wstring::npos) {
            to = text.size();
        }
        const std::wstring piece = text.substr(from, to - from);
        // Moves on before the checks below, as their continue would otherwise return to the same
        // piece forever. After the last piece this is size + 1, which ends the loop.
        from = to + 1;
        if (piece.empty()) {
            continue;
        }
        const std::size_t open = piece.find(L'<');
        if (open == std::wstring::npos) {
            recipients.push_back(piece);
            continue;
        }
        const std::size_t close = piece.find(L'>', open);
        if (close != std::wstring::npos) {
            // In "Ann<123>" open is 3 and close is 7, so three characters are taken from position
            // 4.
            recipients.push_back(piece.substr(open + 1, close - open - 1));
        }
    }
    return recipients;
}

// Destroys the window while the object is still whole. Once this destructor has ended, virtual
// calls such as GetMessageMap no longer reach this class.
CMessageAddrCtrl::~CMessageAddrCtrl() {
    if (GetSafeHwnd()) {
        DestroyWindow();
    }
}

BOOL CMessageAddrCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    if (!CRichEditCtrl::Create(style, rect, parent, id)) {
        return FALSE;
    }
    // Without this flag the rich edit sends no EN_PROTECTED, and OnNotifyReflect could not take a
    // whole entry. The existing mask bits are kept.
    SetEventMask(GetEventMask() | ENM_PROTECTED);
    return TRUE;
}

const MessageMap* CMessageAddrCtrl::GetMessageMap() const {
    static const MessageMap map{CRichEditCtrl::GetMessageMap(),
                                {
                                    OnMessage(WM_KEYDOWN, &CMessageAddrCtrl::OnKeyDown),
                                    OnMessage(WM_CHAR, &CMessageAddrCtrl::OnChar),
                                    OnMessage(WM_LBUTTONUP, &CMessageAddrCtrl::OnLButtonUp),
                                }};
    return &map;
}

// The vector is not cleared first, and the returned count covers this field alone, not what the
// vector held before.
int CMessageAddrCtrl::GetRecipients(std::vector<std::wstring>& out) const {
    const std::vector<std::wstring> recipients = ParseRecipients(GetWindowText());
    out.insert(out.end(), recipients.begin(), recipients.end());
    return static_cast<int>(recipients.size());
}

// ---------------------------------------------------------------------------------------
// The token under the caret

void CMessageAddrCtrl::FindCurrentToken(long start, long end, const std::wstring& text) {
    // The bounds are kept as a half-open range. In "a;bc;d" with the caret at 3, the start walks
    // back to 2 and the end forward to 4, which gives "bc".
    const long length = static_cast<long>(text.size());
    start = std::clamp(start, 0L, length);
    tokenStart = start;
    while (tokenStart > 0 && text[tokenStart - 1] != kSeparator) {
        --tokenStart;
    }
    if (end == 0 || end >= length) {
        tokenEnd = length;
        return;
    }
    tokenEnd = std::max(end, 0L);
    while (tokenEnd < length && text[tokenEnd] != kSeparator) {
        ++tokenEnd;
    }
}

// The stored bounds may still be -1 or stem from a longer, earlier text. Such bounds give an empty
// token, where substr could throw.
std::wstring CMessageAddrCtrl::GetCurrentToken(const std::wstring& text) const {
    if (tokenStart < 0 || tokenEnd <= tokenStart || tokenEnd > static_cast<long>(text.size())) {
        return std::wstring();
    }
    return text.substr(tokenStart, tokenEnd - tokenStart);
}

// tokenEnd is one past the token, so the separator, if there is one, stands exactly there. A token
// at the end of the text has none.
bool CMessageAddrCtrl::IsSeparatorAfterToken(const std::wstring& text) const {
    return tokenEnd >= 0 && tokenEnd < static_cast<long>(text.size()) &&
           text[tokenEnd] == kSeparator;
}

// The end is exclusive, so it looks at the character at newEnd, while the start looks at the one
// before it. The unprotected ";" between entries stops both: in "Ann<1>;Bob<2>;" a caret at 9
// grows to 7 and 13.
void CMessageAddrCtrl::ExpandToEntries(long start, long end, long& newStart, long& newEnd) const {
    const long length = GetTextLength();
    newEnd = end;
    while (newEnd < length && IsProtectedAt(newEnd)) {
        ++newEnd;
    }
    newStart = start;
    while (newStart > 0 && IsProtectedAt(newStart - 1)) {
        --newStart;
    }
}

// ---------------------------------------------------------------------------------------
// Typing and completion

LRESULT CMessageAddrCtrl::OnChar(WPARAM wParam, LPARAM lParam) {
    // The handle is copied first because handling the character can destroy the window, and the
    // check below must not depend on the object. The edit also has to take the character before
    // the text is read, or the match would lag one key behind.
    const HWND self = GetSafeHwnd();
    DefWindowProc(WM_CHAR, wParam, lParam);
    if (!IsWindow(self)) {
        return 0;
    }
    long start = 0;
    long end = 0;
    GetSel(start, end);
    const std::wstring text = GetWindowText();
    // Stores the bounds in the object, where InsertEntry finds them when the user picks a row.
    FindCurrentToken(start, end, text);
    const std::wstring token = GetCurrentToken(text);
    if (token.empty()) {
        ClosePopup();
        return 0;
    }
    std::vector<int> ids;
    if (MatchRecipientCandidates(token, g_recipientCandidates, ids) > 0) {
        ShowCandidates(ids);
    } else {
        ClosePopup();
    }
    return 0;
}

// Posts the request and returns at once, so popup can still be set after this call; the pop-up
// clears it itself.
void CMessageAddrCtrl::ClosePopup() {
    if (popup) {
        popup->PostMessage(CPopupContactWnd::kClose, 0, 0);
    }
}

void CMessageAddrCtrl::ShowCandidates(const std::vector<int>& ids) {
    // Typing goes on while the list is open, so a later OnChar arrives here during the Show call
    // below and only refreshes the rows.
    if (popup) {
        popup->SetCandidates(ids);
        return;
    }
    RECT window{};
    GetWindowRect(&window);
    long start = 0;
    long end = 0;
    GetSel(start, end);
    const POINT caret = PosFromChar(end);
    // The window's left edge is the limit: a caret at x 250 opens the list 150 to the right of
    // that edge, one at x 60 right at the edge.
    const int x = std::max(window.left, window.left + caret.x - kPopupLeftOfCaret);
    const int y = window.top + caret.y + kPopupBelowCaret;
    const HWND self = GetSafeHwnd();
    CPopupContactWnd list(ids);
    list.Show(y, this, x);
    // The field may have been destroyed while the list was up, so the handle is checked before any
    // member is used. With name and number both empty, nothing was chosen.
    if (!IsWindow(self) || (list.name.empty() && list.number.empty())) {
        return;
    }
    InsertEntry(RecipientEntry(list.name, list.number));
}

// With "123" in the field, "Ann<5>;" gives "123;Ann<5>;". The whole text is set anew, not just the
// added part.
void CMessageAddrCtrl::AppendEntries(const std::wstring& entries) {
    std::wstring text = GetWindowText();
    if (!text.empty() && text.back() != kSeparator) {
        text += kSeparator;
    }
    text += entries;
    SetWindowText(text.c_str());
    SetFocus();
    const long end = GetTextLength();
    SetSel(end, end);
}

void CMessageAddrCtrl::InsertEntry(const std::wstring& entry) {
    if (entry.empty()) {
        return;
    }
    const std::wstring text = GetWindowText();
    if (tokenStart < 0 || tokenEnd < tokenStart) {
        // Not typed into yet: the token is the one around the selection.
        long start = 0;
        long end = 0;
        GetSel(start, end);
        FindCurrentToken(start, end, text);
    }
    // Has to be read before the replacement, because tokenEnd is a position in the old text.
    const bool separatorFollows = IsSeparatorAfterToken(text);
    const long length = static_cast<long>(entry.size());
    const std::wstring pasted = separatorFollows ? entry : entry + kSeparator;
    // Through the edit itself: the user's clipboard keeps what the user put there.
    SetSel(tokenStart, tokenEnd);
    ReplaceSel(pasted);
    // Selects the entry without its ";", which must stay unprotected: it is what keeps
    // ExpandToEntries from running into the next entry. For "12" replaced by "Ann<123>", positions
    // 0 to 8 are protected and the caret goes to 9.
    SetSel(tokenStart, tokenStart + length);
    SetSelectionCharFormat(
        CHARFORMAT{CFM_PROTECTED | CFM_UNDERLINE, CFE_PROTECTED | CFE_UNDERLINE});
    const long caret = tokenStart + static_cast<long>(pasted.size());
    SetSel(caret, caret);
}

// ---------------------------------------------------------------------------------------
// Keys, mouse and protected entries

LRESULT CMessageAddrCtrl::OnKeyDown(WPARAM wParam, LPARAM lParam) {
    if (wParam == VK_LEFT || wParam == VK_RIGHT) {
        long start = 0;
        long end = 0;
        GetSel(start, end);
        long newStart = start;
        long newEnd = end;
        ExpandToEntries(start, end, newStart, newEnd);
        // Returns without the default handling, which would move the caret one character further.
        // In "Ann<1>;" Right jumps from 0 to 6, and Left jumps from 6 back to 0.
        if (wParam == VK_LEFT && newStart != start) {
            SetSel(newStart, newStart);
            return 0;
        }
        if (wParam == VK_RIGHT && newEnd != end) {
            SetSel(newEnd, newEnd);
            return 0;
        }
    }
    return DefWindowProc(WM_KEYDOWN, wParam, lParam);
}

// A click inside an entry, or right beside one, selects all of it, so the caret does not come to
// rest within protected text.
LRESULT CMessageAddrCtrl::OnLButtonUp(WPARAM wParam, LPARAM lParam) {
    long start = 0;
    long end = 0;
    GetSel(start, end);
    long newStart = start;
    long newEnd = end;
    ExpandToEntries(start, end, newStart, newEnd);
    if (newStart != start || newEnd != end) {
        SetSel(newStart, newEnd);
    }
    return DefWindowProc(WM_LBUTTONUP, wParam, lParam);
}

BOOL CMessageAddrCtrl::OnNotifyReflect(const NMHDR& header, LRESULT* result) {
    if (header.code != EN_PROTECTED) {
        return FALSE;
    }
    const auto& change = reinterpret_cast<const ENPROTECTED&>(header);
    // Backspace and Delete (and a typed period, which shares Delete's code) take a whole
    // entry; nothing else may change one.
    if (change.wParam != VK_BACK && change.wParam != VK_DELETE) {
        *result = 1;
        return TRUE;
    }
    long start = 0;
    long end = 0;
    GetSel(start, end);
    long newStart = start;
    long newEnd = end;
    ExpandToEntries(start, end, newStart, newEnd);
    // Widens the selection to the whole entry and lifts its protection, so that the deletion which
    // the edit then carries out removes all of it.
    if (newStart != start || newEnd != end) {
        SetSel(newStart, newEnd);
        SetSelectionCharFormat(CHARFORMAT{CFM_PROTECTED | CFM_UNDERLINE, 0});
    }
    *result = 0;
    return TRUE;
}
