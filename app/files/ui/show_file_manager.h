// The way into the phone file manager: runs the window modally for the session and returns
// when it has closed.
#pragma once

#include <functional>

#include "platform/ui/window_types.h"

namespace vexa {
class TSession;
}

// Told the window when it opens and null when it has closed: the main frame keeps it, so
// that it can close the window when the phone goes away.
using FileManagerRegistrar = std::function<void(HWND window)>;

// The model is filled from the session (with none the window opens without folders). The
// window holds a device-operation token while it is open; when the guard refuses one, the
// window is not shown.
void ShowFileManager(vexa::TSession* session, const FileManagerRegistrar& registrar = {});
