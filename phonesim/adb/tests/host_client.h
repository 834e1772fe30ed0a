// The client side of the adb server's host protocol, spoken directly so that the tests
// send exactly the requests the suite's bridge client sends: a request is four lower-case
// hexadecimal digits of length and the text; the server answers OKAY or FAIL.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/socket_endpoint.h"
#include "platform/base/unique_fd.h"

namespace vexa::phonesim::adb::test {

class HostClient {
  public:
    explicit HostClient(const platform::SocketEndpoint& server);

    bool connected() const { return socket_.valid(); }
    // The message of the last FAIL.
    const std::string& failure() const { return failure_; }

    // Sends the request and reads the server's OKAY (false on FAIL).
    bool Request(std::string_view text);
    // "host:transport:SERIAL", then the service.
    bool OpenService(const std::string& serial, std::string_view service);

    bool Send(std::string_view bytes);
    bool ReadExact(std::size_t size, std::string* out);
    // Everything until the server closes the connection.
    std::string ReadToEnd();

    // Sync records: an id and a little-endian word, then the bytes.
    bool SendRecord(std::string_view id, std::uint32_t value, std::string_view bytes = {});
    bool ReadRecord(std::string* id, std::uint32_t* value);

    void Close() { socket_.Reset(); }

  private:
    platform::UniqueFd socket_;
    std::string failure_;
};

// The output of one shell service, as the suite's bridge client reads it.
std::string ShellOutput(const platform::SocketEndpoint& server, const std::string& serial,
                        const std::string& command);

}  // namespace vexa::phonesim::adb::test
