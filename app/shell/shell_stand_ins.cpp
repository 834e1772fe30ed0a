#include "app/shell/shell_stand_ins.h"

#include "outside/jotter/jotter.h"

namespace vexa::shell::stand_in {

int CheckProgramUpdateAtStartup() {
    LOG_Info("[stand-in] The start-up update check is not available yet.%s:%d", __FILE__, __LINE__);
    return 0;
}

void CheckProgramUpdateManually() {
    LOG_Info("[stand-in] The update check is not available yet.%s:%d", __FILE__, __LINE__);
}

}  // namespace vexa::shell::stand_in
