// The PC's end of the phone channel over USB. The bridge server forwards a socket file of
// the suite's private runtime folder to the companion's port on the phone, so that only
// this user reaches the phone through it: a port on 127.0.0.1 would be open to every local
// account. Each forward has a file of its own, named for this process and a count, and
// takes it away again when it ends.
#pragma once

#include <string>

#include "platform/base/socket_endpoint.h"

class PhoneChannelForward {
  public:
    // Chooses the socket file; without a usable runtime folder the forward cannot open.
    PhoneChannelForward();
    ~PhoneChannelForward();
    PhoneChannelForward(const PhoneChannelForward&) = delete;
    PhoneChannelForward& operator=(const PhoneChannelForward&) = delete;

    // Has the bridge server forward the socket file to the phone of the serial; false
    // (with the bridge's last error) when it cannot. Replaces an earlier forward.
    bool Open(const std::wstring& serial);
    // Removes the forward and its file; nothing when none is open.
    void Remove();

    bool IsOpen() const { return !serial_.empty(); }
    // Where the phone channel is reached while the forward is open.
    const vexa::platform::SocketEndpoint& Endpoint() const { return endpoint_; }

  private:
    vexa::platform::SocketEndpoint endpoint_;
    std::wstring serial_;  // of the open forward
};
