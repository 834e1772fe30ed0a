#include "platform/ui/owned_windows.h"

#include <QApplication>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/ui/window_bridge.h"
#include "platform/ui/wnd.h"

namespace vexa::ui {

namespace {

// Set on an owned window that the layer hid because its owner went.
constexpr char kHiddenWithOwner[] = "vexaHiddenWithOwner";

std::uintptr_t HandleNumber(const QWidget* widget) {
    return reinterpret_cast<std::uintptr_t>(bridge::WindowHandleOf(widget));
}

// The windows the owner owns, in the order they were made (handles grow).
std::vector<QWidget*> OwnedWindows(const QWidget* owner) {
    std::vector<QWidget*> owned;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (OwnerOf(widget) == owner) {
            owned.push_back(widget);
        }
    }
    std::sort(owned.begin(), owned.end(),
              [](const QWidget* a, const QWidget* b) { return HandleNumber(a) < HandleNumber(b); });
    return owned;
}

bool IsShown(const QWidget* widget) {
    return !widget->isHidden();
}

}  // namespace

QWidget* OwnerOf(const QWidget* window) {
    if (!window || !window->isWindow() || !window->parentWidget() ||
        !bridge::WindowHandleOf(window)) {
        return nullptr;
    }
    return window->parentWidget()->window();
}

void PrepareOwnedShow(QWidget* window) {
    QWidget* owner = OwnerOf(window);
    if (!owner) {
        return;
    }
    // An owner made after its owned windows (edits placed while a dialog initialises) has no
    // native window yet; the transient hint needs one.
    owner->winId();
    window->winId();
    QWindow* ownerWindow = owner->windowHandle();
    QWindow* ownedWindow = window->windowHandle();
    if (ownerWindow && ownedWindow && ownedWindow->transientParent() != ownerWindow) {
        ownedWindow->setTransientParent(ownerWindow);
    }
}

void OwnerMoved(QWidget* owner, QPoint delta) {
    if (delta.isNull()) {
        return;
    }
    for (QWidget* owned : OwnedWindows(owner)) {
        if (CWnd* window = CWnd::FromHandle(bridge::WindowHandleOf(owned))) {
            const QPoint at = owned->geometry().topLeft() + delta;
            // Its own move event moves what it owns in turn.
            window->SetWindowPos(nullptr, at.x(), at.y(), 0, 0,
                                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
}

void OwnerHidden(QWidget* owner) {
    for (QWidget* owned : OwnedWindows(owner)) {
        if (IsShown(owned)) {
            owned->setProperty(kHiddenWithOwner, true);
            owned->hide();
        }
    }
}

void OwnerShown(QWidget* owner) {
    for (QWidget* owned : OwnedWindows(owner)) {
        if (!owned->property(kHiddenWithOwner).toBool()) {
            continue;
        }
        if (CWnd* window = CWnd::FromHandle(bridge::WindowHandleOf(owned))) {
            window->ShowWindow(SW_SHOWNA);
        }
    }
    RaiseOwnedWindows(owner);
}

void RaiseOwnedWindows(QWidget* owner) {
    for (QWidget* owned : OwnedWindows(owner)) {
        if (IsShown(owned)) {
            owned->raise();
            RaiseOwnedWindows(owned);
        }
    }
}

void ForgetHiddenWithOwner(QWidget* window) {
    if (window && window->property(kHiddenWithOwner).isValid()) {
        window->setProperty(kHiddenWithOwner, QVariant());
    }
}

}  // namespace vexa::ui
