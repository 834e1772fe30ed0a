/*
 * Backs the static text, push button and progress bar windows with Qt widgets, and runs the modal
 * message box. Each Create goes through one helper that makes the window hidden and shows it as a
 * second step, while the CreateWidget overrides supply the Qt widget. A click travels outwards,
 * from the Qt signal to the parent window as WM_COMMAND. Progress calls travel inwards, as
 * messages that DefWindowProc applies to the QProgressBar.
 */
#include "platform/ui/common_controls.h"

#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

#include "platform/ui/qt_text.h"
#include "platform/ui/window_widget.h"

namespace {

class StaticWidget : public vexa::ui::WindowWidget<QLabel> {
  public:
    StaticWidget(CWnd* owner, QWidget* parent) : WindowWidget(owner, parent, true) {}
    void SetText(const QString& text) override { setText(text); }
    QString Text() override { return text(); }
};

class ButtonWidget : public vexa::ui::WindowWidget<QPushButton> {
  public:
    ButtonWidget(CWnd* owner, QWidget* parent) : WindowWidget(owner, parent, true) {}
    void SetText(const QString& text) override { setText(text); }
    QString Text() override { return text(); }
};

class ProgressWidget : public vexa::ui::WindowWidget<QProgressBar> {
  public:
    // The position is set to 0 explicitly because a fresh QProgressBar stands below its minimum,
    // and PBM_GETPOS would report that.
    ProgressWidget(CWnd* owner, QWidget* parent) : WindowWidget(owner, parent, true) {
        setTextVisible(false);
        setRange(0, 100);
        setValue(0);
    }
};

// Creates a control of `className`, shown afterwards when the style asks for it.
BOOL CreateControl(CWnd& control, const wchar_t* className, const wchar_t* text, DWORD style,
                   const RECT& rect, CWnd* parent, UINT id) {
    // Visibility is held back here and left to ShowWindow below; WS_CHILD is added whether or not
    // the caller passed it.
    if (!control.CreateEx(0, className, text ? text : L"", (style | WS_CHILD) & ~WS_VISIBLE, rect,
                          parent ? parent->GetSafeHwnd() : nullptr, id)) {
        return FALSE;
    }
    if (style & WS_VISIBLE) {
        // SW_SHOWNA shows the control without activating it, so the window in use stays active.
        control.ShowWindow(SW_SHOWNA);
    }
    return TRUE;
}

}  // namespace

vexa::ui::WindowWidgetBase* CStatic::CreateWidget(QWidget* parent) {
    return new StaticWidget(this, parent);
}

BOOL CStatic::Create(const wchar_t* text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateControl(*this, L"STATIC", text, style, rect, parent, id);
}

vexa::ui::WindowWidgetBase* CButton::CreateWidget(QWidget* parent) {
    auto* button = new ButtonWidget(this, parent);
    // The button is also the context object, so the connection ends with it. The owner and its
    // parent are looked up at the click, since either may be missing by then.
    QObject::connect(button, &QPushButton::clicked, button, [button] {
        CWnd* owner = button->Owner();
        CWnd* parentWindow = owner ? owner->GetParent() : nullptr;
        if (parentWindow) {
            // BN_CLICKED is 0, so a button with id 5 sends wParam 5; a CDialog parent reads the id
            // back from the low word.
            parentWindow->SendMessage(
                WM_COMMAND, MAKEWPARAM(static_cast<WORD>(owner->GetDlgCtrlID()), BN_CLICKED),
                reinterpret_cast<LPARAM>(owner->GetSafeHwnd()));
        }
    });
    return button;
}

BOOL CButton::Create(const wchar_t* text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateControl(*this, L"BUTTON", text, style, rect, parent, id);
}

vexa::ui::WindowWidgetBase* CProgressCtrl::CreateWidget(QWidget* parent) {
    return new ProgressWidget(this, parent);
}

BOOL CProgressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateControl(*this, L"msctls_progress32", L"", style, rect, parent, id);
}

LRESULT CProgressCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    auto* bar = qobject_cast<QProgressBar*>(GetWidget());
    if (bar) {
        switch (message) {
            case PBM_SETRANGE32:
                // Qt resets the bar when its position falls outside the new range; it does not
                // move it to the nearest end.
                bar->setRange(static_cast<int>(wParam), static_cast<int>(lParam));
                return 0;
            case PBM_SETPOS: {
                const int previous = bar->value();
                // QProgressBar ignores a value outside its range, hence the clamp: with 0 to 100,
                // a request for 130 shows 100.
                bar->setValue(std::clamp(static_cast<int>(wParam), bar->minimum(), bar->maximum()));
                return previous;
            }
            case PBM_GETPOS:
                return bar->value();
            default:
                break;
        }
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}

int MessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type) {
    CWnd* window = owner ? CWnd::FromHandle(owner) : nullptr;
    QMessageBox box(QMessageBox::NoIcon, vexa::ui::ToQString(caption ? caption : L""),
                    vexa::ui::ToQString(text ? text : L""),
                    (type & MB_TYPEMASK) == MB_OKCANCEL ? QMessageBox::Ok | QMessageBox::Cancel
                                                        : QMessageBox::Ok,
                    window ? window->GetWidget() : nullptr);
    box.setObjectName(QStringLiteral("vexa_message_box"));
    // Esc counts as Cancel when that button exists. With OK alone the result can only be IDOK.
    return box.exec() == QMessageBox::Cancel ? IDCANCEL : IDOK;
}
