/*
 * StartMainProgram checks the file, then passes the request's number as text, so
 * kInstallAppUpdates gives "-type" "1". A missing program is shown to the user, while a failed
 * start is only logged.
 */
#include "notice/notavo/main_program_start.h"

#include <unistd.h>

#include "notice/common/detached_start.h"
#include "outside/jotter/jotter.h"
#include "platform/base/program_folder.h"
#include "platform/ui/common_controls.h"

namespace vexa::notice {

std::string MainProgramPath() {
    return platform::ProgramFile("VexaPhoneZunari");
}

bool CheckMainProgram(HWND owner) {
    // The file must be executable for this user, not merely present.
    if (::access(MainProgramPath().c_str(), X_OK) == 0) {
        return true;
    }
    MessageBox(owner, kMainProgramMissing, L"Notavo", MB_OK);
    return false;
}

bool StartMainProgram(HWND owner, MainProgramRequest request) {
    if (!CheckMainProgram(owner)) {
        return false;
    }
    std::string error;
    if (!StartDetached({MainProgramPath(), "-type", std::to_string(request)}, &error)) {
        LOG_Error("[Notavo] Cannot start the main program: %s.", error.c_str());
        return false;
    }
    return true;
}

}  // namespace vexa::notice
