// Lets a worker run a callable on the thread of a window and wait for it. The window that
// serves the calls handles the call message (1057 by default) in its message map by handing
// the message to UiThreadCall::Serve.
//
// Each call carries its own state: a call that was not run within the time-out is withdrawn
// and never runs afterwards (so it may bind the caller's locals), a call whose window went
// away with the message still queued releases its caller at once, and a call made on the
// user-interface thread runs inline.
#pragma once

#include <chrono>
#include <functional>

#include "platform/ui/wnd.h"

class UiThreadCall {
  public:
    static constexpr UINT kDefaultMessage = 1057;
    static constexpr std::chrono::milliseconds kDefaultTimeout{5000};

    UiThreadCall(CWnd* target, UINT message = kDefaultMessage,
                 std::chrono::milliseconds timeout = kDefaultTimeout);
    UiThreadCall(const UiThreadCall&) = delete;
    UiThreadCall& operator=(const UiThreadCall&) = delete;

    // Runs `body` on the target's thread and waits for it, at most the time-out. 1 when the
    // call was handed to the window (also when it then timed out or the window went away
    // before running it), 0 when the target or its window is missing or the body is empty.
    BOOL Invoke(std::function<void()> body);

    // The serving window's handler of the call message: runs the call it carries unless it
    // was withdrawn. Returns 0.
    static LRESULT Serve(WPARAM wParam, LPARAM lParam);

  private:
    CWnd* target_;
    UINT message_;
    std::chrono::milliseconds timeout_;
};
