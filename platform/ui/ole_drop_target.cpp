/*
 * Turns Qt's drag and drop events into calls of the target's virtual handlers. Register puts one
 * event filter on the window's widget and on the scroll areas inside it; the filter converts
 * positions to client coordinates, asks the handlers and writes their answer back into the event.
 * Revoke, also run by Register and the destructor, ends this.
 */
#include "platform/ui/ole_drop_target.h"

#include <QAbstractScrollArea>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include "platform/ui/qt_text.h"

class COleDropTarget::Filter : public QObject {
  public:
    Filter(COleDropTarget& target, CWnd* window) : target_(target), window_(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !window_->GetWidget())
            return false;
        switch (event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                auto* drag = static_cast<QDropEvent*>(event);
                const POINT point = PointIn(widget, drag->position().toPoint());
                const DROPEFFECT effect = event->type() == QEvent::DragEnter
                                              ? target_.OnDragEnter(window_, point)
                                              : target_.OnDragOver(window_, point);
                // The handler is asked even when the drag has no file list, but its consent then
                // counts for nothing.
                if (effect == DROPEFFECT_NONE || !drag->mimeData()->hasUrls()) {
                    drag->setDropAction(Qt::IgnoreAction);
                    drag->ignore();
                } else {
                    drag->setDropAction(Qt::CopyAction);
                    drag->accept();
                }
                // Stops the event here, so the view's own drag handling does not change the
                // answer.
                return true;
            }
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(event);
                std::vector<std::wstring> files;
                for (const QUrl& url : drop->mimeData()->urls()) {
                    // Remote URLs are skipped, so the list can be empty yet not null.
                    if (url.isLocalFile())
                        files.push_back(vexa::ui::ToWide(url.toLocalFile()));
                }
                const bool hasList = drop->mimeData()->hasUrls();
                const BOOL dropped = target_.OnDrop(window_, hasList ? &files : nullptr,
                                                    PointIn(widget, drop->position().toPoint()));
                // The action tells the source the outcome; the event itself is accepted either
                // way.
                drop->setDropAction(dropped ? Qt::CopyAction : Qt::IgnoreAction);
                drop->accept();
                return true;
            }
            default:
                return false;
        }
    }

  private:
    // A point of the widget in the window's client coordinates.
    POINT PointIn(QWidget* widget, QPoint point) const {
        // Both points are taken in the top-level window and subtracted: (120, 90) less an origin
        // of (100, 60) gives (20, 30).
        const QPoint client = widget->mapTo(window_->GetWidget()->window(), point);
        const QPoint origin = window_->GetWidget()->mapTo(window_->GetWidget()->window(), QPoint());
        return POINT{client.x() - origin.x(), client.y() - origin.y()};
    }

    COleDropTarget& target_;
    CWnd* window_;
};

COleDropTarget::COleDropTarget() = default;
COleDropTarget::~COleDropTarget() {
    Revoke();
}

BOOL COleDropTarget::Register(CWnd* window) {
    // One target serves one window at a time; a failed call also leaves it unregistered.
    Revoke();
    if (!window || !window->GetWidget())
        return FALSE;
    window_ = window;
    filter_ = std::make_unique<Filter>(*this, window);
    QWidget* widget = window->GetWidget();
    std::vector<QWidget*> targets{widget};
    // The search covers the views present now, so register after they are created. Drags over rows
    // reach the viewport, which therefore needs the filter too.
    for (QAbstractScrollArea* area : widget->findChildren<QAbstractScrollArea*>()) {
        targets.push_back(area);
        targets.push_back(area->viewport());
    }
    for (QWidget* target : targets) {
        target->setAcceptDrops(true);
        target->installEventFilter(filter_.get());
    }
    return TRUE;
}

void COleDropTarget::Revoke() {
    filter_.reset();  // a destroyed filter is taken off the widgets it watched
    window_ = nullptr;
}
