// Stand-ins for the parts that the home page's widgets call but that do not exist yet: each
// does the least its callers rely on and says so in the log. Replace each one with the real
// part as it arrives.
#pragma once

namespace vexa {
class TSession;
}

namespace vexa::shell::stand_in {

// The phone file manager, run modally for the session. Not built yet: it only logs.
void ShowFileManager(vexa::TSession* session);

}  // namespace vexa::shell::stand_in
