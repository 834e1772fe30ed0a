/*
 * Runs a call on the application object's thread and waits for it; callers already there run it
 * directly, since a blocking queued call to one's own thread would deadlock.
 */
#include "platform/ui/ui_thread.h"

#include <QCoreApplication>
#include <QThread>

namespace vexa::ui {

bool IsUiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

bool RunOnUiThread(const std::function<void()>& call) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        return false;
    }
    if (IsUiThread()) {
        call();
        return true;
    }
    return QMetaObject::invokeMethod(app, call, Qt::BlockingQueuedConnection);
}

}  // namespace vexa::ui
