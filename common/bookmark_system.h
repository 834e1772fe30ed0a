// The browser bookmarks of a session. Reached through TSession::GetBookmarkSystem, owned by
// the session. Listed bookmarks belong to the system until the next list, their deletion
// or the end of the session; a bookmark handed to AddBookmark becomes the system's when the
// phone stored it and stays the caller's otherwise.
//
// Callers built elsewhere reach the operations by their order in the table of virtual
// operations, so the order below is fixed: never insert, remove or reorder one.
#pragma once

#include "common/bookmark.h"

namespace vexa {

class TBookmarkSystem {
  public:
    // Slot 0: frees the cache.
    virtual ~TBookmarkSystem() = default;
    // Slots 1 to 4.
    virtual bool IsLoaded() const = 0;
    virtual bool ListAll() = 0;
    virtual int GetCount() const = 0;
    // Null outside the cache.
    virtual Bookmark* GetAt(int i) const = 0;
    // Slot 5: a new empty bookmark, owned by the caller.
    virtual Bookmark* NewBookmark() = 0;
    // Slot 6: stores a new bookmark (id 0, else 20013); on success it takes the phone's
    // record and joins the cache.
    virtual bool AddBookmark(Bookmark* bookmark) = 0;
    // Slot 7: deletes a cached bookmark on the phone; on success it is freed.
    virtual bool DeleteBookmark(Bookmark* bookmark) = 0;
    // Slot 8: deletes every bookmark of the phone and empties the cache.
    virtual bool DeleteAllBookmarks() = 0;
};

}  // namespace vexa
