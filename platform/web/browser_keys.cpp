/*
 * Lets a browser's owner see key events before the page does, by putting the browser's event
 * filter on widget children as they arrive and offering their keys to a callback.
 */
#include "platform/web/browser_keys.h"

#include <QChildEvent>
#include <QKeyEvent>

#include "platform/ui/window_widget.h"

namespace vexa::web {

bool FilterBrowserKeys(QObject* browser, QEvent* event, const BrowserKeyFilter& filter) {
    if (event->type() == QEvent::ChildAdded) {
        if (QObject* child = static_cast<QChildEvent*>(event)->child();
            child && child->isWidgetType()) {
            child->installEventFilter(browser);
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers();
    const WPARAM virtualKey = vexa::ui::VirtualKeyOf(key->key());
    // A key whose virtual key comes out as 0 is not offered to the filter and goes on as usual, as
    // it does when no filter is set.
    if (filter && virtualKey != 0 &&
        filter(virtualKey, modifiers & Qt::ControlModifier, modifiers & Qt::ShiftModifier,
               modifiers & Qt::AltModifier)) {
        event->accept();
        return true;
    }
    return false;
}

}  // namespace vexa::web
