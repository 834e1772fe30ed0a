// CommandRequest: one request of a data system on a command connection of its own, from
// opening the connection to releasing it. It carries the steps that every operation which
// talks to the phone shares: open the connection through the system's target (no
// connection: the operation fails and leaves the last error alone), send the package (a
// failed send sets err_socket_send_failed and releases the connection), wait for the reply
// (optionally held in a pending slot, so that a cancel can end the wait), and release the
// connection on every path.
#pragma once

#include <cstdint>

#include "common/package_header.h"
#include "common/package_stream.h"

class CCommandSocket;
class PendingRequests;
class RequestTarget;

class CommandRequest {
  public:
    explicit CommandRequest(RequestTarget& target);
    ~CommandRequest();
    CommandRequest(const CommandRequest&) = delete;
    CommandRequest& operator=(const CommandRequest&) = delete;

    // False when the target had no connection to give.
    bool Opened() const { return socket_ != nullptr; }

    // Sends one package; the body's buffer goes out with it (null: no body). False without
    // a connection; a failed send also sets err_socket_send_failed and releases the
    // connection.
    bool Send(std::uint8_t module, std::uint8_t operation, std::uint32_t count,
              CPackageStream* body = nullptr);
    // Waits for the reply; returns the WaitReplyResult (without a connection: closed).
    int Wait(int timeoutMs);
    // The same with the connection held in `slot` of `pending` for the length of the wait.
    int Wait(int timeoutMs, PendingRequests& pending, int slot);

    // The reply of a wait that returned kReplyComplete, its body positioned at its start.
    const PackageHeader& ReplyHeader() const { return replyHeader_; }
    CPackageStream& Reply() { return reply_; }

    // Releases the connection now; the destructor does it otherwise.
    void Release();

  private:
    CCommandSocket* socket_;
    PackageHeader replyHeader_;
    CPackageStream reply_;
};

// Reads a status reply, one text: true when it is exactly "OK".
bool ReadOkStatus(CPackageStream& reply);
