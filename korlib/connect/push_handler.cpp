/*
 * Keeps a connection on which the phone's pushes arrive and hands them to the registered
 * callbacks. Connect starts the reader and proves the line with a ping. OnRead feeds assembler_
 * and dispatches each complete package; a ping reply is left in pingReply_ and wakes the waiting
 * Ping. mutex_ guards the state shared by the reader and the callers, and is released before a
 * callback or the keeper runs. connection_ is used outside that lock, so Connect, Ping and
 * Disconnect must not overlap.
 */
#include "korlib/connect/push_handler.h"

#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "common/package_stream.h"
#include "common/phone_modules.h"
#include "outside/jotter/jotter.h"

namespace {

// A stream positioned at the start of the package's body.
void LoadBody(const PushedPackage& package, CPackageStream& stream) {
    stream.Write(package.body.data(), package.body.size());
    stream.SeekToBegin();
}

}  // namespace

PushHandler::PushHandler(MessageKeeper keeper, int pingTimeoutMs)
    : keeper_(std::move(keeper)), pingTimeoutMs_(pingTimeoutMs) {}

PushHandler::~PushHandler() {
    Disconnect();
}

bool PushHandler::Connect(const std::string& address, std::uint16_t port) {
    return Connect(vexa::platform::SocketEndpoint::Tcp(address, port));
}

bool PushHandler::Connect(const vexa::platform::SocketEndpoint& phoneChannel) {
    if (connection_) {
        return true;
    }
    {
        // Cleared before the reader starts; doing it later could throw away the first bytes or a
        // close already reported.
        std::lock_guard lock(mutex_);
        closed_ = false;
        pingReply_.reset();
        assembler_.Reset();
    }
    connection_ = std::make_unique<EventSocket>();
    // Each step needs the one before it, and Ping needs the reader running because its answer
    // arrives through OnRead.
    if (!connection_->Connect(phoneChannel) || !connection_->StartReader(this) || !Ping()) {
        Disconnect();
        return false;
    }
    std::lock_guard lock(mutex_);
    // The connection may have closed after the ping was answered, so closed_ has the last word.
    connected_ = !closed_;
    return connected_;
}

bool PushHandler::Ping() {
    if (!connection_) {
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        // A reply left from an earlier ping must not pass for the answer to this one.
        pingReply_.reset();
    }
    CPackageStream ping;
    WritePackageHeader(ping, PackageHeader{module_ping, kPingOperation, kPackageHeaderSize,
                                           kPackageStatusRequest, 0});
    if (!connection_->Send(ping.GetBuffer(), ping.GetLength(), nullptr, 0)) {
        return false;
    }
    std::optional<PushedPackage> reply;
    {
        std::unique_lock lock(mutex_);
        // The predicate also covers a reply that came before the wait began, and a close ends the
        // wait without using up the timeout.
        pingAnswered_.wait_for(lock, std::chrono::milliseconds(pingTimeoutMs_),
                               [this] { return pingReply_.has_value() || closed_; });
        reply = std::move(pingReply_);
        pingReply_.reset();
    }
    if (!reply) {
        LOG_Error("[PushHandler] no answer to the ping.%s:%d", __FILE__, __LINE__);
        return false;
    }
    CPackageStream body;
    LoadBody(*reply, body);
    // An unreadable text comes back empty and so fails the comparison with "OK".
    return reply->header.count == 1 && std::wstring_view(body.ReadString()) == L"OK" &&
           !body.HasReadPastEnd();
}

void PushHandler::Disconnect() {
    if (connection_) {
        // Close runs without mutex_ held, because OnStop and OnClose take it themselves.
        connection_->Close();
        connection_.reset();
    }
    std::lock_guard lock(mutex_);
    assembler_.Reset();
    pingReply_.reset();
    connected_ = false;
}

void PushHandler::SetCallEventCallback(PushCallback callback) {
    std::lock_guard lock(mutex_);
    callEvents_ = callback;
}

void PushHandler::SetNewMessageCallback(PushCallback callback) {
    std::lock_guard lock(mutex_);
    newMessages_ = callback;
}

void PushHandler::SetTextCallback(TextPushCallback callback, void* user) {
    std::lock_guard lock(mutex_);
    texts_ = callback;
    textsUser_ = user;
}

void PushHandler::MarkClosed() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        connected_ = false;
    }
    pingAnswered_.notify_all();
}

void PushHandler::OnStop() {
    MarkClosed();
}

void PushHandler::OnClose(int) {
    MarkClosed();
}

void PushHandler::OnRead(int socket) {
    int waiting = 0;
    if (ioctl(socket, FIONREAD, &waiting) != 0 || waiting <= 0) {
        return;
    }
    std::vector<std::uint8_t> received(static_cast<std::size_t>(waiting));
    // Takes at most what was waiting and does not block the reader; the assembler copes with a
    // package cut at any point.
    const ssize_t n = recv(socket, received.data(), received.size(), MSG_DONTWAIT);
    if (n <= 0) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        assembler_.Append(received.data(), static_cast<std::size_t>(n));
    }
    for (;;) {
        std::optional<PushedPackage> package;
        {
            // Locked for one package at a time, so that Dispatch can take mutex_ itself.
            std::lock_guard lock(mutex_);
            package = assembler_.Next();
        }
        if (!package) {
            return;
        }
        Dispatch(*package);
    }
}

void PushHandler::Dispatch(const PushedPackage& package) {
    switch (package.header.operation) {
        case kPingOperation: {
            {
                std::lock_guard lock(mutex_);
                pingReply_ = package;
            }
            pingAnswered_.notify_all();
            return;
        }
        case kPushCallBegins:
        case kPushCallEnds: {
            PushCallback callback;
            {
                // The callback is copied and then called unlocked, so it may register another one
                // from within. One that is replaced meanwhile can still get this event.
                std::lock_guard lock(mutex_);
                callback = callEvents_;
            }
            if (callback) {
                callback(package.header.operation == kPushCallBegins ? kPushEventCallBegins
                                                                     : kPushEventCallEnds,
                         nullptr);
            }
            return;
        }
        case kPushShortMessage:
            DeliverShortMessage(package);
            return;
        case kPushText:
            DeliverText(package);
            return;
        default:
            return;  // not a push this side knows
    }
}

void PushHandler::DeliverShortMessage(const PushedPackage& package) {
    CPackageStream body;
    LoadBody(package, body);
    PushedShortMessage message;
    // The reads must keep this order, since the body has no field names: 8 + 8 + 1 + 1 bytes, two
    // more that are skipped, then the two strings.
    message.id = body.ReadInt64();
    message.date = body.ReadInt64();
    message.read = body.ReadByte() != 0;
    message.status = body.ReadByte();
    body.ReadByte();
    body.ReadByte();
    message.number = body.ReadString();
    message.text = body.ReadString();
    // One check after the last read tells whether any of them ran out of bytes, and it comes
    // before the keeper so that such a message is not kept.
    if (body.HasReadPastEnd()) {
        LOG_Error("[PushHandler] pushed message of %zu bytes is cut short.%s:%d",
                  package.body.size(), __FILE__, __LINE__);
        return;
    }
    // The callback gets the keeper's object, not the local message, which ends with this call.
    vexa::ShortMsg* kept = keeper_ ? keeper_(message) : nullptr;
    if (!kept) {
        LOG_Error("[PushHandler] pushed message %lld not kept: no short-message system.%s:%d",
                  static_cast<long long>(message.id), __FILE__, __LINE__);
        return;
    }
    PushCallback callback;
    {
        std::lock_guard lock(mutex_);
        callback = newMessages_;
    }
    if (callback) {
        callback(kPushEventNewMessage, kept);
    }
}

void PushHandler::DeliverText(const PushedPackage& package) {
    CPackageStream body;
    LoadBody(package, body);
    const std::wstring text = body.ReadString();
    TextPushCallback callback;
    void* user;
    {
        std::lock_guard lock(mutex_);
        callback = texts_;
        user = textsUser_;
    }
    if (!callback) {
        return;
    }
    // Gives the callback a writable buffer of at least kPushTextRoom characters, zero-filled so
    // that the text stays terminated. It lasts only until the callback returns.
    std::vector<wchar_t> copy(std::max(text.size() + 1, kPushTextRoom), L'\0');
    std::copy(text.begin(), text.end(), copy.begin());
    callback(kPushEventText, copy.data(), user);
}
