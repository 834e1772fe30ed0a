#include "platform/web/script_wait.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <memory>

namespace vexa::web {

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
        QTimer::singleShot(kScriptWaitMs, &wait->loop, &QEventLoop::quit);
        wait->loop.exec();
    }
    if (!wait->done) {
        return false;
    }
    result = wait->value;
    return true;
}

void RunWhenPageIsFree(QWebEnginePage& page, QObject* context, std::function<void()> work) {
    // The page runs scripts one after another: this one ends only after the running one.
    page.runJavaScript(
        QStringLiteral("0"), QWebEngineScript::ApplicationWorld,
        [context = QPointer<QObject>(context), work = std::move(work)](const QVariant&) mutable {
            // Also called, without a value, while the page goes: the work then
            // waits for the event loop, which drops it with its context.
            if (context) {
                QTimer::singleShot(0, context, std::move(work));
            }
        });
}

}  // namespace vexa::web
