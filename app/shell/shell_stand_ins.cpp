/*
 * Login management does nothing here, and the login query answers false.
 */
#include "app/shell/shell_stand_ins.h"

#include "outside/jotter/jotter.h"

namespace vexa::shell::stand_in {

void CreateLoginManager() {}

void DeleteLoginManager() {}

bool IsLoggedIn() {
    return false;
}

}  // namespace vexa::shell::stand_in
