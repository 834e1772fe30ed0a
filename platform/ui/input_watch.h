// A watch on the input of the user-interface thread, as a message hook sees it: the watcher
// learns of every button press (client and non-client), wheel turn and key press before the
// window it is for handles it, whichever window that is. Input that a window leaves to its
// parent is seen again on its way there. A watch cannot change or swallow input.
#pragma once

#include <functional>
#include <memory>

#include "platform/ui/window_types.h"

namespace vexa::ui {

class InputWatch {
  public:
    // The watcher gets the message (hwnd is the window the input is for, or null, and pt the
    // cursor's screen position). UI thread; the watch lasts as long as the object.
    explicit InputWatch(std::function<void(const MSG&)> watcher);
    ~InputWatch();
    InputWatch(const InputWatch&) = delete;
    InputWatch& operator=(const InputWatch&) = delete;

  private:
    class Filter;
    std::unique_ptr<Filter> filter_;
};

}  // namespace vexa::ui
