/*
 * Carries one request over its own command connection, from opening it to handing it back. The
 * socket pointer doubles as the state: once it is null, Send fails and both Wait forms report a
 * closed connection.
 */
#include "korlib/data/command_request.h"

#include "common/kor_last_error.h"
#include "common/korlib.h"
#include "korlib/connect/command_socket.h"
#include "korlib/data/pending_requests.h"
#include "korlib/data/request_target.h"

CommandRequest::CommandRequest(RequestTarget& target) : socket_(target.CreateCommandSocket()) {}

CommandRequest::~CommandRequest() {
    Release();
}

void CommandRequest::Release() {
    // Nulling the pointer makes a second call harmless, as happens when the destructor follows a
    // failed Send.
    if (socket_) {
        ReleaseCommandSocket(socket_);
        socket_ = nullptr;
    }
}

bool CommandRequest::Send(std::uint8_t module, std::uint8_t operation, std::uint32_t count,
                          CPackageStream* body) {
    if (!socket_) {
        return false;
    }
    if (!socket_->SendPackage(body, operation, module, count)) {
        korSetLastError(err_socket_send_failed);
        Release();
        return false;
    }
    return true;
}

int CommandRequest::Wait(int timeoutMs) {
    if (!socket_) {
        return kReplyConnectionClosed;
    }
    return socket_->WaitReply(&replyHeader_, &reply_, timeoutMs);
}

int CommandRequest::Wait(int timeoutMs, PendingRequests& pending, int slot) {
    if (!socket_) {
        return kReplyConnectionClosed;
    }
    // The slot holds the socket only during the wait and is cleared before the socket can be
    // released, so a cancel finds no stale pointer there.
    pending.Hold(slot, socket_);
    const int result = socket_->WaitReply(&replyHeader_, &reply_, timeoutMs);
    pending.Clear(slot);
    return result;
}

bool ReadOkStatus(CPackageStream& reply) {
    std::string_view text;
    // The comparison is exact: "ok" or "OK " gives false.
    return reply.ReadUtf8(text) && text == "OK";
}
