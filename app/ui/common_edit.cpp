/*
 * Gives an edit control a background that depends on its focus and text. Messages and change
 * notifications update m_bFocus and m_strText and invalidate the control; an event filter on its
 * widget then asks OnCtlColor for the fill just before painting and puts it into the palette.
 */
#include "app/ui/common_edit.h"

#include <QEvent>
#include <QPalette>
#include <QWidget>

#include "platform/ui/window_widget.h"

namespace {

// Asks the control for its colours just before its widget paints.
class ColourRequest : public QObject {
  public:
    // Being the widget's child, the filter is deleted along with it. It keeps a plain pointer to
    // the edit, which therefore has to outlive the widget.
    ColourRequest(CCommonEdit* edit, QWidget* widget) : QObject(widget), edit_(edit) {
        widget->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            Apply(static_cast<QWidget*>(watched), edit_->OnCtlColor(), edit_->m_crText);
        }
        // False lets the paint event go on to the widget, which draws with the palette just set.
        return false;
    }

  private:
    static void Apply(QWidget* widget, COLORREF fill, COLORREF text) {
        QPalette palette = widget->palette();
        const QColor base = ToQColor(fill);
        const QColor ink = ToQColor(text);
        if (palette.color(QPalette::Base) == base && palette.color(QPalette::Text) == ink) {
            return;  // changing the palette would ask for another paint
        }
        palette.setColor(QPalette::Base, base);
        palette.setColor(QPalette::Text, ink);
        widget->setPalette(palette);
    }

    CCommonEdit* edit_;
};

}  // namespace

vexa::ui::WindowWidgetBase* CCommonEdit::CreateWidget(QWidget* parent) {
    vexa::ui::WindowWidgetBase* widget = CEdit::CreateWidget(parent);
    new ColourRequest(this, widget->Widget());
    return widget;
}

COLORREF CCommonEdit::OnCtlColor() {
    m_strText = GetWindowText();
    // The highlight stays after the focus leaves as long as there is text; only an empty,
    // unfocused edit shows m_crBackground.
    return m_bFocus || !m_strText.empty() ? kHighlightColour : m_crBackground;
}

void CCommonEdit::ReadTextAndRedraw() {
    m_strText = GetWindowText();
    Invalidate(TRUE);
}

LRESULT CCommonEdit::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CHAR:
            // CEdit gets the character only after this switch, so the text read here can still
            // lack it; EN_CHANGE reads it again.
            ReadTextAndRedraw();
            break;
        // The focus also arrives without input (Tab, SetFocus): the colour follows it.
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            m_bFocus = message == WM_SETFOCUS ? TRUE : FALSE;
            Invalidate(TRUE);
            break;
        default:
            break;
    }
    return CEdit::DefWindowProc(message, wParam, lParam);
}

BOOL CCommonEdit::OnChildNotify(WORD code) {
    if (code == EN_CHANGE) {
        ReadTextAndRedraw();
    }
    // The owner hears of the change as well.
    return FALSE;
}

BOOL CCommonEdit::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_BACK) {
        m_bBackspace = TRUE;
    }
    // Compared afresh for each message that passes here, so m_bFocus is also corrected between
    // focus messages.
    m_bFocus = GetFocus() == this ? TRUE : FALSE;
    return CEdit::PreTranslateMessage(msg);
}
