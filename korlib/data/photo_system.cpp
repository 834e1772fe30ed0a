/*
 * Runs the photo requests against the phone and mirrors the confirmed results in a local cache. A
 * method builds a request on its own stack, waits for the reply, checks it and only then changes
 * the cache or the photo. Listing is the exception: it empties the cache before it asks. Only
 * listing registers its wait in the pending slot, so a cancel from another thread cannot reach the
 * other requests.
 */
#include "korlib/data/photo_system.h"

#include <memory>
#include <vector>

#include "common/kor_last_error.h"
#include "common/korlib.h"
#include "common/phone_modules.h"
#include "korlib/connect/command_socket.h"
#include "korlib/connect/data_system_factory.h"
#include "korlib/data/command_request.h"
#include "korlib/data/contact_text_rules.h"
#include "korlib/data/current_session_target.h"
#include "korlib/data/module_table.h"
#include "korlib/data/photo_record.h"
#include "korlib/data/record_reader.h"
#include "outside/jotter/jotter.h"

namespace {

using vexa::Photo;
using vexa::PhotoAccess;
using vexa::PhotoFields;

// These numbers go out in the request and also select the reply wait from the module table.
enum PhotoOperation : std::uint8_t {
    photo_list = 1,
    photo_add = 2,
    photo_delete = 3,
    photo_update = 4,
    photo_thumbnail = 55,
};

// Must stay below the slot count given to pending_, which is 1; the slot lookup is range-checked
// and throws otherwise.
constexpr int kListSlot = 0;

// Sends one request and waits for its reply; the wait's result, or closed when the
// request could not be sent.
int Exchange(CommandRequest& request, std::uint8_t operation, CPackageStream* body) {
    // The count sent is the number of records in the body: one with a body, none without.
    if (!request.Send(module_photo, operation, body ? 1 : 0, body)) {
        return kReplyConnectionClosed;
    }
    return request.Wait(ReplyWaitMs(module_photo, operation));
}

// The session makes its system through the data-system factory.
const bool registered =
    RegisterDataSystem<vexa::TPhotoSystem>([](const DataSystemContext&) -> vexa::TPhotoSystem* {
        return new TPhotoSystemImpl(TheCurrentSessionTarget());
    });

}  // namespace

TPhotoSystemImpl::TPhotoSystemImpl(RequestTarget& target) : target_(target) {}

bool TPhotoSystemImpl::ListAll() {
    // Clearing first means that a failed or cancelled listing leaves no photos from an earlier
    // one.
    cache_.Clear();
    CommandRequest request(target_);
    if (!request.Send(module_photo, photo_list, 0)) {
        return false;
    }
    const int waited = request.Wait(ReplyWaitMs(module_photo, photo_list), pending_, kListSlot);
    if (waited != kReplyComplete) {
        LOG_Error("TPhotoSystemImpl::ListAll failed(%d). %s:%d", waited, __FILE__, __LINE__);
        // A cancelled listing counts as success for the caller, but the cache stays empty and is
        // not marked loaded here; other wait results give false.
        return waited == kReplyCancelled;
    }
    // The list is taken whole or not at all.
    const std::uint32_t count = request.ReplyHeader().count;
    RecordReader reader(request.Reply());
    // The count comes from the phone, so it is checked against the reply's size before memory is
    // reserved for it. A record takes at least 33 bytes, so a count of 10 needs 330.
    if (!reader.CanHold(count, kMinPhotoRecordBytes)) {
        return false;
    }
    std::vector<std::unique_ptr<Photo>> photos;
    photos.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        auto photo = std::make_unique<Photo>();
        if (!ReadPhotoRecord(reader, PhotoAccess::Fields(*photo))) {
            return false;
        }
        photos.push_back(std::move(photo));
    }
    // The photos own their data by now and the reply is not read again, so the request can end
    // before the cache is filled.
    request.Release();
    for (auto& photo : photos) {
        cache_.Add(std::move(photo));
    }
    cache_.SetLoaded(true);
    return true;
}

bool TPhotoSystemImpl::DeletePhoto(Photo* photo) {
    // Membership is tested before the pointer is followed, so a null or stale pointer must not be
    // used above this check.
    if (!cache_.Contains(photo)) {
        return false;
    }
    CommandRequest request(target_);
    CPackageStream body;
    WritePhotoRecord(body, PhotoAccess::Fields(*photo));
    if (Exchange(request, photo_delete, &body) != kReplyComplete ||
        request.ReplyHeader().count != 1) {
        return false;
    }
    RecordReader reader(request.Reply());
    std::int64_t deleted = 0;
    // The cache entry goes only when the phone names the same id as deleted; a reply about another
    // photo leaves it in place.
    if (!reader.Int64(deleted) || static_cast<std::uint64_t>(deleted) != photo->GetId()) {
        return false;
    }
    cache_.Erase(photo);
    return true;
}

// Sends a record in which only the path is filled in, with id 0. The cached photo is built
// entirely from the phone's answer, including its id and thumbnail. On failure `out` is not
// written.
bool TPhotoSystemImpl::AddPhoto(const wchar_t* path, Photo** out) {
    PhotoFields asked;
    asked.path.assign(TextOrEmpty(path));
    CommandRequest request(target_);
    CPackageStream body;
    WritePhotoRecord(body, asked);
    if (Exchange(request, photo_add, &body) != kReplyComplete || request.ReplyHeader().count != 1) {
        return false;
    }
    auto photo = std::make_unique<Photo>();
    RecordReader reader(request.Reply());
    if (!ReadPhotoWithThumbnail(reader, PhotoAccess::Fields(*photo))) {
        return false;
    }
    Photo* added = cache_.Add(std::move(photo));
    if (out) {
        *out = added;
    }
    return true;
}

// Unlike DeletePhoto, this does not ask that the photo be in the cache. It sends and waits itself
// instead of using Exchange, because an unfinished wait also sets the last error while a failed
// send does not.
bool TPhotoSystemImpl::UpdatePhoto(Photo* photo) {
    if (!photo) {
        return false;
    }
    const PhotoFields& fields = PhotoAccess::Fields(*photo);
    CommandRequest request(target_);
    CPackageStream body;
    WritePhotoRecord(body, fields);
    if (!request.Send(module_photo, photo_update, 1, &body)) {
        return false;
    }
    if (request.Wait(ReplyWaitMs(module_photo, photo_update)) != kReplyComplete) {
        korSetLastError(err_reply_timeout);
        return false;
    }
    if (request.ReplyHeader().count != 1) {
        return false;
    }
    // The phone answers with the record as it now stands: the rename took when its path
    // is the one asked for.
    RecordReader reader(request.Reply());
    std::int64_t id = 0;
    std::wstring path;
    // The answer is read into locals, so the photo keeps its fields whether or not the rename
    // took. If "b.jpg" was asked for and the phone answers "a.jpg", the result is false.
    return reader.Int64(id) && reader.Text(path) && path == fields.path;
}

void TPhotoSystemImpl::CancelRequest() {
    pending_.Cancel(kListSlot);
}

bool TPhotoSystemImpl::LoadThumbnail(Photo* photo) {
    if (!photo) {
        return false;
    }
    CommandRequest request(target_);
    CPackageStream body;
    body.WriteInt64(static_cast<std::int64_t>(photo->GetId()));
    // No reply within the wait is a failure: the photo keeps what it had.
    if (Exchange(request, photo_thumbnail, &body) != kReplyComplete ||
        request.ReplyHeader().count != 1) {
        return false;
    }
    RecordReader reader(request.Reply());
    // The reply carries the whole record, so success also overwrites the photo's path, size and
    // other fields, including local changes not yet sent.
    return ReadPhotoWithThumbnail(reader, PhotoAccess::Fields(*photo));
}
