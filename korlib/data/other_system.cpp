/*
 * Runs backup and restore over bulk channels made by the current session, and asks the phone
 * whether it offers backup. Backup and Restore hold their calling thread until the channel ends.
 * Meanwhile CancelBackup can stop the channel from another thread through stopPending_, which
 * pendingMutex_ guards. A restore the phone confirms also marks the contact and message systems as
 * not loaded.
 */
#include "korlib/data/other_system.h"
#include "korlib/connect/data_system_factory.h"
#include "korlib/data/current_session_target.h"

#include <filesystem>
#include <utility>

#include "common/contact_system.h"
#include "common/kor_last_error.h"
#include "common/korlib.h"
#include "common/media_msg_system.h"
#include "common/phone_modules.h"
#include "common/short_msg_system.h"
#include "korlib/connect/backup_channels.h"
#include "korlib/connect/command_socket.h"
#include "korlib/connect/file_channels.h"
#include "korlib/connect/session_impl.h"
#include "korlib/data/command_request.h"
#include "korlib/data/contact_text_rules.h"
#include "korlib/data/record_reader.h"
#include "outside/jotter/jotter.h"
#include "platform/base/text_convert.h"

namespace {

// The header status byte with which the phone answers an operation it does not offer.
constexpr std::uint8_t kNotOffered = 0xF0;

// The session makes its system through the data-system factory.
const bool registered =
    RegisterDataSystem<vexa::TOtherSystem>([](const DataSystemContext&) -> vexa::TOtherSystem* {
        return new TOtherSystemImpl(TheCurrentSessionTarget());
    });

// The last error of a channel that did not end complete.
int ChannelEndError(int status) {
    return status == kBulkStopped ? err_user_cancelled : err_socket_receive_failed;
}

}  // namespace

// Keeps a running channel where CancelBackup finds it, and takes it away again before the
// channel is released.
class TOtherSystemImpl::PendingScope {
  public:
    // Must be created after the channel and end before it, since the stored function holds a plain
    // pointer to it. There is one slot, so a second scope would replace the first one's function.
    PendingScope(TOtherSystemImpl& system, std::function<void()> stop) : system_(system) {
        std::lock_guard lock(system_.pendingMutex_);
        system_.stopPending_ = std::move(stop);
    }
    ~PendingScope() {
        // Waits for a CancelBackup that is already inside the lock, so the channel is still there
        // while its stop runs.
        std::lock_guard lock(system_.pendingMutex_);
        system_.stopPending_ = nullptr;
    }
    PendingScope(const PendingScope&) = delete;
    PendingScope& operator=(const PendingScope&) = delete;

  private:
    TOtherSystemImpl& system_;
};

TOtherSystemImpl::TOtherSystemImpl(RequestTarget& target, OtherSystemWaits waits)
    : target_(target), waits_(waits) {}

bool TOtherSystemImpl::Backup(std::int32_t parameter, std::int32_t, BackupDataCallback callback,
                              void* user) {
    // Without a session or a channel the call returns false and sets no error code here.
    TSessionImpl* session = CurrentSessionOfManager();
    if (!session) {
        return false;
    }
    // The channel is given back through its release function on every way out, early returns
    // included.
    std::unique_ptr<CBackupSocket, void (*)(CBackupSocket*)> channel(session->CreateBackupSocket(),
                                                                     &ReleaseBackupSocket);
    if (!channel) {
        return false;
    }
    // Set before the request goes out, because data may arrive as soon as the phone has it.
    channel->SetDataCallback(callback, user);
    int status = kBulkFailed;
    {
        // Opened before sending, so that a cancel can also reach the channel during the send. The
        // inner block ends the scope before the channel is released.
        PendingScope pending(*this, [socket = channel.get()] { socket->Stop(); });
        if (!channel->SendBackupRequest(static_cast<std::uint32_t>(parameter))) {
            LOG_Error("[TOtherSystemImpl] backup request not sent.%s:%d", __FILE__, __LINE__);
            return RefuseWith(err_socket_send_failed);
        }
        status = channel->WaitDone(waits_.backupQuietMs);
    }
    if (status != kBulkComplete) {
        LOG_Error("[TOtherSystemImpl] backup ended with %d.%s:%d", status, __FILE__, __LINE__);
        return RefuseWith(ChannelEndError(status));
    }
    return true;
}

bool TOtherSystemImpl::Restore(const wchar_t* path, ProgressCallback progress, void* user) {
    TSessionImpl* session = CurrentSessionOfManager();
    if (!session || !path) {
        return false;
    }
    std::unique_ptr<CRestoreSocket, void (*)(CRestoreSocket*)> channel(
        session->CreateRestoreSocket(), &ReleaseRestoreSocket);
    if (!channel) {
        return false;
    }
    channel->SetProgressCallback(progress, user);
    // Filled by GetReply once the file is sent; they tell whether the phone accepted the restore.
    PackageHeader header{};
    CPackageStream reply;
    int status = kBulkFailed;
    {
        PendingScope pending(*this, [socket = channel.get()] { socket->Stop(); });
        const std::filesystem::path file(vexa::text::WideToUtf8(path));
        if (!channel->SendRestoreFile(file)) {
            // A stop during the send, by CancelBackup or the progress callback, is a cancel.
            const bool stopped = channel->GetReply(nullptr, nullptr, 0) == kBulkStopped;
            LOG_Error("[TOtherSystemImpl] restore not sent.%s:%d", __FILE__, __LINE__);
            return RefuseWith(stopped ? err_user_cancelled : err_socket_send_failed);
        }
        status = channel->GetReply(&header, &reply, waits_.restoreQuietMs);
    }
    if (status != kBulkComplete) {
        LOG_Error("[TOtherSystemImpl] restore ended with %d.%s:%d", status, __FILE__, __LINE__);
        return RefuseWith(ChannelEndError(status));
    }
    // A complete transfer is not yet a success: the answer must come from the system module and
    // carry an OK status.
    if (header.module != module_system || !ReadOkStatus(reply)) {
        LOG_Error("[TOtherSystemImpl] restore refused by the phone.%s:%d", __FILE__, __LINE__);
        return RefuseWith(err_protocol_decode_failed);
    }
    // The phone's contacts and messages have changed under the caches.
    if (vexa::TContactSystem* contacts = session->GetContactSystem()) {
        contacts->SetLoaded(false);
    }
    if (vexa::TShortMsgSystem* messages = session->GetShortMsgSystem()) {
        messages->SetLoaded(false);
    }
    if (vexa::TMediaMsgSystem* mediaMessages = session->GetMediaMsgSystem()) {
        mediaMessages->SetLoaded(false);
    }
    return true;
}

// False has two meanings, told apart by the output. It is set to 1 only when the phone answers
// that it does not offer the operation. When sending, waiting or decoding fails it is left
// untouched, so the caller should give it a starting value.
bool TOtherSystemImpl::QueryBackupSupport(int* notSupported) {
    CommandRequest request(target_);
    if (!request.Send(module_system, kBackupSupportOperation, 0) ||
        request.Wait(waits_.supportMs) != kReplyComplete) {
        return false;
    }
    request.Release();
    // Looked at before the body, since a refusal is told by the header status alone.
    if (request.ReplyHeader().status == kNotOffered) {
        if (notSupported) {
            *notSupported = 1;
        }
        return false;
    }
    std::int32_t value = 0;
    if (!RecordReader(request.Reply()).Int32(value)) {
        return RefuseWith(err_protocol_decode_failed);
    }
    // Kept only after a full decode; a failed query leaves the earlier value in place.
    backupValue_ = value;
    if (notSupported) {
        *notSupported = 0;
    }
    return true;
}

// Stops under the lock, so that the running call cannot release its channel meanwhile; a
// channel's stop does not wait for anything.
void TOtherSystemImpl::CancelBackup() {
    std::lock_guard lock(pendingMutex_);
    // Empty when no backup or restore is running, and then the call does nothing.
    if (stopPending_) {
        stopPending_();
        // Cleared at once, so a repeated cancel does not stop the same channel twice.
        stopPending_ = nullptr;
    }
}
