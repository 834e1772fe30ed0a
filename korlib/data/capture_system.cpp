#include "korlib/data/capture_system.h"
#include "korlib/connect/current_session.h"
#include "korlib/connect/data_system_factory.h"
#include "korlib/data/current_session_target.h"

#include <memory>
#include <thread>
#include <utility>

#include "common/phone_modules.h"
#include "korlib/connect/command_socket.h"
#include "korlib/data/command_request.h"
#include "korlib/data/module_table.h"
#include "korlib/data/record_reader.h"

namespace {

constexpr std::uint8_t kScreenFrameOperation = 20;
// The wait on the stop event before each picture, which also paces the pictures.
constexpr std::uint32_t kPicturePaceMs = 50;
// A continuous capture ends after this many failed pictures in a row.
constexpr int kMaxFailuresInARow = 2;
constexpr int kRequestSlot = 0;
// How long StopCapture waits for the thread before it cancels the running request again.
constexpr std::uint32_t kStopRoundMs = 20;

// The session makes its system through the data-system factory.
const bool registered =
    RegisterDataSystem<vexa::TCaptureSystem>([](const DataSystemContext&) -> vexa::TCaptureSystem* {
        return new TCaptureSystemImpl(TheCurrentSessionTarget(), CurrentSessionIsConnected);
    });

}  // namespace

TCaptureSystemImpl::TCaptureSystemImpl(RequestTarget& target,
                                       std::function<bool()> sessionConnected)
    : target_(target), sessionConnected_(std::move(sessionConnected)) {}

TCaptureSystemImpl::~TCaptureSystemImpl() {
    StopCapture();
}

bool TCaptureSystemImpl::CaptureOnce(vexa::CaptureFrameCallback callback, void* user) {
    return Start(callback, user, false);
}

bool TCaptureSystemImpl::StartCapture(vexa::CaptureFrameCallback callback, void* user) {
    return Start(callback, user, true);
}

bool TCaptureSystemImpl::Start(vexa::CaptureFrameCallback callback, void* user, bool continuous) {
    // The earlier capture ends before the new one's callback and mode replace its own.
    StopCapture();
    callback_ = callback;
    user_ = user;
    continuous_ = continuous;
    return thread_.Start([this] { Run(); });
}

bool TCaptureSystemImpl::StopCapture() {
    stop_.Set();
    // Called from the callback, the capture thread cannot wait for itself: it ends once
    // the callback returns, and the stop event stays set until the next start or stop.
    if (thread_.Id() == std::this_thread::get_id()) {
        return true;
    }
    // A request that began its wait just after a cancel is cancelled on the next round.
    do {
        pending_.Cancel(kRequestSlot);
    } while (!thread_.Join(kStopRoundMs));
    stop_.Reset();
    return true;
}

bool TCaptureSystemImpl::SessionConnected() const {
    return !sessionConnected_ || sessionConnected_();
}

void TCaptureSystemImpl::EndCall() const {
    if (callback_) {
        callback_(nullptr, 0, user_);
    }
}

TCaptureSystemImpl::Picture TCaptureSystemImpl::TakePicture() {
    if (stop_.Wait(kPicturePaceMs)) {
        return Picture::kStopped;
    }
    CommandRequest request(target_);
    if (!request.Send(module_capture, kScreenFrameOperation, 0)) {
        return Picture::kFailed;
    }
    const int waited =
        request.Wait(ReplyWaitMs(module_capture, kScreenFrameOperation), pending_, kRequestSlot);
    // A stop during the wait drops the picture of this request.
    if (stop_.Wait(0)) {
        return Picture::kStopped;
    }
    if (waited != kReplyComplete) {
        return Picture::kFailed;
    }
    RecordReader reader(request.Reply());
    std::unique_ptr<unsigned char[]> bytes;
    std::uint32_t size = 0;
    if (reader.Bytes(bytes, size) && size > 0 && callback_) {
        callback_(bytes.get(), static_cast<int>(size), user_);
    }
    return Picture::kDelivered;
}

void TCaptureSystemImpl::Run() {
    int failures = 0;
    while (true) {
        const Picture picture = TakePicture();
        const bool continuous = continuous_;
        if (picture == Picture::kStopped) {
            return;
        }
        if (picture == Picture::kFailed) {
            ++failures;
            if (!continuous || failures > kMaxFailuresInARow) {
                EndCall();
                return;
            }
        } else {
            failures = 0;
        }
        if (!continuous) {
            return;
        }
        if (!SessionConnected()) {
            EndCall();
        }
    }
}
