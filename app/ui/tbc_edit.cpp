#include "app/ui/tbc_edit.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "app/ui/skinned_window.h"
#include "outside/jotter/jotter.h"
#include "platform/ui/edit.h"
#include "platform/ui/geometry.h"
#include "platform/ui/window_bridge.h"

namespace {

// Watches the dialog's widget as the dialog's window procedure would see its messages: it
// moves, hides, shows and repaints the dialog's edits, and forgets the dialog when it goes.
class DialogWatch : public QObject {
  public:
    DialogWatch(HWND dialog, QWidget* widget);
    ~DialogWatch() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    HWND dialog_;
};

// What the registry knows of one dialog.
struct DialogRecord {
    HWND dialog = nullptr;
    // Set until the dialog's first paint.
    bool firstPaint = true;
    // In creation order.
    std::vector<CTBCEdit*> edits;
    // Lives as a child of the dialog's widget.
    QPointer<DialogWatch> watch;
};

// UI thread only.
std::map<HWND, DialogRecord>& Registry() {
    static std::map<HWND, DialogRecord> registry;
    return registry;
}

DialogRecord* RecordOf(HWND dialog) {
    const auto it = Registry().find(dialog);
    return it == Registry().end() ? nullptr : &it->second;
}

void ForgetDialog(HWND dialog) {
    const auto it = Registry().find(dialog);
    if (it == Registry().end()) {
        return;
    }
    DialogWatch* watch = it->second.watch;
    Registry().erase(it);
    if (watch) {
        // The watch may be inside its own event filter now.
        watch->deleteLater();
    }
}

void FollowDialog(const DialogRecord& record) {
    for (CTBCEdit* edit : record.edits) {
        edit->FollowDialog();
    }
}

void InvalidateEdits(const DialogRecord& record) {
    for (CTBCEdit* edit : record.edits) {
        if (CWnd* window = edit->GetEdit()) {
            window->Invalidate(TRUE);
        }
    }
}

void DestroyEdits(DialogRecord& record) {
    const std::vector<CTBCEdit*> edits = std::exchange(record.edits, {});
    for (CTBCEdit* edit : edits) {
        if (CWnd* window = edit->GetEdit()) {
            window->DestroyWindow();
        }
    }
}

DialogWatch::DialogWatch(HWND dialog, QWidget* widget) : QObject(widget), dialog_(dialog) {
    widget->installEventFilter(this);
}

DialogWatch::~DialogWatch() {
    // The widget went away without the window being destroyed first.
    if (DialogRecord* record = RecordOf(dialog_); record && record->watch == this) {
        record->watch = nullptr;
        ForgetDialog(dialog_);
    }
}

bool DialogWatch::eventFilter(QObject* watched, QEvent* event) {
    DialogRecord* record = RecordOf(dialog_);
    if (!record || !watched->isWidgetType()) {
        return false;
    }
    // The window layer moves the edits with the dialog and hides them while it is minimised,
    // as it does with every owned window; a new size may move their nodes.
    const auto* widget = static_cast<const QWidget*>(watched);
    switch (event->type()) {
        case QEvent::Resize:
            if (!widget->isMinimized() && widget->isVisible()) {
                FollowDialog(*record);
            }
            break;
        case QEvent::Paint:
            if (record->firstPaint) {
                record->firstPaint = false;
                InvalidateEdits(*record);
            }
            break;
        default:
            if (event->type() == vexa::ui::bridge::kWindowDestroyedEvent) {
                DestroyEdits(*record);
                ForgetDialog(dialog_);
            }
            break;
    }
    return false;
}

// The edit window: owned by the dialog, it deletes itself when the dialog destroys it, and
// offers its input to the dialog's message filter before handling it.
class OwnedEdit : public CEdit {
  public:
    BOOL PreTranslateMessage(MSG* msg) override {
        CWnd* owner = GetParent();
        return owner ? owner->PreTranslateMessage(msg) : FALSE;
    }

  protected:
    void PostNcDestroy() override { delete this; }
};

void Register(HWND dialog, CTBCEdit* edit) {
    if (DialogRecord* record = RecordOf(dialog)) {
        record->edits.push_back(edit);
        return;
    }
    CWnd* window = CWnd::FromHandle(dialog);
    QWidget* widget = window ? window->GetWidget() : nullptr;
    DialogRecord& record = Registry()[dialog];
    record.dialog = dialog;
    record.edits.push_back(edit);
    if (widget) {
        record.watch = new DialogWatch(dialog, widget);
    }
}

}  // namespace

CTBCEdit::~CTBCEdit() {
    if (DialogRecord* record = RecordOf(m_hDialog)) {
        std::erase(record->edits, this);
    }
}

RECT CTBCEdit::Placement() const {
    IPlugin* container = GetPluginByName(m_hDialog, m_strContainer.c_str());
    IPlugin* placeholder = container ? container->FindChild(m_strPlaceholder.c_str()) : nullptr;
    if (!placeholder) {
        return RECT{};
    }
    RECT node{};
    placeholder->GetRect(&node);
    const LONG top = node.top + (node.Height() - kHeight) / 2;
    return RECT{node.left + kSideInset, top, node.right - kSideInset, top + kHeight};
}

void CTBCEdit::FollowDialog() const {
    CWnd* dialog = CWnd::FromHandle(m_hDialog);
    CWnd* edit = GetEdit();
    if (!dialog || !edit) {
        return;
    }
    RECT window{};
    dialog->GetWindowRect(&window);
    const RECT placed = Placement();
    edit->SetWindowPos(nullptr, window.left + placed.left, window.top + placed.top, 0, 0,
                       SWP_NOACTIVATE | SWP_NOSIZE);
}

BOOL CTBCEdit::Create(HWND dialog, const std::wstring& container, const std::wstring& placeholder,
                      DWORD style) {
    m_hDialog = dialog;
    m_strContainer = container;
    m_strPlaceholder = placeholder;
    m_dwStyle = style;
    CWnd* owner = CWnd::FromHandle(dialog);
    if (!owner) {
        LOG_Error("[CTBCEdit] the dialog is gone.%s:%d", __FILE__, __LINE__);
        return FALSE;
    }
    RECT window{};
    owner->GetWindowRect(&window);
    RECT placed = Placement();
    OffsetRect(&placed, window.left, window.top);
    auto* edit = new OwnedEdit;
    if (!edit->Create(style, placed, owner, 0)) {
        delete edit;
        LOG_Error("[CTBCEdit] the edit cannot be created.%s:%d", __FILE__, __LINE__);
        return FALSE;
    }
    m_hEdit = edit->GetSafeHwnd();
    ApplySkinFont(*edit);
    Register(dialog, this);
    return TRUE;
}

void CTBCEdit::FocusNext(HWND dialog) {
    DialogRecord* record = RecordOf(dialog);
    if (!record || record->edits.size() < 2) {
        return;
    }
    const std::vector<CTBCEdit*>& edits = record->edits;
    const CWnd* focus = CWnd::GetFocus();
    const auto focused = std::find_if(edits.begin(), edits.end(), [focus](const CTBCEdit* edit) {
        return focus && edit->GetEdit() == focus;
    });
    const std::size_t next =
        focused == edits.end()
            ? 0
            : (static_cast<std::size_t>(focused - edits.begin()) + 1) % edits.size();
    if (CWnd* window = edits[next]->GetEdit()) {
        window->SetFocus();
    }
}

void CTBCEdit::ReleaseAll() {
    std::vector<HWND> dialogs;
    for (const auto& [dialog, record] : Registry()) {
        dialogs.push_back(dialog);
    }
    for (HWND dialog : dialogs) {
        ForgetDialog(dialog);
    }
}
