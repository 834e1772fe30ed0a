// CCommandSocket: one request connection of the phone protocol. It carries exactly one
// request and its reply: connect, SendPackage, WaitReply, then ReleaseCommandSocket, which
// closes the connection. The reply is assembled on the connection's reader thread while
// the caller blocks in WaitReply; Abort from another thread ends that wait.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/package_header.h"
#include "korlib/connect/channel_set.h"
#include "korlib/connect/event_socket.h"
#include "platform/base/socket_endpoint.h"

class CPackageStream;

// Results of CCommandSocket::WaitReply.
enum WaitReplyResult : int {
    kReplyComplete = 0,
    kReplyConnectionClosed = 1,  // the phone closed or reset the connection first
    kReplyCancelled = 2,         // Abort
    kReplyTimedOut = 3,
    // The reply broke the framing (a length below the header's or above
    // kMaxPackageLength, or more bytes than announced); nothing more is collected.
    kReplyMalformed = 4,
};

// WaitReply waits in steps of this length and gives up after the step in which the
// time-out ran out, so a time-out of t waits 500 x ceil(t / 500) ms, at least one step.
inline constexpr int kReplyWaitStepMs = 500;
int ReplyWaitSteps(int timeoutMs);

class CCommandSocket final : public ISocketEventHandler, public InterruptibleChannel {
  public:
    explicit CCommandSocket(const vexa::platform::SocketEndpoint& phoneChannel);
    explicit CCommandSocket(const std::string& address, std::uint16_t port = kPhoneChannelPort);
    ~CCommandSocket();
    CCommandSocket(const CCommandSocket&) = delete;
    CCommandSocket& operator=(const CCommandSocket&) = delete;

    // Opens the connection and starts its reader; true at once when it is open already.
    // False once the socket was ended from outside.
    bool Connect();
    // From now on a wait that runs out means the session's phone stopped answering: the
    // session and its other channels end (see ChannelSet).
    void JoinSession(std::shared_ptr<ChannelSet> session) {
        membership_.JoinSession(std::move(session));
    }
    // Sends one package: the header (status 1, length = body length + 15, the given module,
    // operation and count) and the body, whose buffer is taken over (the stream is left
    // empty). A null body sends the header alone. False without a connection or when not
    // every byte went out.
    bool SendPackage(CPackageStream* body, std::uint8_t operation, std::uint8_t module,
                     std::uint32_t count);
    // Waits for the reply (see kReplyWaitStepMs) and returns a WaitReplyResult. On
    // kReplyComplete copies the reply header into *header and appends the body to *reply,
    // which is then positioned at its start; otherwise touches neither. The first result
    // the connection reaches is final: a complete reply stays complete when the phone
    // closes the connection right after it.
    int WaitReply(PackageHeader* header, CPackageStream* reply, int timeoutMs);
    // Closes the connection and ends a WaitReply running on another thread with
    // kReplyCancelled (unless it already had its result).
    void Abort();
    // Ends the wait with kReplyCancelled or kReplyTimedOut and stops the traffic, without
    // closing the connection: safe while the owner sends or waits.
    void EndFromOutside(ChannelEnd why) override;

  private:
    void OnStop() override;
    void OnRead(int socket) override;
    void OnClose(int socket) override;

    struct CommandSocketState;
    std::unique_ptr<CommandSocketState> state_;
    ChannelMembership membership_{this};
};

// Destroys the socket object and closes its connection; every request ends with it.
void ReleaseCommandSocket(CCommandSocket* socket);
