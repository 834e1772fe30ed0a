/*
 * Passes a package path to a listening program over a local TCP connection and turns its short
 * reply into a number. HandOffApk fixes one deadline before connecting, so time spent connecting
 * and sending shortens the wait in WaitReadable. Each failure gives an empty result.
 */
#include "apktool/core/hand_off_client.h"

#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <string>

#include "korlib/connect/link_settings.h"
#include "platform/base/tcp_socket.h"
#include "platform/base/text_convert.h"

namespace {

// Waits until the socket has bytes or was closed; false when the time ran out first.
bool WaitReadable(int fd, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // A negative time-out would make poll wait without end.
        if (left.count() <= 0) {
            return false;
        }
        pollfd entry{fd, POLLIN, 0};
        const int ready = poll(&entry, 1, static_cast<int>(left.count()));
        // A closed connection also counts as readable; recv tells the two apart.
        if (ready > 0) {
            return true;
        }
        // What remains is an error such as a signal's interruption, so the loop polls again with
        // the time left.
        if (ready == 0) {
            return false;
        }
    }
}

}  // namespace

std::optional<int> HandOffApk(const std::wstring& apkPath, std::uint32_t answerLimitMs) {
    if (!vexa::text::IsAnsiRepresentable(apkPath)) {
        return std::nullopt;
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(answerLimitMs);
    vexa::platform::UniqueFd socket =
        vexa::platform::ConnectTcp(kBridgeAddress, ReadLinkSettings().installHandOffPort);
    if (!socket.valid() ||
        !vexa::platform::SendAll(socket.get(), vexa::text::WideToAnsi(apkPath))) {
        return std::nullopt;
    }
    if (!WaitReadable(socket.get(), deadline)) {
        return std::nullopt;
    }
    char answer[16];
    const ssize_t n = recv(socket.get(), answer, sizeof(answer), MSG_DONTWAIT);
    if (n <= 0) {
        return std::nullopt;  // closed without an answer: the listener refused the path
    }
    int value = 0;
    // "3" gives 3; "12" gives 12, which the return turns into 0.
    for (ssize_t i = 0; i < n && answer[i] >= '0' && answer[i] <= '9' && value < 100; ++i) {
        value = value * 10 + (answer[i] - '0');
    }
    return value <= 5 ? value : 0;
}
