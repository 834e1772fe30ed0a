#include "korlib/connect/tests/session_test_support.h"

#include <functional>

namespace korlib_test {

namespace {

std::mutex mutex;
std::condition_variable pushed;
std::vector<PushCall> pushCalls;

int made = 0;
int destroyed = 0;
std::function<void()> keeperHook;
std::vector<std::string> events;  // shared by every stand-in, so it outlives them

void Note(const std::string& event) {
    std::lock_guard lock(mutex);
    events.push_back(event);
}

}  // namespace

FakeMessageSystem::~FakeMessageSystem() {
    // Note takes the same non-recursive mutex, so it has to return before the lock below is taken.
    Note("destroyed");
    std::lock_guard lock(mutex);
    ++destroyed;
}

FakeMessageSystemScope::FakeMessageSystemScope() {
    {
        std::lock_guard lock(mutex);
        made = destroyed = 0;
        keeperHook = nullptr;
        events.clear();
    }
    RegisterDataSystemMaker(DataSystemKind::kShortMsg, [](const DataSystemContext&) {
        {
            std::lock_guard lock(mutex);
            ++made;
        }
        return OwnedDataSystem(new FakeMessageSystem, DataSystemDeleter{[](void* system) {
                                   delete static_cast<FakeMessageSystem*>(system);
                               }});
    });
    RegisterPushedShortMessageKeeper(
        [](vexa::TShortMsgSystem& system, const PushedShortMessage& message) {
            // The hook runs on a copy with the mutex released, so it may block or call the scope's
            // own methods without a deadlock.
            std::function<void()> hook;
            {
                std::lock_guard lock(mutex);
                hook = keeperHook;
            }
            if (hook) {
                hook();
            }
            FakeMessageSystem* kept = Of(&system);
            kept->messages.push_back(message);
            Note("kept " + std::to_string(message.id));
            // The session gets the address of the deque's element, which later push_backs leave
            // valid.
            return reinterpret_cast<vexa::ShortMsg*>(&kept->messages.back());
        });
}

FakeMessageSystemScope::~FakeMessageSystemScope() {
    RegisterDataSystemMaker(DataSystemKind::kShortMsg, {});
    RegisterPushedShortMessageKeeper({});
}

int FakeMessageSystemScope::Made() const {
    std::lock_guard lock(mutex);
    return made;
}

int FakeMessageSystemScope::Destroyed() const {
    std::lock_guard lock(mutex);
    return destroyed;
}

void FakeMessageSystemScope::SetKeeperHook(std::function<void()> hook) {
    std::lock_guard lock(mutex);
    keeperHook = std::move(hook);
}

std::vector<std::string> FakeMessageSystemScope::Events() const {
    std::lock_guard lock(mutex);
    return events;
}

int RecordPush(int event, void* data) {
    {
        std::lock_guard lock(mutex);
        pushCalls.push_back({event, data, {}, nullptr});
    }
    pushed.notify_all();
    return 0;
}

int RecordTextPush(int event, wchar_t* text, void* user) {
    {
        std::lock_guard lock(mutex);
        pushCalls.push_back({event, nullptr, text, user});
    }
    pushed.notify_all();
    return 0;
}

void ClearPushCalls() {
    std::lock_guard lock(mutex);
    pushCalls.clear();
}

std::vector<PushCall> WaitForPushCalls(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex);
    // The predicate also counts calls recorded before the wait began; after a timeout the copy
    // below is just shorter.
    pushed.wait_for(lock, timeout, [&] { return pushCalls.size() >= count; });
    return pushCalls;
}

}  // namespace korlib_test
