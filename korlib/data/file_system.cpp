/*
 * Runs the file operations on the current session's phone. Listing, folder creation, delete,
 * rename, copy and the storage queries each go out as one command request through target_, while
 * downloads and uploads look up the session themselves and use a Wi-Fi channel or the bridge.
 * ListInto serves the public listing as well as the private ones of uploads and existence checks.
 * The storage getters only return what the last refresh stored, so a refresh has to come first,
 * and each refresh also empties the public listing.
 */
#include "korlib/data/file_system.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

#include "common/kor_last_error.h"
#include "common/korlib.h"
#include "common/phone_modules.h"
#include "korlib/connect/bridge_socket.h"
#include "korlib/connect/command_socket.h"
#include "korlib/connect/data_system_factory.h"
#include "korlib/connect/file_channels.h"
#include "korlib/connect/session_impl.h"
#include "korlib/data/command_request.h"
#include "korlib/data/contact_text_rules.h"
#include "korlib/data/current_session_target.h"
#include "korlib/data/file_record.h"
#include "korlib/data/module_table.h"
#include "korlib/data/ok_status.h"
#include "korlib/data/upload_name.h"
#include "outside/jotter/jotter.h"
#include "platform/base/text_compare.h"
#include "platform/base/text_convert.h"

namespace {

// These values go out in the requests as they stand, so renumbering one changes what the phone is
// asked to do.
enum FileOperation : std::uint8_t {
    file_list = 1,
    file_create_folder = 2,
    file_delete = 3,
    file_rename = 5,
    file_copy = 6,
};

// Sent to the system module rather than the file module. The data partition's code also selects a
// shorter reply form in RefreshStorageArea.
enum StorageOperation : std::uint8_t {
    storage_phone = 12,
    storage_sd_card = 13,
    storage_data_partition = 53,
};

// The one pending slot: a rename or copy waiting for the phone.
constexpr int kPendingTransfer = 0;
// Longest folder path a create-folder reply is read to.
constexpr int kMaxCreatedPath = 255;

// True once the request was sent and a complete reply arrived within the operation's wait. What
// the reply says is not examined here.
bool Exchange(CommandRequest& request, std::uint8_t module, std::uint8_t operation,
              std::uint32_t count, CPackageStream* body = nullptr) {
    return request.Send(module, operation, count, body) &&
           request.Wait(ReplyWaitMs(module, operation)) == kReplyComplete;
}

std::wstring Text(const wchar_t* text) {
    return std::wstring(TextOrEmpty(text));
}

std::filesystem::path LocalPath(const wchar_t* localPath) {
    return std::filesystem::path(vexa::text::WideToUtf8(TextOrEmpty(localPath)));
}

bool DownloadOverWifi(TSessionImpl& session, const std::wstring& phonePath,
                      const std::filesystem::path& localPath, ProgressCallback progress,
                      void* user) {
    CDownloadSocket* channel = session.CreateDownloadSocket();
    if (!channel) {
        return false;
    }
    channel->SetProgressCallback(progress, user);
    // A request that cannot be made skips the wait, and the channel is released on either outcome.
    const bool done =
        channel->RequestFile(phonePath, localPath) && channel->WaitDone() == kBulkComplete;
    ReleaseDownloadSocket(channel);
    return done;
}

bool UploadOverWifi(TSessionImpl& session, const std::filesystem::path& localPath,
                    const std::wstring& phonePath, ProgressCallback progress, void* user) {
    CUploadSocket* channel = session.CreateUploadSocket();
    if (!channel) {
        return false;
    }
    channel->SetProgressCallback(progress, user);
    PackageHeader header;
    CPackageStream reply;
    // Finishing the transfer is not enough: the phone's reply must also read as OK. The order
    // matters, since the reply is awaited only after the file went out and parsed only when it is
    // complete.
    const bool done = channel->SendFile(localPath, phonePath) &&
                      channel->GetReply(&header, &reply) == kBulkComplete &&
                      ReadOkStatusAnyCase(reply);
    ReleaseUploadSocket(channel);
    return done;
}

// The session makes its system through the data-system factory.
const bool registered =
    RegisterDataSystem<vexa::TFileSystem>([](const DataSystemContext&) -> vexa::TFileSystem* {
        return new TFileSystemImpl(TheCurrentSessionTarget());
    });

}  // namespace

bool StorageRecord::IsMounted() const {
    // Letter case does not matter, and an empty state counts as not mounted.
    return vexa::text::EqualsIgnoringCase(state, L"mounted");
}

std::int64_t ParseStorageFigure(std::wstring_view text) {
    // A leading minus gives 0 here, where ParseDecimal would return the bits of the negative
    // number.
    if (text.empty() || text.front() == L'-') {
        return 0;
    }
    return static_cast<std::int64_t>(ParseDecimal(text));
}

TFileSystemImpl::TFileSystemImpl(RequestTarget& target) : target_(target) {}

TFileSystemImpl::~TFileSystemImpl() = default;

// An area that is not mounted gives the empty text even if a root is still stored. Otherwise the
// pointer leads into the record and must not be kept past the card's next refresh.
const wchar_t* TFileSystemImpl::GetSdCardPath() const {
    return sdCard_.IsMounted() ? sdCard_.root.c_str() : L"";
}

const wchar_t* TFileSystemImpl::GetPhoneStoragePath() const {
    return phoneStorage_.IsMounted() ? phoneStorage_.root.c_str() : L"";
}

void TFileSystemImpl::GetSdCardDetail(vexa::SdCardDetail* detail) const {
    if (detail) {
        // The card's detail is the four figures at indexes 2 to 5; the first two are left out.
        std::copy(sdCard_.figures.begin() + 2, sdCard_.figures.begin() + 6, detail->figures);
    }
}

void TFileSystemImpl::GetPhoneStorageDetail(vexa::PhoneStorageDetail* detail) const {
    if (detail) {
        // Starts at index 2 like the card's but runs to the end of the record, so the detail's
        // array needs room for all the remaining figures.
        std::copy(phoneStorage_.figures.begin() + 2, phoneStorage_.figures.end(), detail->figures);
    }
}

vexa::FileItem* TFileSystemImpl::GetAt(int i) const {
    // The listing keeps ownership, so the pointer goes stale with the next successful ListFolder
    // or any storage refresh. The sign is tested before the cast, which would turn -1 into a huge
    // index.
    return i >= 0 && static_cast<std::size_t>(i) < listing_.size() ? listing_[i].get() : nullptr;
}

// --- the tree --------------------------------------------------------------------------

bool TFileSystemImpl::ListInto(const std::wstring& folder, const std::wstring& password,
                               Listing& out, Entries which) {
    CommandRequest request(target_);
    CPackageStream body;
    // The password goes to the phone and nowhere else: it is never logged.
    WriteFileRecord(body, folder, 0, password);
    if (!Exchange(request, module_file, file_list, 1, &body)) {
        return false;
    }
    const PackageHeader& header = request.ReplyHeader();
    if (header.module != module_file) {
        return false;
    }
    Listing entries;
    for (std::uint32_t i = 0; i < header.count; ++i) {
        std::unique_ptr<vexa::FileItem> item = ReadListedFileRecord(request.Reply());
        if (!item) {
            break;  // the reply ends early: keep what it held
        }
        if (which == Entries::kAll || IsShownEntry(*item)) {
            entries.push_back(std::move(item));
        }
    }
    // The caller's list is replaced only here, so a failed exchange or a reply of another module
    // leaves it as it was. An empty folder does replace it, with an empty list.
    out = std::move(entries);
    return true;
}

bool TFileSystemImpl::ListFolder(const wchar_t* folder, const wchar_t* password) {
    return ListInto(Text(folder), Text(password), listing_);
}

bool TFileSystemImpl::CreateFolder(const wchar_t* phonePath) {
    const std::wstring path = Text(phonePath);
    CommandRequest request(target_);
    CPackageStream body;
    WriteFileRecord(body, path, vexa::kFileAttributeDirectory);
    if (!Exchange(request, module_file, file_create_folder, 1, &body)) {
        return false;
    }
    if (request.ReplyHeader().count != 1) {
        return RefuseWith(err_record_count_mismatch);
    }
    wchar_t created[kMaxCreatedPath + 1] = {};
    ReadStringToBuffer(request.Reply(), created, kMaxCreatedPath);
    // The reply names a folder, and only the exact path asked for counts as success: "/a/b/"
    // answered by "/a/b" is refused.
    if (path != created) {
        return RefuseWith(err_reply_timeout);
    }
    return true;
}

bool TFileSystemImpl::CreateSubFolder(const wchar_t* parent, const wchar_t* name) {
    // The slash is added without looking at the parent's end, so the parent comes without one:
    // "/a" and "b" give "/a/b".
    const std::wstring path = Text(parent) + L"/" + Text(name);
    return CreateFolder(path.c_str());
}

bool TFileSystemImpl::DeleteFile(const wchar_t* phonePath) {
    CommandRequest request(target_);
    CPackageStream body;
    WriteFileRecord(body, Text(phonePath));
    return Exchange(request, module_file, file_delete, 1, &body);
}

bool TFileSystemImpl::SendPathPair(std::uint8_t operation, const wchar_t* from, const wchar_t* to,
                                   CommandRequest& request, bool& cancelled) {
    CPackageStream body;
    // Both records share one body, source first and target second, and the count given to Send
    // must match them.
    WriteFileRecord(body, Text(from));
    WriteFileRecord(body, Text(to));
    if (!request.Send(module_file, operation, 2, &body)) {
        return false;
    }
    // Unlike Exchange, this wait occupies the pending slot, through which CancelTransfer can end
    // it. The flag is written only after a successful send, so callers set it to false beforehand.
    const int result =
        request.Wait(ReplyWaitMs(module_file, operation), pending_, kPendingTransfer);
    cancelled = result == kReplyCancelled;
    return result == kReplyComplete;
}

bool TFileSystemImpl::RenameFile(const wchar_t* from, const wchar_t* to) {
    CommandRequest request(target_);
    bool cancelled = false;
    // A cancelled wait is reported as success too; a failed send or any other end of the wait
    // gives false.
    return SendPathPair(file_rename, from, to, request, cancelled) || cancelled;
}

bool TFileSystemImpl::CopyFile(const wchar_t* from, const wchar_t* to) {
    CommandRequest request(target_);
    bool cancelled = false;
    if (!SendPathPair(file_copy, from, to, request, cancelled)) {
        // Cancelling gives true without a reply being read, as in RenameFile.
        return cancelled;
    }
    std::string_view copied;
    // A complete reply confirms the copy only when it carries a non-empty text.
    return request.Reply().ReadUtf8(copied) && !copied.empty();
}

void TFileSystemImpl::CancelTransfer() {
    pending_.Cancel(kPendingTransfer);
}

// --- storage ---------------------------------------------------------------------------

bool TFileSystemImpl::RefreshStorageArea(std::uint8_t operation, StorageRecord& record) {
    // Dropped before the exchange, so the listing is gone even when the refresh then fails, and
    // pointers from GetAt with it.
    listing_.clear();
    CommandRequest request(target_);
    if (!Exchange(request, module_system, operation, 0)) {
        return false;
    }
    CPackageStream& reply = request.Reply();
    // This reply holds just two figures and no state or root, so the record's other fields keep
    // their values. Status 0 and 1 both pass.
    if (operation == storage_data_partition) {
        if (request.ReplyHeader().status > 1) {
            return false;
        }
        record.figures[0] = ParseStorageFigure(reply.ReadString());
        record.figures[1] = ParseStorageFigure(reply.ReadString());
        return true;
    }
    // The reads must follow the order of the reply: state, root, then one text for each figure of
    // the array. An empty figure text is stored as 0.
    record.state = reply.ReadString();
    record.root = reply.ReadString();
    for (std::int64_t& figure : record.figures) {
        figure = ParseStorageFigure(reply.ReadString());
    }
    return true;
}

bool TFileSystemImpl::RefreshPhoneStorage() {
    return RefreshStorageArea(storage_phone, phoneStorage_);
}

bool TFileSystemImpl::RefreshSdCard() {
    return RefreshStorageArea(storage_sd_card, sdCard_);
}

bool TFileSystemImpl::RefreshDataPartition() {
    return RefreshStorageArea(storage_data_partition, dataPartition_);
}

bool TFileSystemImpl::RefreshStorage() {
    // The card is asked only after the phone storage succeeded, so a failure there leaves the
    // card's earlier record in place.
    return RefreshPhoneStorage() && RefreshSdCard();
}

// --- transfers -------------------------------------------------------------------------

bool TFileSystemImpl::DownloadFile(const wchar_t* phonePath, const wchar_t* localPath,
                                   ProgressCallback progress, void* user) {
    TSessionImpl* session = CurrentSessionOfManager();
    if (!session || !phonePath || !localPath) {
        return false;
    }
    if (session->IsWifi()) {
        return DownloadOverWifi(*session, phonePath, LocalPath(localPath), progress, user);
    }
    // Only the bridge route asks this; a Wi-Fi session has already returned above.
    if (!session->IsConnected()) {
        return false;
    }
    BridgeSocket bridge;
    const bool pulled = bridge.Connect() && bridge.PullFile(user, session->GetSerialNo(), localPath,
                                                            phonePath, progress);
    // The session is told that the phone is lost only when the bridge timed out. Other failures
    // leave the session as it is.
    if (!pulled && bridge.TimedOut()) {
        session->LosePhone();
    }
    return pulled;
}

bool TFileSystemImpl::UploadFile(const wchar_t* localPath, std::wstring& phonePath,
                                 ProgressCallback progress, void* user) {
    return Upload(localPath, phonePath, progress, user, true);
}

bool TFileSystemImpl::UploadFileUnique(const wchar_t* localPath, std::wstring& phonePath,
                                       ProgressCallback progress, void* user) {
    return Upload(localPath, phonePath, progress, user, false);
}

// Carries both public uploads, which differ only in the log lines of the bridge route. Both look
// for a free name first.
bool TFileSystemImpl::Upload(const wchar_t* localPath, std::wstring& phonePath,
                             ProgressCallback progress, void* user, bool logged) {
    TSessionImpl* session = CurrentSessionOfManager();
    if (!session || !localPath) {
        return false;
    }
    // The target folder is listed for the free name, hidden entries included, so that no
    // file is written over; the caller's listing stays.
    Listing target;
    // Without the listing no name can be known to be free, so the upload stops before the caller's
    // path is changed.
    if (!ListInto(SplitPhonePath(phonePath).folder, L"", target, Entries::kAll)) {
        return false;
    }
    std::vector<std::wstring> listed;
    for (const auto& item : target) {
        listed.emplace_back(item->GetPathName());
    }
    // The caller's string receives the chosen path before the transfer starts, so it holds that
    // path even when the upload then fails.
    phonePath = FreeUploadPath(phonePath, listed);

    if (session->IsWifi()) {
        return UploadOverWifi(*session, LocalPath(localPath), phonePath, progress, user);
    }
    if (!session->IsConnected()) {
        return false;
    }
    if (logged) {
        LOG_Info("Start to put file to device. %s:%d", __FILE__, __LINE__);
    }
    BridgeSocket bridge;
    if (!bridge.Connect()) {
        if (logged) {
            LOG_Error("[TFileSystemImpl]mobile disconnect. %s:%d", __FILE__, __LINE__);
        }
        return false;
    }
    if (!bridge.PushFile(user, progress, session->GetSerialNo(), localPath, phonePath)) {
        // Same rule as in DownloadFile: a timeout costs the session its phone, while a failed
        // Connect above does not.
        if (bridge.TimedOut()) {
            session->LosePhone();
        }
        if (logged) {
            LOG_Error("[TFileSystemImpl]upload file to device failed. %s:%d", __FILE__, __LINE__);
        }
        return false;
    }
    return true;
}

// False covers both a file that is not there and a question that could not be settled, such as no
// session, no connection or a failed listing.
bool TFileSystemImpl::PhoneFileExists(const wchar_t* phonePath) {
    TSessionImpl* session = CurrentSessionOfManager();
    if (!session || !phonePath || !*phonePath) {
        return false;
    }
    if (session->IsWifi()) {
        return ListedOnPhone(phonePath);
    }
    BridgeSocket bridge;
    return bridge.Connect() && bridge.FileExists(session->GetSerialNo(), phonePath);
}

// The companion app answers no question about a single path; its listing of the folder,
// hidden entries included, says whether the path is there. The root is always there.
bool TFileSystemImpl::ListedOnPhone(const std::wstring& phonePath) {
    std::wstring path = phonePath;
    // "/a/b/" is looked up as "/a/b"; the size test keeps a lone "/" from becoming empty.
    while (path.size() > 1 && path.back() == L'/') {
        path.pop_back();
    }
    const std::size_t slash = path.rfind(L'/');
    if (slash == std::wstring::npos) {
        return false;  // no folder to look in
    }
    if (path == L"/") {
        return true;
    }
    // Directly under the root the slash is at 0 and substr would give an empty folder, so "/a" is
    // sought in "/", while "/x/a" is sought in "/x".
    const std::wstring folder = slash == 0 ? L"/" : path.substr(0, slash);
    const std::wstring name = path.substr(slash + 1);
    Listing entries;
    if (!ListInto(folder, L"", entries, Entries::kAll)) {
        return false;
    }
    return std::any_of(entries.begin(), entries.end(), [&](const auto& entry) {
        const std::wstring_view listed = entry->GetPathName();
        // Entries carry paths, so just their last part is compared, letter case included. Without
        // a slash, npos + 1 wraps to 0 and the whole text is taken as the name.
        return listed.substr(listed.rfind(L'/') + 1) == name;
    });
}

// --- local paths -----------------------------------------------------------------------

namespace vexa {

// Keeps only the part after the phone path's last slash: "/x/y/b.txt" with the folder "/tmp" gives
// "/tmp/b.txt". A refusal leaves the output untouched.
bool LocalPathInFolder(const std::wstring& folder, const std::wstring& phonePath,
                       std::wstring& out) {
    const std::size_t slash = phonePath.rfind(L'/');
    const std::wstring name = slash == std::wstring::npos ? phonePath : phonePath.substr(slash + 1);
    // Empty, "." and ".." name no file of their own, and an embedded null would end the path early
    // wherever it is read as a C string.
    if (name.empty() || name == L"." || name == L".." || name.find(L'\0') != std::wstring::npos) {
        return false;
    }
    // An empty folder adds no slash, which would turn the relative name into one under the root.
    out = folder.empty() || folder.back() == L'/' ? folder + name : folder + L"/" + name;
    return true;
}

}  // namespace vexa
