/*
 * Every slot access takes the same lock, so a cancel and the end of a wait cannot overlap.
 */
#include "korlib/data/pending_requests.h"

#include "korlib/connect/command_socket.h"

void PendingRequests::Hold(int slot, CCommandSocket* socket) {
    std::lock_guard lock(mutex_);
    slots_.at(slot) = socket;
}

void PendingRequests::Clear(int slot) {
    std::lock_guard lock(mutex_);
    slots_.at(slot) = nullptr;
}

void PendingRequests::Cancel(int slot) {
    std::lock_guard lock(mutex_);
    if (CCommandSocket* socket = slots_.at(slot)) {
        // Aborting under the lock makes a concurrent Clear wait until the socket is no longer
        // touched.
        socket->Abort();
        slots_.at(slot) = nullptr;
    }
}

bool PendingRequests::IsHeld(int slot) const {
    std::lock_guard lock(mutex_);
    return slots_.at(slot) != nullptr;
}
