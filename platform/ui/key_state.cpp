/*
 * Answers GetKeyState from Qt's view of the input. Mouse buttons are read straight from
 * QGuiApplication, while modifiers come from g_inputModifiers as long as an InputModifiersScope is
 * alive and from QGuiApplication otherwise.
 */
#include "platform/ui/key_state.h"

#include <QGuiApplication>

#include "platform/ui/window_messages.h"

namespace {

// The modifiers of the input event in hand; -1 outside any.
int g_inputModifiers = -1;

Qt::KeyboardModifiers CurrentModifiers() {
    // 0 is a real value here, an event with no modifier held, so only a negative number means that
    // no scope is active.
    return g_inputModifiers >= 0 ? Qt::KeyboardModifiers(g_inputModifiers)
                                 : QGuiApplication::keyboardModifiers();
}

// As a signed 16-bit number this is -32768, so both a test for < 0 and a test of the high bit
// succeed.
constexpr std::int16_t kDown = static_cast<std::int16_t>(0x8000u);

std::int16_t ButtonState(Qt::MouseButton button) {
    return QGuiApplication::mouseButtons().testFlag(button) ? kDown : 0;
}

}  // namespace

std::int16_t GetKeyState(int virtualKey) {
    Qt::KeyboardModifier modifier;
    switch (static_cast<WPARAM>(virtualKey)) {
        case VK_LBUTTON:
            return ButtonState(Qt::LeftButton);
        case VK_RBUTTON:
            return ButtonState(Qt::RightButton);
        case VK_MBUTTON:
            return ButtonState(Qt::MiddleButton);
        case VK_SHIFT:
            modifier = Qt::ShiftModifier;
            break;
        case VK_CONTROL:
            modifier = Qt::ControlModifier;
            break;
        case VK_MENU:
            modifier = Qt::AltModifier;
            break;
        default:
            return 0;
    }
    return CurrentModifiers().testFlag(modifier) ? kDown : 0;
}

namespace vexa::ui {

InputModifiersScope::InputModifiersScope(unsigned modifiers) : saved_(g_inputModifiers) {
    g_inputModifiers = static_cast<int>(modifiers & Qt::KeyboardModifierMask);
}

InputModifiersScope::~InputModifiersScope() {
    // An inner scope puts back the outer one's modifiers, and the outermost puts back -1. This
    // holds only if scopes end in reverse order of their creation.
    g_inputModifiers = saved_;
}

}  // namespace vexa::ui
