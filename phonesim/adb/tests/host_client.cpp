/*
 * Gives the tests one blocking connection that carries two forms of message: text requests with a
 * hexadecimal length to the server, and then the bytes or sync records of the service that was
 * opened. OpenService ties the connection to a phone first and asks for the service second; after
 * that the same socket belongs to the service. The constructor reports no error, so a caller
 * learns of a failed connection from connected() or from the calls that follow.
 */
#include "phonesim/adb/tests/host_client.h"

#include <sys/socket.h>

#include <cstdio>

#include "phonesim/adb/byte_order.h"
#include "platform/base/socket_endpoint.h"
#include "platform/base/tcp_socket.h"

namespace vexa::phonesim::adb::test {

HostClient::HostClient(const platform::SocketEndpoint& server)
    : socket_(platform::ConnectSocket(server)) {
    // A test never waits long for a server that does not answer.
    const timeval timeout{5, 0};
    // The limit applies to each receive and not to the whole exchange, so a long answer that keeps
    // coming is not cut off.
    setsockopt(socket_.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
}

bool HostClient::Request(std::string_view text) {
    char length[5];
    // The text sync: goes out as 0005sync:, for example. Four digits can state at most 65535
    // bytes.
    std::snprintf(length, sizeof(length), "%04x", static_cast<unsigned>(text.size()));
    std::string answer;
    if (!Send(std::string(length) + std::string(text)) || !ReadExact(4, &answer)) {
        return false;
    }
    if (answer == "OKAY") {
        return true;
    }
    // An answer other than OKAY and FAIL also gives false, but leaves failure_ as it was.
    std::string size;
    if (answer == "FAIL" && ReadExact(4, &size)) {
        ReadExact(std::stoul(size, nullptr, 16), &failure_);
    }
    return false;
}

bool HostClient::OpenService(const std::string& serial, std::string_view service) {
    return Request("host:transport:" + serial) && Request(service);
}

bool HostClient::Send(std::string_view bytes) {
    return platform::SendAll(socket_.get(), bytes);
}

bool HostClient::ReadExact(std::size_t size, std::string* out) {
    // The string has the full size even when the read fails, so its content counts only if the
    // result is true.
    out->resize(size);
    return platform::ReceiveExact(socket_.get(), out->data(), size);
}

std::string HostClient::ReadToEnd() {
    std::string all;
    char buffer[4096];
    for (;;) {
        const ssize_t got = recv(socket_.get(), buffer, sizeof(buffer), 0);
        // Zero means that the server closed; a negative result is an error or the timeout. Both
        // return what has come so far, so a caller cannot tell them apart.
        if (got <= 0) {
            return all;
        }
        all.append(buffer, static_cast<std::size_t>(got));
    }
}

bool HostClient::SendRecord(std::string_view id, std::uint32_t value, std::string_view bytes) {
    std::string record(id);
    // The value is not checked against the bytes, because it is not a length in every record.
    AppendLittleEndian32(record, value);
    record += bytes;
    return Send(record);
}

bool HostClient::ReadRecord(std::string* id, std::uint32_t* value) {
    std::string head;
    if (!ReadExact(8, &head)) {
        return false;
    }
    *id = head.substr(0, 4);
    *value = LoadLittleEndian32(head.data() + 4);
    return true;
}

std::string ShellOutput(const platform::SocketEndpoint& server, const std::string& serial,
                        const std::string& command) {
    HostClient client(server);
    if (!client.OpenService(serial, "shell:" + command)) {
        // The reason is returned as text, so a failed comparison in a test shows it.
        return "<open failed: " + client.failure() + ">";
    }
    return client.ReadToEnd();
}

}  // namespace vexa::phonesim::adb::test
