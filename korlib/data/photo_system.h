// TPhotoSystemImpl: the photo library of a session, module 13 requests through the
// system's request target. Only the list request can be cancelled.
#pragma once

#include "common/photo_system.h"
#include "korlib/data/object_cache.h"
#include "korlib/data/pending_requests.h"

class RequestTarget;

class TPhotoSystemImpl final : public vexa::TPhotoSystem {
  public:
    // The target must outlive the system.
    explicit TPhotoSystemImpl(RequestTarget& target);

    void Clear() override { cache_.Clear(); }
    bool ListAll() override;
    bool IsLoaded() const override { return cache_.IsLoaded(); }
    bool DeletePhoto(vexa::Photo* photo) override;
    bool AddPhoto(const wchar_t* path, vexa::Photo** out) override;
    bool UpdatePhoto(vexa::Photo* photo) override;
    void CancelRequest() override;
    bool LoadThumbnail(vexa::Photo* photo) override;
    int GetCount() const override { return cache_.Count(); }
    vexa::Photo* GetAt(int i) const override { return cache_.At(i); }

  private:
    RequestTarget& target_;
    ObjectCache<vexa::Photo> cache_;
    PendingRequests pending_{1};
};
