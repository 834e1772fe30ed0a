#include "platform/web/script_wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <memory>

namespace vexa::web {

namespace {
constexpr int kPostedEventsPeriodMs = 5;
}  // namespace

bool RunScriptAndWait(QWebEnginePage& page, const QString& script, QVariant& result) {
    // Shared with the callback, which may come after a wait that ran out.
    struct Wait {
        bool done = false;
        QVariant value;
        QEventLoop loop;
    };
    auto wait = std::make_shared<Wait>();
    page.runJavaScript(script, QWebEngineScript::MainWorld, [wait](const QVariant& value) {
        wait->value = value;
        wait->done = true;
        wait->loop.quit();
    });
    if (!wait->done) {
        // A wait that sits in the handler of a posted event does not get the posted events
        // that come after it (the browser's own work among them) from the event loop: a timer
        // hands them over.
        QTimer postedEvents;
        QObject::connect(&postedEvents, &QTimer::timeout,
                         [] { QCoreApplication::sendPostedEvents(); });
        postedEvents.start(kPostedEventsPeriodMs);
        QTimer::singleShot(kScriptWaitMs, &wait->loop, &QEventLoop::quit);
        wait->loop.exec();
    }
    if (!wait->done) {
        return false;
    }
    result = wait->value;
    return true;
}

}  // namespace vexa::web
