// Stand-ins for the parts of the program that the shell calls but that do not exist yet:
// each does the least its callers rely on and says so in the log. Replace each one with the
// real part as it arrives.
#pragma once

#include <string>

#include "platform/ui/window_types.h"

namespace vexa::shell::stand_in {

// The account: no one is ever logged in.
void CreateLoginManager();
void DeleteLoginManager();
bool IsLoggedIn();

}  // namespace vexa::shell::stand_in
