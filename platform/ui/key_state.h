// Whether a modifier key or a mouse button is held: the answer is negative (its high bit
// set) while it is down and 0 otherwise. Shift (VK_SHIFT), Ctrl (VK_CONTROL) and Alt
// (VK_MENU) read as the input message being handled saw them (outside the handling of an
// input event, the last state the program saw); the mouse buttons (VK_LBUTTON, VK_RBUTTON,
// VK_MBUTTON) as the program last saw them. Other keys always read 0. UI thread.
#pragma once

#include <cstdint>

std::int16_t GetKeyState(int virtualKey);

namespace vexa::ui {

// Makes the modifiers of the input event in hand (a Qt::KeyboardModifiers value) what
// GetKeyState reports while the object lives; scopes nest.
class InputModifiersScope {
  public:
    explicit InputModifiersScope(unsigned modifiers);
    ~InputModifiersScope();
    InputModifiersScope(const InputModifiersScope&) = delete;
    InputModifiersScope& operator=(const InputModifiersScope&) = delete;

  private:
    int saved_;
};

}  // namespace vexa::ui
