// EventSocket: one connection of the phone channel (TCP, or a socket file of the USB
// forward) with a reader thread of its own that
// reports the connection's events to a handler. The request channel, the push connection
// and the bulk channels are built on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

#include "platform/base/send_file.h"
#include "platform/base/socket_endpoint.h"

// Receives one connection's events, always on the connection's reader thread.
class ISocketEventHandler {
  public:
    // The reader was told to stop (EventSocket::Close); no further event follows.
    virtual void OnStop() = 0;
    // Data is waiting on the socket; the handler receives it.
    virtual void OnRead(int socket) = 0;
    // The peer closed or reset the connection; no further event follows.
    virtual void OnClose(int socket) = 0;

  protected:
    ~ISocketEventHandler() = default;
};

// How large the kernel's socket buffers are.
enum class SocketBuffers {
    kPhoneChannel,  // 32 KiB each way, as every request connection has them
    // Left to the kernel, which grows them with the traffic. A bulk transfer needs that:
    // with 32 KiB buffers each segment of a fast link waits for a delayed acknowledgement,
    // and a loopback upload crawls at a few MB/s.
    kBulk,
};

class EventSocket {
  public:
    EventSocket() = default;
    ~EventSocket();
    EventSocket(const EventSocket&) = delete;
    EventSocket& operator=(const EventSocket&) = delete;

    // Connects to the endpoint and sets the socket options of the phone channel: a close
    // resets the connection at once, receive and send time-outs of 5 s, buffers as asked,
    // and over TCP every send leaves at once (no Nagle delay). False when the socket cannot
    // be made or the connect fails.
    bool Connect(const vexa::platform::SocketEndpoint& endpoint,
                 SocketBuffers buffers = SocketBuffers::kPhoneChannel);
    // The same for address (dotted IPv4) and port.
    bool Connect(const std::string& address, std::uint16_t port,
                 SocketBuffers buffers = SocketBuffers::kPhoneChannel);
    // Starts the reader thread with the handler (not owned), once, after a Connect.
    bool StartReader(ISocketEventHandler* handler);
    // Stops and joins the reader (the handler gets OnStop unless the peer closed first)
    // and closes the socket. Safe to call from any thread but the reader's, and twice.
    void Close();
    // Ends the connection's traffic at once without closing the socket: a send waiting for
    // room fails, and the reader reports the end. Safe from any thread, the reader's too.
    void Shutdown();

    // Sends the head bytes and then the body bytes (either may be empty); with the small
    // buffers of the phone channel, in pieces of half a buffer per call. False when a call
    // sent nothing or failed.
    bool Send(const void* head, std::size_t headSize, const void* body, std::size_t bodySize);

    // Sends the next `size` bytes of an open file, straight from the file, telling the
    // observer (may be empty) after each call that moved bytes. False when a call sent
    // nothing within the send time-out or failed, the file ended early, or the observer
    // said no.
    bool SendFromFile(int fd, std::uint64_t size,
                      const vexa::platform::SentBytesObserver& observer = {});

  private:
    void ReaderLoop();
    // True when the peer closed or reset a connection that has no data waiting.
    bool PeerHasClosed() const;

    int socket_ = -1;
    int wakeFd_ = -1;            // written by Close to stop the reader
    std::size_t sendPiece_ = 0;  // the most one send call takes; 0: no limit
    ISocketEventHandler* handler_ = nullptr;
    std::thread reader_;
};
