// What the session tests share: a stand-in for the short-message system made through the
// session's data-system factory, and callbacks that record what the session calls them
// with.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "common/session.h"
#include "korlib/connect/data_system_factory.h"

namespace korlib_test {

// Stands in for the short-message system: keeps the messages the phone pushes. The session
// holds it as its vexa::TShortMsgSystem; the keeper and the test turn the pointer back.
struct FakeMessageSystem {
    std::deque<PushedShortMessage> messages;  // stays where it is as more arrive
    std::vector<std::string> events;  // what happened to it, in order, for the tests to read
    ~FakeMessageSystem();
};

// Registers the stand-in's maker and its keeper for as long as it lives.
class FakeMessageSystemScope {
  public:
    FakeMessageSystemScope();
    ~FakeMessageSystemScope();
    FakeMessageSystemScope(const FakeMessageSystemScope&) = delete;
    FakeMessageSystemScope& operator=(const FakeMessageSystemScope&) = delete;

    static FakeMessageSystem* Of(vexa::TShortMsgSystem* system) {
        return reinterpret_cast<FakeMessageSystem*>(system);
    }
    // How many stand-ins were made and destroyed since the scope began.
    int Made() const;
    int Destroyed() const;
    // Runs inside the keeper, on the push thread, before the message is kept.
    void SetKeeperHook(std::function<void()> hook);
    // The events of every stand-in, destroyed ones included, in order.
    std::vector<std::string> Events() const;
};

// Callbacks of the session that record their calls.
struct PushCall {
    int event = 0;
    void* data = nullptr;
    std::wstring text;
    void* user = nullptr;
};
int RecordPush(int event, void* data);
int RecordTextPush(int event, wchar_t* text, void* user);
void ClearPushCalls();
// The calls so far once there are at least `count`; fewer when the time ran out.
std::vector<PushCall> WaitForPushCalls(std::size_t count,
                                       std::chrono::milliseconds timeout = std::chrono::seconds(3));

}  // namespace korlib_test
