// PendingRequests: the command connections of a data system's cancellable requests while
// they wait for their replies, one slot per kind of request, guarded by the system's one
// lock. The requesting thread holds its connection in the slot for the length of its wait
// and clears the slot before it releases the connection, so that a cancel from another
// thread never reaches a released connection.
#pragma once

#include <mutex>
#include <vector>

class CCommandSocket;

class PendingRequests {
  public:
    explicit PendingRequests(int slots) : slots_(static_cast<std::size_t>(slots), nullptr) {}
    PendingRequests(const PendingRequests&) = delete;
    PendingRequests& operator=(const PendingRequests&) = delete;

    void Hold(int slot, CCommandSocket* socket);
    void Clear(int slot);
    // Aborts the connection held in the slot, so that its wait returns "cancelled" at once,
    // and empties the slot. Nothing when the slot is empty.
    void Cancel(int slot);
    bool IsHeld(int slot) const;

  private:
    mutable std::mutex mutex_;
    std::vector<CCommandSocket*> slots_;
};
