// What the main program registers on a connected session: the push callbacks for incoming
// calls and new short messages, and the handlers of the install hand-off. They run on the
// device library's threads and reach the main window only through its messages.
#pragma once

#include <string>

#include "platform/ui/window_types.h"

namespace vexa {
class TSession;
}

namespace vexa::shell {

// The window the callbacks report to (the main frame); null: they report nowhere.
void SetSessionCallbackWindow(HWND window);
// Registers the call and message push callbacks, then the package hand-off handlers.
void RegisterSessionCallbacks(TSession& session);

// The answer digit for an ".apk" handed over: 0 when an install task was queued; 3 without
// a connected phone or for a path that is not an existing package file; else what the PC is
// doing with the phone, which keeps the task from being queued.
int AnswerApkHandOff(const wchar_t* path);
// An existing regular file whose name ends with ".apk" (any case).
bool IsInstallablePackageFile(const std::wstring& path);

}  // namespace vexa::shell
