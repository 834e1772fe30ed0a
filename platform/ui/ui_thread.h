// The user-interface thread: the thread of the application object, the only one that may
// create windows or touch widgets.
#pragma once

#include <functional>

namespace vexa::ui {

// True on the thread of the application object (false when there is none).
bool IsUiThread();

// Runs `call` on the user-interface thread and returns when it has run: directly when called
// there, else as a blocking queued call. Returns false (without running it) when there is no
// application object. The caller must not hold anything the user-interface thread waits for.
bool RunOnUiThread(const std::function<void()>& call);

}  // namespace vexa::ui
