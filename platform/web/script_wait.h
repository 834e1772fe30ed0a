// Running a script of the page's own world and waiting for its answer, as the program's
// synchronous script calls do. The event loop turns meanwhile.
#pragma once

#include <QString>
#include <QVariant>

#include <functional>

class QObject;
class QWebEnginePage;

namespace vexa::web {

// How long a script call waits for the page's answer. It only ends a wait on a renderer that
// is gone or hung: a loaded machine can take many seconds to answer a script.
inline constexpr int kScriptWaitMs = 30000;

// True with the script's value in `result` once the page answered; false when it did not
// within kScriptWaitMs.
bool RunScriptAndWait(QWebEnginePage& page, const QString& script, QVariant& result);

// Runs `work` once the page has finished the script it runs now, such as a handler that is
// calling into the program. Work that a page's call leaves for later runs so: a script call
// from it could otherwise wait on a page that still waits for the answer to its own call.
// Nothing runs once `context` has gone.
void RunWhenPageIsFree(QWebEnginePage& page, QObject* context, std::function<void()> work);

}  // namespace vexa::web
