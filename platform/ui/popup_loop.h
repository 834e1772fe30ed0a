// The message loop of a pop-up that must stay modal while the window that opened it stays
// the active one (drop-down lists, check lists). It runs until the pop-up sets its done
// flag, or until the application loses the activation (another window or program becomes
// active): while it runs, mouse input anywhere else in the program reaches the pop-up as
// window messages in its client coordinates, and keys and the wheel go to the pop-up.
#pragma once

#include <functional>

#include "platform/ui/wnd.h"

namespace vexa::ui {

enum class PopupLoopEnd {
    Done,            // the done flag was set
    ActivationLost,  // another window or program became active
    Quit,            // the program is quitting, or the pop-up window is gone
};

// `mainWindow` is the window whose activation the loop keeps (the application's main window
// when null; without one, the window active when the loop starts).
// `takesKey`, when given, picks the keys that go to the pop-up (the others keep going to the
// window with the focus, so that the user types on while the pop-up is open). A quit ends
// every loop of the program, this one among them (PopupLoopEnd::Quit).
PopupLoopEnd RunPopupLoop(CWnd& popup, const std::function<bool()>& done,
                          CWnd* mainWindow = nullptr,
                          const std::function<bool(WPARAM key)>& takesKey = {});

}  // namespace vexa::ui
