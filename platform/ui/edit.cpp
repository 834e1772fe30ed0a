#include "platform/ui/edit.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

#include <algorithm>

#include "platform/ui/window_widget.h"

namespace {

class EditWidget : public vexa::ui::WindowWidget<QLineEdit> {
  public:
    EditWidget(CWnd* owner, QWidget* parent) : WindowWidget(owner, parent, true) {}
    void SetText(const QString& text) override { setText(text); }
    QString Text() override { return text(); }
};

}  // namespace

vexa::ui::WindowWidgetBase* CEdit::CreateWidget(QWidget* parent) {
    auto* edit = new EditWidget(this, parent);
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString&) {
        if (auto* owner = static_cast<CEdit*>(edit->Owner())) {
            owner->Notify(EN_CHANGE);
        }
    });
    return edit;
}

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    if (!CWnd::CreateEx(0, L"EDIT", L"", style & ~WS_VISIBLE, rect,
                        parent ? parent->GetSafeHwnd() : nullptr, id)) {
        return FALSE;
    }
    auto* edit = static_cast<QLineEdit*>(GetWidget());
    if (style & ES_PASSWORD) {
        edit->setEchoMode(QLineEdit::Password);
    }
    if (style & ES_CENTER) {
        edit->setAlignment(Qt::AlignCenter);
    }
    if (style & ES_NUMBER) {
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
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
    auto* edit = static_cast<QLineEdit*>(GetWidget());
    switch (message) {
        case EM_SETSEL:
            if (edit) {
                const int length = static_cast<int>(edit->text().size());
                const int start = std::clamp(static_cast<int>(wParam), 0, length);
                const int end =
                    lParam < 0 ? length : std::clamp(static_cast<int>(lParam), 0, length);
                edit->setSelection(start, end - start);
            }
            return 0;
        case EM_SCROLLCARET:
            return 1;
        case EM_LIMITTEXT:
            if (edit) {
                edit->setMaxLength(wParam > 0 ? static_cast<int>(wParam) : 32767);
            }
            return 0;
        case WM_SETFOCUS:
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
