/*
 * Answers the PC's bookmark requests from the store's bookmark section. Requests that carry a
 * bookmark are decoded before the store is locked, so a malformed one is refused without touching
 * it. Each handler then holds the lock until its reply is built, because the records are encoded
 * straight from the section.
 */
#include "phonesim/modules/bookmark_module.h"

#include "common/phone_modules.h"
#include "phonesim/handler_registry.h"
#include "phonesim/modules/bookmark_section.h"
#include "phonesim/modules/reply_helpers.h"

namespace vexa::phonesim {
namespace {

enum : std::uint8_t {
    kList = 1,
    kAdd = 2,
    kDelete = 3,
    kDeleteAll = 18,
};

// The bookmark record: Int64 id, String title, String url, Int32 visits, Int64 last access,
// Int64 created, Bytes favicon, Bytes thumbnail, Bytes touch icon.
std::string EncodeBookmark(const PhoneBookmark& bookmark) {
    return WireWriter()
        .Int64(bookmark.id)
        .Text(bookmark.title)
        .Text(bookmark.url)
        .Int32(bookmark.visits)
        .Int64(bookmark.lastAccess)
        .Int64(bookmark.created)
        .Block(bookmark.favIcon)
        .Block(bookmark.thumbIcon)
        .Block(bookmark.touchIcon)
        .Take();
}

// Reads the fields in the order EncodeBookmark writes them; the two must change together. The
// first field that fails stops the reading, and a request that does not announce exactly one
// record is refused.
bool DecodeRequestBookmark(const Request& request, PhoneBookmark& bookmark) {
    WireReader reader(request.body);
    return request.header.count == 1 && reader.Int64(bookmark.id) && reader.Text(bookmark.title) &&
           reader.Text(bookmark.url) && reader.Int32(bookmark.visits) &&
           reader.Int64(bookmark.lastAccess) && reader.Int64(bookmark.created) &&
           reader.Block(bookmark.favIcon) && reader.Block(bookmark.thumbIcon) &&
           reader.Block(bookmark.touchIcon);
}

Reply List(const Request&, PhoneStore& store) {
    auto lock = store.Lock();
    const BookmarkSection& section = store.Section<BookmarkSection>();
    WireWriter body;
    for (const PhoneBookmark& bookmark : section.bookmarks) {
        body.Raw(EncodeBookmark(bookmark));
    }
    // The count tells how many records stand back to back in the body. Without bookmarks it is 0
    // and the body is empty.
    return Reply{1, static_cast<std::uint32_t>(section.bookmarks.size()), body.Take()};
}

Reply Add(const Request& request, PhoneStore& store) {
    PhoneBookmark bookmark;
    if (!DecodeRequestBookmark(request, bookmark)) {
        return RefusedRequest();
    }
    auto lock = store.Lock();
    // The id sent by the PC is replaced by the section, so the reply returns the stored record,
    // from which the PC learns the new id.
    return Reply{1, 1, EncodeBookmark(store.Section<BookmarkSection>().Add(std::move(bookmark)))};
}

// Answers with the id deleted, or 0 when the phone has no such bookmark.
Reply Delete(const Request& request, PhoneStore& store) {
    PhoneBookmark bookmark;
    // Only the id is used, but the request must still hold a full record; a bare id is refused.
    if (!DecodeRequestBookmark(request, bookmark)) {
        return RefusedRequest();
    }
    auto lock = store.Lock();
    const bool erased = store.Section<BookmarkSection>().Erase(bookmark.id);
    return Reply{1, 1, WireWriter().Int64(erased ? bookmark.id : 0).Take()};
}

Reply DeleteAll(const Request&, PhoneStore& store) {
    auto lock = store.Lock();
    // Only the list is emptied. nextId stays, so bookmarks added later do not get the ids of
    // deleted ones.
    store.Section<BookmarkSection>().bookmarks.clear();
    return OkReply();
}

}  // namespace

void RegisterBookmarkModule(HandlerRegistry& handlers) {
    handlers.Register(module_bookmark, kList, List);
    handlers.Register(module_bookmark, kAdd, Add);
    handlers.Register(module_bookmark, kDelete, Delete);
    handlers.Register(module_bookmark, kDeleteAll, DeleteAll);
}

}  // namespace vexa::phonesim
