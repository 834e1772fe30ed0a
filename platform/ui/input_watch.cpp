/*
 * Observes input through an event filter on the application object, which Qt consults before it
 * delivers an event to its receiver. The filter translates presses, wheel turns and key presses
 * into a MSG, calls the watcher synchronously and lets the event go on. The constructor installs
 * the filter and the destructor removes it, so the watcher must stay callable for that whole span.
 */
#include "platform/ui/input_watch.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include "platform/ui/foreign_qobjects.h"
#include "platform/ui/geometry.h"
#include "platform/ui/window_widget.h"

namespace vexa::ui {

namespace {

UINT PressMessage(Qt::MouseButton button, bool nonClient) {
    // Each button has its down, up and double-click messages in a row, hence the step of 3: a
    // right press is WM_LBUTTONDOWN + 3, which is WM_RBUTTONDOWN. Buttons other than right and
    // middle count as left.
    const UINT index = button == Qt::RightButton ? 1 : button == Qt::MiddleButton ? 2 : 0;
    return (nonClient ? WM_NCLBUTTONDOWN : WM_LBUTTONDOWN) + 3 * index;
}

}  // namespace

class InputWatch::Filter : public QObject {
  public:
    explicit Filter(std::function<void(const MSG&)> watcher) : watcher_(std::move(watcher)) {}

  protected:
    VEXA_TAKES_FOREIGN_QOBJECTS bool eventFilter(QObject* receiver, QEvent* event) override {
        MSG msg;
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            // The second press of a double click is reported as an ordinary press.
            case QEvent::MouseButtonDblClick:
            case QEvent::NonClientAreaMouseButtonPress: {
                auto* mouse = static_cast<QMouseEvent*>(event);
                msg.message = PressMessage(mouse->button(),
                                           event->type() == QEvent::NonClientAreaMouseButtonPress);
                msg.pt = ToPOINT(mouse->globalPosition().toPoint());
                break;
            }
            case QEvent::Wheel:
                msg.message = WM_MOUSEWHEEL;
                msg.pt = ToPOINT(static_cast<QWheelEvent*>(event)->globalPosition().toPoint());
                break;
            case QEvent::KeyPress:
                msg.message = WM_KEYDOWN;
                msg.wParam = VirtualKeyOf(static_cast<QKeyEvent*>(event)->key());
                break;
            default:
                return false;
        }
        // Receivers need not be widgets (a QWindow gets events too), and the cast below is valid
        // only for those that are.
        if (receiver->isWidgetType()) {
            const CWnd* window = WindowOfWidget(static_cast<QWidget*>(receiver));
            msg.hwnd = window ? window->GetSafeHwnd() : nullptr;
        }
        watcher_(msg);
        return false;
    }

  private:
    std::function<void(const MSG&)> watcher_;
};

InputWatch::InputWatch(std::function<void(const MSG&)> watcher)
    : filter_(std::make_unique<Filter>(std::move(watcher))) {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->installEventFilter(filter_.get());
    }
}

InputWatch::~InputWatch() {
    // The application object may already be gone when the watch ends, and then there is nothing to
    // detach from.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->removeEventFilter(filter_.get());
    }
}

}  // namespace vexa::ui
