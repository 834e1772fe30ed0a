/*
 * Both dialogs go through one helper that logs the given name and returns IDCANCEL; no window
 * opens and the choice passed in stays untouched.
 */
#include "app/shell/home_page_stand_ins.h"

#include "outside/jotter/jotter.h"

namespace vexa::shell::stand_in {

namespace {

INT_PTR NotOffered(const char* what) {
    LOG_Info("[HomePage] The %s is not offered yet: cancelled.%s:%d", what, __FILE__, __LINE__);
    return IDCANCEL;
}

}  // namespace

INT_PTR RunRestoreFileChoice(CWnd*, RestoreChoice&) {
    return NotOffered("restore file choice");
}

INT_PTR RunNewRestore(CWnd*, const RestoreChoice&) {
    return NotOffered("restore");
}

}  // namespace vexa::shell::stand_in
