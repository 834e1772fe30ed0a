// TBookmarkSystemImpl: the browser bookmarks of a session, module 12 requests through the
// system's request target.
#pragma once

#include "common/bookmark_system.h"
#include "korlib/data/object_cache.h"

class RequestTarget;

class TBookmarkSystemImpl final : public vexa::TBookmarkSystem {
  public:
    // The target must outlive the system.
    explicit TBookmarkSystemImpl(RequestTarget& target);

    bool IsLoaded() const override { return cache_.IsLoaded(); }
    bool ListAll() override;
    int GetCount() const override { return cache_.Count(); }
    vexa::Bookmark* GetAt(int i) const override { return cache_.At(i); }
    vexa::Bookmark* NewBookmark() override { return new vexa::Bookmark; }
    bool AddBookmark(vexa::Bookmark* bookmark) override;
    bool DeleteBookmark(vexa::Bookmark* bookmark) override;
    bool DeleteAllBookmarks() override;

  private:
    RequestTarget& target_;
    ObjectCache<vexa::Bookmark> cache_;
};
