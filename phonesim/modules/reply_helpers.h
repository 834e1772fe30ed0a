// Replies that the simulated phone's modules share.
#pragma once

#include <cstddef>

#include "phonesim/handler_registry.h"

namespace vexa::phonesim {

// A status reply: one text, "OK".
inline Reply OkReply() {
    return Reply{1, 1, WireWriter().Text("OK").Take()};
}

// A status reply that is not "OK": the phone refused the change.
inline Reply FailedReply() {
    return Reply{1, 1, WireWriter().Text("FAILED").Take()};
}

// True when the request's body can hold as many records as its header counts, each at
// least minBytes long.
inline bool CountFits(const Request& request, std::size_t minBytes) {
    return request.header.count <= request.body.size() / minBytes;
}

// The answer to a request whose body the phone cannot read: status 0, no records.
inline Reply RefusedRequest() {
    return Reply{0, 0, {}};
}

}  // namespace vexa::phonesim
