// The operations the simulated phone offers: one handler per (module, operation). A
// package for which no handler is registered is answered with status 0xF0, as the
// companion app answers an operation it does not offer.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "phonesim/stream_link.h"
#include "phonesim/wire_codec.h"

namespace vexa::phonesim {

class PhoneStore;

struct Request {
    std::uint64_t connection = 0;  // which accepted connection it came on, from 1
    FrameHeader header;
    std::string body;
};

// The reply goes out with the request's module and operation.
struct Reply {
    std::uint8_t status = 1;
    std::uint32_t count = 0;
    std::string body;
};

using Handler = std::function<Reply(const Request&, PhoneStore&)>;

// Takes over the connection after the request's header: request.body is empty, and the
// bytes the header's length announces (and any that follow) are still on the link. The
// connection closes when the handler returns.
using StreamHandler = std::function<void(const Request&, StreamLink&, PhoneStore&)>;

class HandlerRegistry {
  public:
    // Replaces the handler registered before for the same pair.
    void Register(std::uint8_t module, std::uint8_t operation, Handler handler);
    // An empty function when the pair has no handler.
    Handler Find(std::uint8_t module, std::uint8_t operation) const;

    // A stream handler goes before an ordinary handler of the same pair.
    void RegisterStream(std::uint8_t module, std::uint8_t operation, StreamHandler handler);
    StreamHandler FindStream(std::uint8_t module, std::uint8_t operation) const;

  private:
    mutable std::mutex mutex_;
    std::map<std::pair<std::uint8_t, std::uint8_t>, Handler> handlers_;
    std::map<std::pair<std::uint8_t, std::uint8_t>, StreamHandler> streamHandlers_;
};

}  // namespace vexa::phonesim
