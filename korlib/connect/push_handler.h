// PushHandler: the session's long-lived connection to the companion app on the phone
// channel, over which the phone pushes packages unasked: call events, newly received short
// messages and the screen orientation. It is opened with a ping; while it stands the
// session counts as connected. Pushed packages are decoded on the connection's reader
// thread, which also runs the registered callbacks.
//
// Pushed packages (the module byte is not examined), by operation:
//   0   the ping's reply: one text, "OK"
//   23  a call begins          -> call-event callback (1, null)
//   24  a call ends            -> call-event callback (2, null)
//   25  a new short message: Int64 id, Int64 date (ms since 1970 UTC), Byte read flag
//       (not 0: read), Byte status, two Bytes unused, text number, text message
//                              -> kept by the message keeper, new-message callback (3, it)
//   38  a text whose first character is the screen orientation ('0' to '3')
//                              -> text callback (4, copy of the text, user)
//   other operations are dropped.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "common/korlib_callbacks.h"
#include "korlib/connect/data_system_factory.h"
#include "korlib/connect/event_socket.h"
#include "korlib/connect/push_assembler.h"

// How long the ping waits for its reply.
inline constexpr int kPushPingTimeoutMs = 3000;

// Operations of pushed packages.
inline constexpr std::uint8_t kPushCallBegins = 23;
inline constexpr std::uint8_t kPushCallEnds = 24;
inline constexpr std::uint8_t kPushShortMessage = 25;
inline constexpr std::uint8_t kPushText = 38;

// Events handed to the callbacks.
inline constexpr int kPushEventCallBegins = 1;
inline constexpr int kPushEventCallEnds = 2;
inline constexpr int kPushEventNewMessage = 3;
inline constexpr int kPushEventText = 4;

// Room of the text handed to the text callback, in characters, at the least.
inline constexpr std::size_t kPushTextRoom = 256;

class PushHandler final : public ISocketEventHandler {
  public:
    // Turns a pushed message into the object the new-message callback receives and keeps
    // it (the session's short-message system); null drops the message.
    using MessageKeeper = std::function<vexa::ShortMsg*(const PushedShortMessage&)>;

    explicit PushHandler(MessageKeeper keeper, int pingTimeoutMs = kPushPingTimeoutMs);
    ~PushHandler();
    PushHandler(const PushHandler&) = delete;
    PushHandler& operator=(const PushHandler&) = delete;

    // Connects to the phone channel, starts the reader and pings; true once the phone
    // answered "OK", and at once when a connection exists. On failure the connection is
    // closed.
    bool Connect(const vexa::platform::SocketEndpoint& phoneChannel);
    bool Connect(const std::string& address, std::uint16_t port);
    // Sends the ping (module 49, operation 0) and waits for its reply; true when the reply
    // holds one record, the text "OK" exactly.
    bool Ping();
    // Closes the connection (its reader is joined first) and forgets half-received bytes.
    void Disconnect();
    // True from a successful Connect until the phone closes the connection or Disconnect.
    bool IsConnected() const { return connected_.load(); }

    void SetCallEventCallback(PushCallback callback);
    void SetNewMessageCallback(PushCallback callback);
    void SetTextCallback(TextPushCallback callback, void* user);

  private:
    void OnStop() override;
    void OnRead(int socket) override;
    void OnClose(int socket) override;

    void MarkClosed();
    void Dispatch(const PushedPackage& package);
    void DeliverShortMessage(const PushedPackage& package);
    void DeliverText(const PushedPackage& package);

    const MessageKeeper keeper_;
    const int pingTimeoutMs_;
    std::unique_ptr<EventSocket> connection_;
    std::atomic<bool> connected_{false};

    // Guards everything below; never held while a callback runs.
    std::mutex mutex_;
    std::condition_variable pingAnswered_;
    PushPackageAssembler assembler_;
    std::optional<PushedPackage> pingReply_;
    bool closed_ = false;  // the reader ended
    PushCallback callEvents_ = nullptr;
    PushCallback newMessages_ = nullptr;
    TextPushCallback texts_ = nullptr;
    void* textsUser_ = nullptr;
};
