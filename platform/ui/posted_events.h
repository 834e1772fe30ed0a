// The events that carry posted and cross-thread sent messages to a window's widget
// (internal to the window layer).
#pragma once

#include <QEvent>

#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/ui/wnd.h"

namespace vexa::ui {

inline constexpr QEvent::Type kPostedMessageEvent =
    static_cast<QEvent::Type>(QEvent::User + 0x5611);
inline constexpr QEvent::Type kCrossThreadSendEvent =
    static_cast<QEvent::Type>(QEvent::User + 0x5612);

// A posted message; its data is freed with the event, whether it was handled or dropped.
class PostedMessageEvent : public QEvent {
  public:
    PostedMessageEvent(UINT message, WPARAM wParam, LPARAM lParam, MessageData data)
        : QEvent(kPostedMessageEvent),
          message(message),
          wParam(wParam),
          lParam(lParam),
          data(std::move(data)) {}
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    MessageData data;
};

// Where a sending thread waits for the user-interface thread to run the handler.
class SendCompletion {
  public:
    void Finish(LRESULT result) {
        std::lock_guard lock(mutex_);
        if (!done_) {
            result_ = result;
            done_ = true;
            cv_.notify_all();
        }
    }
    LRESULT Wait() {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [this] { return done_; });
        return result_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
    LRESULT result_ = 0;
};

// A message sent from another thread. When the event is dropped (its window is gone) its
// destructor releases the sender with the result 0.
class CrossThreadSendEvent : public QEvent {
  public:
    CrossThreadSendEvent(UINT message, WPARAM wParam, LPARAM lParam,
                         std::shared_ptr<SendCompletion> completion)
        : QEvent(kCrossThreadSendEvent),
          message(message),
          wParam(wParam),
          lParam(lParam),
          completion(std::move(completion)) {}
    ~CrossThreadSendEvent() override { completion->Finish(0); }
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::shared_ptr<SendCompletion> completion;
};

}  // namespace vexa::ui
