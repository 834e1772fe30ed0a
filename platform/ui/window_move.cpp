/*
 * Begins the move on the top-level native window above the widget; without one, returns false.
 */
#include "platform/ui/window_move.h"

#include <QWidget>
#include <QWindow>

#include "platform/ui/wnd.h"

bool StartWindowMove(CWnd& window) {
    QWidget* widget = window.GetWidget();
    QWindow* handle = widget ? widget->window()->windowHandle() : nullptr;
    return handle && handle->startSystemMove();
}
