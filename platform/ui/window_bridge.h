// How code outside the window layer reaches a window through Qt alone: the skin engine lives
// in a shared library of its own and must not carry a second copy of the window registry,
// so it finds a window's widget and hands it messages with the events declared here. The
// window layer answers them; both sides compile this header and share no other state.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include "platform/ui/window_types.h"

namespace vexa::ui::bridge {

inline constexpr QEvent::Type kSendMessageEvent = static_cast<QEvent::Type>(QEvent::User + 0x5601);
inline constexpr QEvent::Type kFindWindowEvent = static_cast<QEvent::Type>(QEvent::User + 0x5602);
// Sent to a window's widget once the window is destroyed; the widget itself is deleted later.
inline constexpr QEvent::Type kWindowDestroyedEvent =
    static_cast<QEvent::Type>(QEvent::User + 0x5603);

// Name of the object below the application that answers kFindWindowEvent.
inline constexpr const char* kRegistryObjectName = "vexa.ui.windowRegistry";
// Property of every window widget: its window handle as an unsigned 64-bit number.
inline constexpr const char* kHandleProperty = "vexaWindowHandle";

// Runs a window's message handling synchronously; the handler's result lands in `result`.
class SendMessageEvent : public QEvent {
  public:
    SendMessageEvent(UINT message, WPARAM wParam, LPARAM lParam)
        : QEvent(kSendMessageEvent), message(message), wParam(wParam), lParam(lParam) {}
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result = 0;
    bool delivered = false;
};

class FindWindowEvent : public QEvent {
  public:
    explicit FindWindowEvent(HWND handle) : QEvent(kFindWindowEvent), handle(handle) {}
    HWND handle;
    QWidget* widget = nullptr;
};

// The widget of a live window, or null. UI thread only.
inline QWidget* FindWindowWidget(HWND handle) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !handle) {
        return nullptr;
    }
    QObject* registry = app->findChild<QObject*>(kRegistryObjectName, Qt::FindDirectChildrenOnly);
    if (!registry) {
        return nullptr;
    }
    FindWindowEvent event(handle);
    QCoreApplication::sendEvent(registry, &event);
    return event.widget;
}

// The handle of the window a widget belongs to, or null when it is no window's widget.
inline HWND WindowHandleOf(const QWidget* widget) {
    if (!widget) {
        return nullptr;
    }
    const QVariant value = widget->property(kHandleProperty);
    return value.isValid()
               ? reinterpret_cast<HWND>(static_cast<std::uintptr_t>(value.toULongLong()))
               : nullptr;
}

// Sends a message to the window that owns `widget` and returns the handler's result
// (0 when the widget belongs to no live window). UI thread only.
inline LRESULT SendToWindowWidget(QWidget* widget, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!widget) {
        return 0;
    }
    SendMessageEvent event(message, wParam, lParam);
    QCoreApplication::sendEvent(widget, &event);
    return event.result;
}

}  // namespace vexa::ui::bridge
