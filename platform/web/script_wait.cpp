#include "platform/web/script_wait.h"

#include <QEventLoop>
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

}  // namespace vexa::web
