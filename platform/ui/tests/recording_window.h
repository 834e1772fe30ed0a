// Windows for the window-layer tests that remember the messages they get.
#pragma once

#include <QCoreApplication>
#include <QTest>

#include <functional>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/wnd.h"

namespace vexa::ui::test {

struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

template <class Base>
class Recording : public Base {
  public:
    using Base::Base;
    std::vector<Received> received;
    // Called for every message before default processing; a set result ends it.
    std::function<bool(UINT, WPARAM, LPARAM, LRESULT&)> onMessage;

    size_t Count(UINT message) const {
        size_t n = 0;
        for (const Received& r : received) {
            n += r.message == message ? 1 : 0;
        }
        return n;
    }
    const Received* Last(UINT message) const {
        for (auto it = received.rbegin(); it != received.rend(); ++it) {
            if (it->message == message) {
                return &*it;
            }
        }
        return nullptr;
    }

  protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        received.push_back({message, wParam, lParam});
        LRESULT result = 0;
        if (onMessage && onMessage(message, wParam, lParam, result)) {
            return result;
        }
        return Base::WindowProc(message, wParam, lParam);
    }
};

using RecordingWindow = Recording<CWnd>;

// Runs the event loop until the condition holds or the time-out passes.
inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 30000) {
    return QTest::qWaitFor(condition, timeoutMs);
}

// Lets deleted windows' widgets go, as the event loop does between events.
inline void FlushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

inline RECT Rect(LONG left, LONG top, LONG width, LONG height) {
    return RECT{left, top, left + width, top + height};
}

}  // namespace vexa::ui::test
