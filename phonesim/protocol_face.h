// The simulated phone's face on the phone channel: a TCP listener that takes packages,
// records them, hands each to the handler of its (module, operation) and writes the reply,
// bent by the fault switches in force. A connection serves package after package until
// the PC closes it.
//
// A package whose (module, operation) has a stream handler hands the connection over to it
// right after its header (bulk transfers); the connection ends when the handler returns.
//
// A connection on which the PC pinged (module 49) is a push connection: the phone may
// send packages on it unasked (Push).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "phonesim/fault_switches.h"
#include "phonesim/handler_registry.h"
#include "phonesim/phone_store.h"
#include "phonesim/request_log.h"

namespace vexa::phonesim {

class ProtocolFace {
  public:
    ProtocolFace(HandlerRegistry& handlers, PhoneStore& store, RequestLog& log,
                 const FaultControl& faults);
    ~ProtocolFace();
    ProtocolFace(const ProtocolFace&) = delete;
    ProtocolFace& operator=(const ProtocolFace&) = delete;

    // Listens on address:port (port 0: any free port). False when it cannot.
    bool Start(const std::string& address, std::uint16_t port);
    // Closes the listener and every connection and joins their threads.
    void Stop();
    // The port it listens on, 0 when it does not.
    std::uint16_t Port() const { return port_; }
    // Connections accepted and not yet closed by either side.
    std::size_t OpenConnections() const { return open_.load(); }

    // Writes bytes (whole packages, or any bytes a test wants the PC to see) on the push
    // connection pinged last that is still open; false when there is none or the write
    // failed.
    bool Push(std::string_view bytes);
    // True once a push connection is open; false when the time ran out first.
    bool WaitForPushConnection(std::chrono::milliseconds timeout);

  private:
    struct Connection;
    class ConnectionLink;

    void AcceptLoop();
    void Serve(Connection& connection);
    // Handles one received package; false when the connection is to end.
    bool Answer(Connection& connection, const Request& request);
    void ServeStream(Connection& connection, const Request& request, const StreamHandler& handler);
    void ReapFinished();
    void MarkPushConnection(Connection& connection);

    HandlerRegistry& handlers_;
    PhoneStore& store_;
    RequestLog& log_;
    const FaultControl& faults_;

    int listener_ = -1;
    int stopFd_ = -1;
    std::uint16_t port_ = 0;
    std::thread acceptor_;
    std::atomic<std::size_t> open_{0};
    std::uint64_t nextConnection_ = 1;
    std::mutex connectionsMutex_;
    std::condition_variable pushConnected_;
    std::list<std::unique_ptr<Connection>> connections_;
    Connection* pushConnection_ = nullptr;  // under connectionsMutex_
};

}  // namespace vexa::phonesim
