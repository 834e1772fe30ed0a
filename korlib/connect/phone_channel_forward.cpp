/*
 * Asks the bridge server to forward a private socket file to the phone, and undoes that again. The
 * constructor fixes the path once, and Open can then be called repeatedly on it. A non-empty
 * serial_ marks the forward as open, so it is set only after the server agreed.
 */
#include "korlib/connect/phone_channel_forward.h"

#include <unistd.h>

#include <atomic>

#include "common/korlib.h"
#include "korlib/connect/bridge_socket.h"
#include "outside/jotter/jotter.h"
#include "platform/base/runtime_folder.h"

namespace {

// Taking a forward away is answered by the server alone, without the phone.
constexpr int kRemoveWaitMs = 2000;

std::string NewSocketPath() {
    static std::atomic<unsigned> count{0};
    const std::string folder = vexa::platform::RuntimeFolder();
    if (folder.empty()) {
        return {};
    }
    std::string path =
        folder + "/phone-" + std::to_string(getpid()) + "-" + std::to_string(++count) + ".sock";
    // A Unix socket address has a path field of fixed size, so a path too long for it is given up
    // here rather than cut off.
    return path.size() <= vexa::platform::MaxSocketPathLength() ? path : std::string();
}

}  // namespace

PhoneChannelForward::PhoneChannelForward()
    : endpoint_(vexa::platform::SocketEndpoint::UnixFile(NewSocketPath())) {}

PhoneChannelForward::~PhoneChannelForward() {
    Remove();
}

bool PhoneChannelForward::Open(const std::wstring& serial) {
    Remove();
    if (!endpoint_.IsUnixFile()) {
        LOG_Error("[PhoneChannelForward] no private folder for the phone channel.%s:%d", __FILE__,
                  __LINE__);
        korSetLastError(err_socket_create_failed);
        return false;
    }
    BridgeSocket bridge;
    if (!bridge.Connect() || !bridge.ForwardPort(serial, endpoint_)) {
        return false;
    }
    serial_ = serial;
    return true;
}

void PhoneChannelForward::Remove() {
    if (!IsOpen()) {
        return;
    }
    // The cleanup also runs from the destructor and must not replace an error that the caller has
    // yet to read.
    const int lastError = korGetLastError();
    BridgeSocket bridge(kRemoveWaitMs);
    if (bridge.Connect()) {
        bridge.RemoveForward(serial_, endpoint_);
    }
    korSetLastError(lastError);
    ::unlink(endpoint_.path.c_str());
    serial_.clear();
}
