/*
 * Implements a rich edit control on top of QTextEdit, with underline and a protected mark as its
 * character effects. Typed characters, Backspace, Enter and text from an input method meet in
 * WM_CHAR, Delete is taken from WM_KEYDOWN, and cut and paste are caught in the widget. Before
 * these change the text they ask MayChange, which may put the question to the parent window. The
 * parent's handler can move the selection or destroy the control, so the cursor is fetched again
 * after the answer. Positions count characters of the Qt document from 0.
 */
#include "platform/ui/rich_edit.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>

#include <algorithm>

#include "platform/ui/qt_text.h"
#include "platform/ui/window_widget.h"

namespace {

constexpr UINT WM_CUT = 0x0300;
constexpr UINT WM_PASTE = 0x0302;
// Qt stores this property with the character format but gives it no meaning, so protection holds
// only where the code here checks it.
constexpr int kProtectedProperty = QTextFormat::UserProperty + 0x70;

bool HasEffects(const QTextCharFormat& format) {
    return format.fontUnderline() || format.boolProperty(kProtectedProperty);
}

}  // namespace

// Reaches the control's private checks from its widget.
class RichEditAccess {
  public:
    static bool MayChange(CRichEditCtrl* edit, UINT message, WPARAM wParam, long from, long to) {
        return edit->MayChange(message, wParam, from, to);
    }
};

namespace {

class RichEditWidget : public vexa::ui::WindowWidget<QTextEdit> {
  public:
    RichEditWidget(CWnd* owner, QWidget* parent) : WindowWidget(owner, parent, true) {
        setAcceptRichText(false);
        setAcceptDrops(false);
        setTabChangesFocus(true);
        setFrameShape(QFrame::NoFrame);
        // What the user types never takes the effects of the text beside it.
        QObject::connect(this, &QTextEdit::cursorPositionChanged, this, [this] {
            // (With a selection the call would take the effects off the selected text.)
            if (!textCursor().hasSelection() && HasEffects(currentCharFormat())) {
                setCurrentCharFormat(QTextCharFormat());
            }
        });
    }
    void SetText(const QString& text) override {
        setPlainText(text);
        setCurrentCharFormat(QTextCharFormat());
    }
    QString Text() override { return toPlainText(); }

  protected:
    // Mouse input lands on the viewport: it reaches the window as messages too.
    bool viewportEvent(QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
            type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove) {
            bool result = false;
            // When the routing takes the event, its result is final and QTextEdit does not see the
            // mouse input.
            if (RouteEvent(event, result)) {
                return result;
            }
        }
        return QTextEdit::viewportEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        // QTextEdit would cut by itself, past the WM_CHAR path, so the question has to come before
        // the key is passed on.
        if (event->matches(QKeySequence::Cut) && !MayChangeSelection(WM_CUT)) {
            return;
        }
        QTextEdit::keyPressEvent(event);
    }
    // Text that an input method commits arrives as typed characters, so that the window sees
    // it as WM_CHAR and protected text stays guarded.
    void inputMethodEvent(QInputMethodEvent* event) override {
        const QString commit = event->commitString();
        CWnd* owner = Owner();
        if (commit.isEmpty() || !owner) {
            QTextEdit::inputMethodEvent(event);
            return;
        }
        // Qt gets the composition text without the commit string; otherwise the committed text
        // would be inserted twice, once by Qt and once through WM_CHAR.
        QInputMethodEvent preeditOnly(event->preeditString(), event->attributes());
        QTextEdit::inputMethodEvent(&preeditOnly);
        const HWND handle = owner->GetSafeHwnd();
        for (const QChar ch : commit) {
            // Checked before each character, because a handler of the previous one may have
            // destroyed the window.
            if (!IsWindow(handle)) {
                break;
            }
            owner->SendMessage(WM_CHAR, ch.unicode(), 0);
        }
    }
    bool canInsertFromMimeData(const QMimeData* source) const override { return source->hasText(); }
    void insertFromMimeData(const QMimeData* source) override {
        if (!source->hasText() || !MayChangeSelection(WM_PASTE)) {
            return;
        }
        // Taken after the question, since the parent may have changed the selection. The empty
        // format keeps pasted text free of underline and protection, and insertText replaces what
        // is selected.
        QTextCursor cursor = textCursor();
        cursor.insertText(source->text(), QTextCharFormat());
        setTextCursor(cursor);
    }

  private:
    // Without a selection both ends are the caret position, which MayChange treats as an insertion
    // there.
    bool MayChangeSelection(UINT message) {
        auto* edit = static_cast<CRichEditCtrl*>(Owner());
        const QTextCursor cursor = textCursor();
        return !edit || RichEditAccess::MayChange(edit, message, 0, cursor.selectionStart(),
                                                  cursor.selectionEnd());
    }
};

QTextEdit* TextEditOf(const CWnd* window) {
    return qobject_cast<QTextEdit*>(window->GetWidget());
}

long DocumentLength(const QTextEdit* edit) {
    // A Qt document always ends in a paragraph separator that characterCount includes: "abc"
    // counts 4 and has length 3.
    return std::max(0, edit->document()->characterCount() - 1);
}

}  // namespace

vexa::ui::WindowWidgetBase* CRichEditCtrl::CreateWidget(QWidget* parent) {
    return new RichEditWidget(this, parent);
}

BOOL CRichEditCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    // Created without WS_VISIBLE, so that wrapping, scroll bars and the read-only state are in
    // place before the control first appears; the visible style is honoured at the end.
    const BOOL created = CWnd::CreateEx(0, L"RichEdit20W", L"", style & ~WS_VISIBLE, rect,
                                        parent ? parent->GetSafeHwnd() : nullptr, id);
    if (!created) {
        return FALSE;
    }
    if (QTextEdit* edit = TextEditOf(this)) {
        const bool lines = (style & ES_MULTILINE) != 0;
        edit->setLineWrapMode(lines ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
        edit->setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded
                                                              : Qt::ScrollBarAlwaysOff);
        edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        edit->setReadOnly((style & ES_READONLY) != 0);
    }
    if (style & WS_VISIBLE) {
        ShowWindow(SW_SHOWNA);
    }
    return TRUE;
}

DWORD CRichEditCtrl::SetEventMask(DWORD mask) {
    const DWORD old = eventMask_;
    eventMask_ = mask;
    return old;
}

void CRichEditCtrl::GetSel(long& start, long& end) const {
    const QTextEdit* edit = TextEditOf(this);
    if (!edit) {
        start = end = 0;
        return;
    }
    const QTextCursor cursor = edit->textCursor();
    start = cursor.selectionStart();
    end = cursor.selectionEnd();
}

// Both ends are clamped to the text, and a negative end means the end of the text: with ten
// characters, SetSel(0, -1) selects 0 to 10. The first setPosition places the anchor, the second
// moves only the caret.
void CRichEditCtrl::SetSel(long start, long end) {
    QTextEdit* edit = TextEditOf(this);
    if (!edit) {
        return;
    }
    const long length = DocumentLength(edit);
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(static_cast<int>(std::clamp(start, 0L, length)));
    cursor.setPosition(static_cast<int>(end < 0 ? length : std::clamp(end, 0L, length)),
                       QTextCursor::KeepAnchor);
    edit->setTextCursor(cursor);
}

// The program's own replacement does not go through MayChange and ignores the read-only state, so
// a parent can use it on protected text.
void CRichEditCtrl::ReplaceSel(const std::wstring& text) {
    QTextEdit* edit = TextEditOf(this);
    if (!edit) {
        return;
    }
    QTextCursor cursor = edit->textCursor();
    cursor.insertText(vexa::ui::ToQString(text), QTextCharFormat());
    edit->setTextCursor(cursor);
}

BOOL CRichEditCtrl::SetSelectionCharFormat(const CHARFORMAT& format) {
    QTextEdit* edit = TextEditOf(this);
    if (!edit) {
        return FALSE;
    }
    // Holds just the effects named in the mask; merging then leaves the other effects of the
    // selected text as they were.
    QTextCharFormat change;
    if (format.dwMask & CFM_UNDERLINE) {
        change.setFontUnderline((format.dwEffects & CFE_UNDERLINE) != 0);
    }
    if (format.dwMask & CFM_PROTECTED) {
        change.setProperty(kProtectedProperty, (format.dwEffects & CFE_PROTECTED) != 0);
    }
    QTextCursor cursor = edit->textCursor();
    cursor.mergeCharFormat(change);
    return TRUE;
}

CHARFORMAT CRichEditCtrl::GetSelectionCharFormat() const {
    // Starts with both effects set and clears each one that some character lacks, so an effect is
    // reported only when the whole range has it. One plain character among five underlined ones
    // clears CFE_UNDERLINE.
    CHARFORMAT format{CFM_UNDERLINE | CFM_PROTECTED, CFE_UNDERLINE | CFE_PROTECTED};
    const QTextEdit* edit = TextEditOf(this);
    if (!edit) {
        return CHARFORMAT{};
    }
    const QTextCursor selection = edit->textCursor();
    int from = selection.selectionStart();
    const int to = selection.selectionEnd();
    if (from == to) {
        // A bare caret reports the character before it; at position 0 there is none, and the
        // result has no effects.
        from = std::max(0, to - 1);
    }
    if (from == to) {
        return CHARFORMAT{format.dwMask, 0};
    }
    for (int position = from; position < to; ++position) {
        QTextCursor probe(edit->document());
        // A Qt cursor gives the format of the character before it, so the character at index 4 is
        // read from position 5.
        probe.setPosition(position + 1);
        const QTextCharFormat one = probe.charFormat();
        if (!one.fontUnderline()) {
            format.dwEffects &= ~CFE_UNDERLINE;
        }
        if (!one.boolProperty(kProtectedProperty)) {
            format.dwEffects &= ~CFE_PROTECTED;
        }
    }
    return format;
}

bool CRichEditCtrl::IsProtectedAt(long position) const {
    const QTextEdit* edit = TextEditOf(this);
    // The valid indexes run from 0 to the length less one, so callers may ask about the places
    // just before and just after the text and get false.
    if (!edit || position < 0 || position >= DocumentLength(edit)) {
        return false;
    }
    QTextCursor probe(edit->document());
    probe.setPosition(static_cast<int>(position + 1));
    return probe.charFormat().boolProperty(kProtectedProperty);
}

long CRichEditCtrl::GetTextLength() const {
    const QTextEdit* edit = TextEditOf(this);
    return edit ? DocumentLength(edit) : 0;
}

POINT CRichEditCtrl::PosFromChar(long position) const {
    const QTextEdit* edit = TextEditOf(this);
    if (!edit) {
        return POINT{};
    }
    QTextCursor at(edit->document());
    at.setPosition(static_cast<int>(std::clamp(position, 0L, DocumentLength(edit))));
    // cursorRect answers in viewport coordinates; the mapping turns them into those of the whole
    // widget.
    const QPoint corner = edit->viewport()->mapTo(edit, edit->cursorRect(at).topLeft());
    return POINT{corner.x(), corner.y()};
}

bool CRichEditCtrl::TouchesProtected(long from, long to) const {
    if (from == to) {
        // An insertion changes protected text only inside a protected run.
        return IsProtectedAt(from - 1) && IsProtectedAt(from);
    }
    for (long position = from; position < to; ++position) {
        if (IsProtectedAt(position)) {
            return true;
        }
    }
    return false;
}

// Decides whether a user's change to the range from..to may go ahead. Plain text passes at once;
// for protected text the parent is asked, and any nonzero answer refuses.
bool CRichEditCtrl::MayChange(UINT message, WPARAM wParam, long from, long to) {
    if (!TouchesProtected(from, to)) {
        return true;
    }
    // A program that did not ask for the notification gets protected text that the user cannot
    // change.
    if (!(eventMask_ & ENM_PROTECTED)) {
        return false;
    }
    ENPROTECTED info;
    info.nmhdr = NMHDR{GetSafeHwnd(), GetDlgCtrlID(), EN_PROTECTED};
    info.msg = message;
    info.wParam = wParam;
    info.chrg = CHARRANGE{static_cast<LONG>(from), static_cast<LONG>(to)};
    LRESULT refused = 0;
    if (CWnd* parent = GetParent()) {
        // The structure is on the stack, so the receiver may use the pointer only during this
        // call; SendMessage returns once it is handled.
        refused = parent->SendMessage(WM_NOTIFY, GetDlgCtrlID(), reinterpret_cast<LPARAM>(&info));
    } else {
        OnNotifyReflect(info.nmhdr, &refused);
    }
    // The handler may have destroyed the control, and callers go on to use the widget after a true
    // answer.
    return refused == 0 && GetSafeHwnd() != nullptr;
}

void CRichEditCtrl::InsertTyped(wchar_t ch) {
    QTextEdit* edit = TextEditOf(this);
    if (!edit || edit->isReadOnly()) {
        return;
    }
    const QTextCursor before = edit->textCursor();
    if (!MayChange(WM_CHAR, ch, before.selectionStart(), before.selectionEnd())) {
        return;
    }
    // Not the cursor from before the question: the handler may have moved the selection, and the
    // character replaces what is selected now.
    QTextCursor cursor = edit->textCursor();
    cursor.insertText(vexa::ui::ToQString(std::wstring(1, ch)), QTextCharFormat());
    edit->setTextCursor(cursor);
}

void CRichEditCtrl::DeleteBackward() {
    QTextEdit* edit = TextEditOf(this);
    if (!edit || edit->isReadOnly()) {
        return;
    }
    const QTextCursor before = edit->textCursor();
    const long to = before.selectionEnd();
    // Without a selection the range is the one character before the caret: 4 to 5 for a caret at
    // 5, and empty at 0, where nothing happens.
    const long from = before.hasSelection() ? before.selectionStart() : std::max(0L, to - 1);
    if (from == to || !MayChange(WM_CHAR, VK_BACK, from, to)) {
        return;
    }
    // The parent may have widened the selection to take a whole protected entry.
    QTextCursor cursor = edit->textCursor();
    if (!cursor.hasSelection()) {
        cursor.deletePreviousChar();
    } else {
        cursor.removeSelectedText();
    }
    edit->setTextCursor(cursor);
}

void CRichEditCtrl::DeleteForward() {
    QTextEdit* edit = TextEditOf(this);
    if (!edit || edit->isReadOnly()) {
        return;
    }
    const QTextCursor before = edit->textCursor();
    const long from = before.selectionStart();
    const long to =
        before.hasSelection() ? before.selectionEnd() : std::min(DocumentLength(edit), from + 1);
    // The message and key passed here let the parent tell Delete from Backspace, which arrives as
    // WM_CHAR.
    if (from == to || !MayChange(WM_KEYDOWN, VK_DELETE, from, to)) {
        return;
    }
    // Fetched anew so that a selection the parent set while answering is removed whole.
    QTextCursor cursor = edit->textCursor();
    if (!cursor.hasSelection()) {
        cursor.deleteChar();
    } else {
        cursor.removeSelectedText();
    }
    edit->setTextCursor(cursor);
}

LRESULT CRichEditCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_KEYDOWN:
            if (wParam == VK_DELETE) {
                DeleteForward();
                return 0;
            }
            // These keys stand for characters: the edit takes them as WM_CHAR, like the rest.
            if (wParam == VK_BACK || (wParam == VK_RETURN && (GetStyle() & ES_MULTILINE))) {
                SendMessage(WM_CHAR, wParam == VK_BACK ? 0x08 : 0x0D, 0);
                return 0;
            }
            break;
        case WM_CHAR: {
            const auto ch = static_cast<wchar_t>(wParam);
            if (ch == 0x08) {
                DeleteBackward();
                return 0;
            }
            if (ch == 0x0D) {
                // Stored as a newline, which Qt's insertText turns into a new paragraph.
                InsertTyped(L'\n');
                return 0;
            }
            // Control characters below 0x20 and 0x7F are not inserted as text.
            if (ch >= 0x20 && ch != 0x7F) {
                InsertTyped(ch);
                return 0;
            }
            break;  // control characters of shortcuts: the edit's own handling
        }
        default:
            break;
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}
