#include "platform/ui/window_close_command.h"

#include <QWidget>
#include <QWindow>

#include "platform/ui/window_registry.h"

namespace {

QWidget* TopLevelWidget(HWND window) {
    QWidget* widget = vexa::ui::WindowRegistry::Instance().FindWidget(window);
    return widget && widget->isWindow() ? widget : nullptr;
}

}  // namespace

BOOL EnableCloseCommand(HWND window, BOOL enable) {
    QWidget* widget = TopLevelWidget(window);
    if (!widget) {
        return FALSE;
    }
    // The window's own buttons, chosen here rather than by the desktop, without the close
    // button when greyed. The flags change in place: the window is neither hidden nor made
    // anew.
    Qt::WindowFlags flags = widget->windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    flags.setFlag(Qt::WindowCloseButtonHint, enable != FALSE);
    widget->overrideWindowFlags(flags);
    if (QWindow* native = widget->windowHandle()) {
        native->setFlags(flags);
    }
    return TRUE;
}

BOOL IsCloseCommandEnabled(HWND window) {
    const QWidget* widget = TopLevelWidget(window);
    if (!widget) {
        return FALSE;
    }
    const Qt::WindowFlags flags = widget->windowFlags();
    return !flags.testFlag(Qt::CustomizeWindowHint) || flags.testFlag(Qt::WindowCloseButtonHint);
}
