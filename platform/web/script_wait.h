// Running a script of the page's own world and waiting for its answer, as the program's
// synchronous script calls do. The event loop turns meanwhile.
#pragma once

#include <QString>
#include <QVariant>

class QWebEnginePage;

namespace vexa::web {

// How long a script call waits for the page's answer. It only ends a wait on a renderer that
// is gone or hung: a loaded machine can take many seconds to answer a script.
inline constexpr int kScriptWaitMs = 30000;

// True with the script's value in `result` once the page answered; false when it did not
// within kScriptWaitMs.
bool RunScriptAndWait(QWebEnginePage& page, const QString& script, QVariant& result);

}  // namespace vexa::web
