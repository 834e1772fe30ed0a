/*
 * Turns the service name a host asks for into a callable that later runs on a stream. OpenService
 * strips trailing NULs, matches the start of the name and hands the rest to a builder. An empty
 * callable means refusal; for TCP the connection is made while opening, so an unreachable target
 * is refused too. The shell and sync callables hold the phone by reference, so it must outlive
 * them.
 */
#include "phonesim/adb/device_services.h"

#include <charconv>
#include <memory>
#include <string>

#include "phonesim/adb/shell_commands.h"
#include "phonesim/adb/sync_service.h"
#include "phonesim/adb/tcp_relay.h"
#include "platform/base/tcp_socket.h"

namespace vexa::phonesim::adb {

namespace {

bool TakePrefix(std::string_view& text, std::string_view prefix) {
    if (text.substr(0, prefix.size()) != prefix) {
        return false;
    }
    text.remove_prefix(prefix.size());
    return true;
}

Service ShellService(std::string commandLine, AdbPhone& phone) {
    return [commandLine = std::move(commandLine), &phone](Stream& stream) {
        if (commandLine.empty()) {
            stream.Write("interactive shell not offered\r\n");
            return;
        }
        stream.Write(RunShellCommand(commandLine, phone));
    };
}

Service TcpService(std::string_view portText, AdbPhone& phone) {
    std::uint16_t port = 0;
    const auto [end, error] =
        std::from_chars(portText.data(), portText.data() + portText.size(), port);
    // The whole text must be a number from 1 to 65535: "80x" stops early, "70000" overflows and
    // "0" is excluded.
    if (error != std::errc() || end != portText.data() + portText.size() || port == 0) {
        return {};
    }
    const std::optional<Endpoint> target = phone.TcpTarget(port);
    if (!target) {
        return {};
    }
    // std::function needs a copyable callable, hence the shared_ptr around the socket. Running the
    // service moves the socket out, so it can run only once.
    auto connection =
        std::make_shared<platform::UniqueFd>(platform::ConnectTcp(target->address, target->port));
    if (!connection->valid()) {
        return {};
    }
    return [connection](Stream& stream) { RunTcpRelay(stream, std::move(*connection)); };
}

}  // namespace

Service OpenService(std::string_view name, AdbPhone& phone) {
    while (!name.empty() && name.back() == '\0') {
        name.remove_suffix(1);
    }
    if (TakePrefix(name, "shell:")) {
        return ShellService(std::string(name), phone);
    }
    if (name == "sync:") {
        return [&phone](Stream& stream) { RunSyncService(stream, phone.Files()); };
    }
    if (TakePrefix(name, "tcp:")) {
        return TcpService(name, phone);
    }
    return {};
}

}  // namespace vexa::phonesim::adb
