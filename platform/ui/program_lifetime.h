// The start and the end of a program with windows as the desktop sees them: a program started
// where no display can be opened says so in one line and ends with exit code 1 (instead of
// Qt's abort); one whose display goes away while it runs (the X server ends) ends at once with
// exit code 1; and SIGTERM or SIGINT (logout, Ctrl+C) end it the way its user would, by
// closing the main window, so that everything shuts down in order.
#pragma once

#include <functional>
#include <memory>

namespace vexa::ui {

class Application;

// Constructs the application object. Where the window system cannot be reached it writes
// "<program>: <why>" to standard error and ends the process with exit code 1. From then on a
// broken connection to the display ends the process at once, with exit code 1.
std::unique_ptr<Application> OpenApplicationOrExplain(int& argc, char** argv);

// From now on the first SIGTERM or SIGINT runs `end` on the main thread (by default: close
// the main window, or leave the message loop when there is none); a second one ends the
// process at once. Call once, after the application object exists.
void EndOnStopSignals(std::function<void()> end = {});

}  // namespace vexa::ui
