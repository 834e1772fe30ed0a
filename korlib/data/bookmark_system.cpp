/*
 * Lists, adds and deletes the browser bookmarks of a session by sending requests and mirroring the
 * outcome in a local cache. Each operation opens a request on the shared target, runs it through
 * Exchange, checks the reply and then updates the cache. Adding and deleting touch the cache last,
 * so a failure leaves it as it was, while listing empties it before asking. A registration object
 * built during static initialization makes the system available to the data-system factory.
 */
#include "korlib/data/bookmark_system.h"
#include "korlib/connect/data_system_factory.h"
#include "korlib/data/current_session_target.h"

#include <memory>
#include <vector>

#include "common/kor_last_error.h"
#include "common/korlib.h"
#include "common/phone_modules.h"
#include "korlib/connect/command_socket.h"
#include "korlib/data/bookmark_record.h"
#include "korlib/data/command_request.h"
#include "korlib/data/contact_text_rules.h"
#include "korlib/data/module_table.h"
#include "korlib/data/record_reader.h"

namespace {

using vexa::Bookmark;
using vexa::BookmarkAccess;

enum BookmarkOperation : std::uint8_t {
    bookmark_list = 1,
    bookmark_add = 2,
    bookmark_delete = 3,
    bookmark_delete_all = 18,
};

// Waits only when the send succeeded, and any wait result other than kReplyComplete counts as
// failure. Requests without a record, such as listing, leave the body null.
bool Exchange(CommandRequest& request, std::uint8_t operation, std::uint32_t count,
              CPackageStream* body = nullptr) {
    return request.Send(module_bookmark, operation, count, body) &&
           request.Wait(ReplyWaitMs(module_bookmark, operation)) == kReplyComplete;
}

// The session makes its system through the data-system factory.
const bool registered = RegisterDataSystem<vexa::TBookmarkSystem>(
    [](const DataSystemContext&) -> vexa::TBookmarkSystem* {
        return new TBookmarkSystemImpl(TheCurrentSessionTarget());
    });

}  // namespace

TBookmarkSystemImpl::TBookmarkSystemImpl(RequestTarget& target) : target_(target) {}

bool TBookmarkSystemImpl::ListAll() {
    CommandRequest request(target_);
    if (!request.Opened()) {
        return false;
    }
    // Cleared only once the request has opened: a request that can't open keeps the old list, a
    // failed exchange leaves the cache empty.
    cache_.Clear();
    if (!Exchange(request, bookmark_list, 0)) {
        return false;
    }
    const std::uint32_t count = request.ReplyHeader().count;
    RecordReader reader(request.Reply());
    std::vector<std::unique_ptr<Bookmark>> bookmarks;
    // The count comes from the reply, so it is checked against the bytes present before memory is
    // reserved for it. A record takes at least 48 bytes, so 10 bookmarks need 480.
    if (!reader.CanHold(count, kMinBookmarkRecordBytes)) {
        return RefuseWith(err_protocol_decode_failed);
    }
    bookmarks.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        auto bookmark = std::make_unique<Bookmark>();
        if (!ReadBookmarkRecord(reader, BookmarkAccess::Fields(*bookmark))) {
            return RefuseWith(err_protocol_decode_failed);
        }
        bookmarks.push_back(std::move(bookmark));
    }
    // The bookmarks move into the cache after the last record has been read, so a broken reply
    // adds none of them.
    for (auto& bookmark : bookmarks) {
        cache_.Add(std::move(bookmark));
    }
    cache_.SetLoaded(true);
    return true;
}

bool TBookmarkSystemImpl::AddBookmark(Bookmark* bookmark) {
    if (!bookmark) {
        return false;
    }
    if (!bookmark->IsTransient()) {
        return RefuseWith(err_item_has_id);
    }
    CommandRequest request(target_);
    CPackageStream body;
    // The record goes out with id 0, as the bookmark is still transient here.
    WriteBookmarkRecord(body, BookmarkAccess::Fields(*bookmark));
    if (!Exchange(request, bookmark_add, 1, &body)) {
        return false;
    }
    if (request.ReplyHeader().count != 1) {
        return RefuseWith(err_record_count_mismatch);
    }
    RecordReader reader(request.Reply());
    // The reply's record overwrites the caller's bookmark and brings its new id; a record that
    // still has id 0 is refused.
    if (!ReadBookmarkRecord(reader, BookmarkAccess::Fields(*bookmark)) || bookmark->IsTransient()) {
        return RefuseWith(err_protocol_decode_failed);
    }
    // Ownership passes to the cache here, on success. After a false result the bookmark still
    // belongs to the caller.
    cache_.Add(std::unique_ptr<Bookmark>(bookmark));
    return true;
}

bool TBookmarkSystemImpl::DeleteBookmark(Bookmark* bookmark) {
    if (!bookmark) {
        return false;
    }
    if (bookmark->IsTransient()) {
        return RefuseWith(err_item_without_id);
    }
    if (!cache_.Contains(bookmark)) {
        return RefuseWith(err_item_not_found);
    }
    CommandRequest request(target_);
    CPackageStream body;
    WriteBookmarkKey(body, BookmarkAccess::Fields(*bookmark));
    if (!Exchange(request, bookmark_delete, 1, &body)) {
        return false;
    }
    if (request.ReplyHeader().count != 1) {
        return RefuseWith(err_record_count_mismatch);
    }
    RecordReader reader(request.Reply());
    std::int64_t deleted = 0;
    // The reply must repeat the id that was asked for. The bookmark is still read here, so it is
    // erased from the cache afterwards.
    if (!reader.Int64(deleted) || static_cast<std::uint64_t>(deleted) != bookmark->GetId()) {
        return RefuseWith(err_protocol_decode_failed);
    }
    cache_.Erase(bookmark);
    return true;
}

bool TBookmarkSystemImpl::DeleteAllBookmarks() {
    CommandRequest request(target_);
    if (!Exchange(request, bookmark_delete_all, 0)) {
        return false;
    }
    if (request.ReplyHeader().count != 1) {
        return RefuseWith(err_record_count_mismatch);
    }
    if (!ReadOkStatus(request.Reply())) {
        return RefuseWith(err_reply_not_ok);
    }
    cache_.Clear();
    return true;
}
