/*
 * Backs CEdit with a Qt widget picked at creation: a QPlainTextEdit when the style has
 * ES_MULTILINE, a QLineEdit otherwise. SetSel and LimitText send window messages to the control
 * itself, and DefWindowProc carries them out on whichever widget it finds by qobject_cast. In the
 * other direction, the widget's textChanged signal and the focus messages end in Notify, which
 * sends WM_COMMAND to the parent. Create has to record the style in creating_ before it calls
 * CWnd::CreateEx, because CreateWidget reads it there.
 */
#include "platform/ui/edit.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QTextCursor>

#include <algorithm>
#include <utility>

#include "platform/ui/window_widget.h"

namespace {

class EditWidget : public vexa::ui::WindowWidget<QLineEdit> {
  public:
    EditWidget(CWnd* owner, QWidget* parent) : WindowWidget(owner, parent, true) {}
    void SetText(const QString& text) override { setText(text); }
    QString Text() override { return text(); }
};

class MultiLineEditWidget : public vexa::ui::WindowWidget<QPlainTextEdit> {
  public:
    MultiLineEditWidget(CWnd* owner, QWidget* parent) : WindowWidget(owner, parent, true) {}
    void SetText(const QString& text) override { setPlainText(text); }
    QString Text() override { return toPlainText(); }
};

// A selection from `start` to `end` (-1: the end of the text) within a text of `length`.
std::pair<int, int> ClampedSelection(WPARAM start, LPARAM end, int length) {
    // The cast turns a start of -1, widened to WPARAM by SetSel, back into -1, which clamps to 0.
    // In a text of length 5, (2, -1) gives {2, 5} and (3, 99) gives {3, 5}.
    const int from = std::clamp(static_cast<int>(start), 0, length);
    const int to = end < 0 ? length : std::clamp(static_cast<int>(end), 0, length);
    return {from, to};
}

}  // namespace

vexa::ui::WindowWidgetBase* CEdit::CreateWidget(QWidget* parent) {
    if (creating_ & ES_MULTILINE) {
        auto* edit = new MultiLineEditWidget(this, parent);
        QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit] {
            // The cast holds because CreateWidget passes its own CEdit as the owner. Qt emits
            // textChanged for text set by code as well as for typing, so EN_CHANGE can follow
            // either.
            if (auto* owner = static_cast<CEdit*>(edit->Owner())) {
                owner->Notify(EN_CHANGE);
            }
        });
        return edit;
    }
    auto* edit = new EditWidget(this, parent);
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString&) {
        if (auto* owner = static_cast<CEdit*>(edit->Owner())) {
            owner->Notify(EN_CHANGE);
        }
    });
    return edit;
}

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    creating_ = style;
    // WS_VISIBLE is held back so that the window appears only at the end, once read-only, echo
    // mode and alignment are set.
    const BOOL created = CWnd::CreateEx(0, L"EDIT", L"", style & ~WS_VISIBLE, rect,
                                        parent ? parent->GetSafeHwnd() : nullptr, id);
    creating_ = 0;
    if (!created) {
        return FALSE;
    }
    if (auto* lines = qobject_cast<QPlainTextEdit*>(GetWidget())) {
        lines->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        lines->setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded
                                                               : Qt::ScrollBarAlwaysOff);
        lines->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        lines->setReadOnly((style & ES_READONLY) != 0);
    } else if (auto* edit = qobject_cast<QLineEdit*>(GetWidget())) {
        edit->setReadOnly((style & ES_READONLY) != 0);
        if (style & ES_PASSWORD) {
            edit->setEchoMode(QLineEdit::Password);
        }
        if (style & ES_CENTER) {
            edit->setAlignment(Qt::AlignCenter);
        }
        if (style & ES_NUMBER) {
            // The validator is a child of the edit and goes away with it. The pattern also matches
            // the empty text, so the field can be cleared; Qt applies it to typed and pasted
            // input, not to setText.
            edit->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("[0-9]*")), edit));
        }
    }
    if (style & WS_VISIBLE) {
        ShowWindow(SW_SHOWNA);
    }
    return TRUE;
}

void CEdit::SetSel(int start, int end) {
    SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end);
}

void CEdit::LimitText(int maxCharacters) {
    SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(maxCharacters), 0);
}

void CEdit::Notify(WORD code) {
    if (CWnd* parent = GetParent()) {
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID()), code),
                            reinterpret_cast<LPARAM>(GetSafeHwnd()));
    }
}

LRESULT CEdit::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    auto* edit = qobject_cast<QLineEdit*>(GetWidget());
    auto* lines = qobject_cast<QPlainTextEdit*>(GetWidget());
    switch (message) {
        case EM_SETSEL:
            if (edit) {
                const auto [from, to] =
                    ClampedSelection(wParam, lParam, static_cast<int>(edit->text().size()));
                // Qt takes a start and a length. An end before the start gives a negative length,
                // which selects backwards: (4, 1) becomes start 4, length -3.
                edit->setSelection(from, to - from);
            } else if (lines) {
                QTextCursor cursor = lines->textCursor();
                // textCursor() returns a copy, so moving it to the end only measures the text; the
                // view changes at setTextCursor.
                cursor.movePosition(QTextCursor::End);
                const auto [from, to] = ClampedSelection(wParam, lParam, cursor.position());
                cursor.setPosition(from);
                // The first setPosition drops the anchor at `from`; KeepAnchor leaves it there
                // while the cursor moves on to `to`.
                cursor.setPosition(to, QTextCursor::KeepAnchor);
                lines->setTextCursor(cursor);
            }
            return 0;
        case EM_SCROLLCARET:
            if (lines) {
                lines->ensureCursorVisible();
            }
            return 1;
        case EM_LIMITTEXT:
            if (edit) {
                // A limit of 0 restores 32767, the default maximum of QLineEdit.
                edit->setMaxLength(wParam > 0 ? static_cast<int>(wParam) : 32767);
            }
            return 0;
        case WM_SETFOCUS:
            // The parent hears of the focus change first; the break then lets the base class
            // handle the message as well.
            Notify(EN_SETFOCUS);
            break;
        case WM_KILLFOCUS:
            Notify(EN_KILLFOCUS);
            break;
        default:
            break;
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}
