// One stream of the device transport: a service on the device opened by the host. Each
// side has at most one write in flight: a WRTE is not followed by another before the
// peer's OKAY for it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>

#include "phonesim/adb/adb_message.h"

namespace vexa::phonesim::adb {

// How a stream sends its messages: the connection it belongs to.
class MessageSender {
  public:
    virtual ~MessageSender() = default;
    virtual bool SendMessage(Command command, std::uint32_t arg0, std::uint32_t arg1,
                             std::string_view data) = 0;
    // The largest payload the host accepts.
    virtual std::uint32_t maxPayload() const = 0;
};

class Stream {
  public:
    Stream(MessageSender& sender, std::uint32_t localId, std::uint32_t remoteId);
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    std::uint32_t localId() const { return localId_; }
    std::uint32_t remoteId() const { return remoteId_; }

    // --- the service's side ---
    // Takes the next piece the host wrote and tells the host it may write again.
    // False once the stream is closed and nothing is left.
    bool Read(std::string* piece);
    // Writes in pieces the host accepts, one at a time. False once the stream is closed.
    bool Write(std::string_view bytes);
    // Ends the stream from the device's side (sends CLSE unless the host ended it).
    void Close();

    // --- the connection's side ---
    void Deliver(std::string data);  // WRTE from the host
    void Acknowledge();              // OKAY from the host
    void EndByHost();                // CLSE from the host, or the connection is gone

  private:
    MessageSender& sender_;
    const std::uint32_t localId_;
    const std::uint32_t remoteId_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> inbox_;
    bool writeInFlight_ = false;
    bool endedByHost_ = false;
    bool closed_ = false;
};

// Exact-size reads over a stream whose pieces fall anywhere.
class StreamReader {
  public:
    explicit StreamReader(Stream& stream) : stream_(stream) {}

    bool ReadExact(char* out, std::size_t size);
    bool ReadExact(std::size_t size, std::string* out);

  private:
    Stream& stream_;
    std::string buffer_;
    std::size_t offset_ = 0;
};

}  // namespace vexa::phonesim::adb
