/*
 * Writes one log line that says whether a session was passed; the pointer is only tested, not
 * dereferenced.
 */
#include "app/shell/home_widget_stand_ins.h"

#include "outside/jotter/jotter.h"

namespace vexa::shell::stand_in {

void ShowFileManager(vexa::TSession* session) {
    LOG_Info(
        "[HomeWidgets] the phone file manager is not part of this program yet (session %s)."
        "%s:%d",
        session ? "open" : "missing", __FILE__, __LINE__);
}

}  // namespace vexa::shell::stand_in
