// TCaptureSystemImpl: pictures of the phone's screen, module 50 operation 20 requests
// through the system's request target, repeated by a capture thread of the system.
#pragma once

#include <atomic>
#include <functional>

#include "common/capture_system.h"
#include "korlib/data/pending_requests.h"
#include "platform/base/event.h"
#include "platform/base/thread.h"

class RequestTarget;

class TCaptureSystemImpl final : public vexa::TCaptureSystem {
  public:
    // The target must outlive the system. `sessionConnected` tells whether the current
    // session exists and is connected; an empty function counts as connected.
    TCaptureSystemImpl(RequestTarget& target, std::function<bool()> sessionConnected);
    ~TCaptureSystemImpl() override;

    bool CaptureOnce(vexa::CaptureFrameCallback callback, void* user) override;
    bool StartCapture(vexa::CaptureFrameCallback callback, void* user) override;
    bool StopCapture() override;

  private:
    enum class Picture { kFailed, kDelivered, kStopped };

    bool Start(vexa::CaptureFrameCallback callback, void* user, bool continuous);
    Picture TakePicture();
    void Run();
    void EndCall() const;
    bool SessionConnected() const;

    RequestTarget& target_;
    std::function<bool()> sessionConnected_;
    vexa::platform::Event stop_{vexa::platform::Event::ResetMode::Manual, false};
    vexa::platform::Thread thread_;
    PendingRequests pending_{1};
    // Written only while no capture thread runs.
    vexa::CaptureFrameCallback callback_ = nullptr;
    void* user_ = nullptr;
    std::atomic<bool> continuous_{false};
};
