// TRingSystemImpl: the phone's ring tones in a session, module 17 requests through the
// system's request target; uploads go through the session's file system.
#pragma once

#include "common/ring_system.h"
#include "korlib/data/object_cache.h"

class RequestTarget;

class TRingSystemImpl final : public vexa::TRingSystem {
  public:
    // The target must outlive the system.
    explicit TRingSystemImpl(RequestTarget& target);

    void Clear() override { cache_.Clear(); }
    bool ListAll() override;
    int GetCount() const override { return cache_.Count(); }
    vexa::Ring* GetAt(int i) const override { return cache_.At(i); }
    bool DeleteRing(vexa::Ring* ring) override;
    bool SetDefaultRing(vexa::Ring* ring) override;
    bool UploadRing(const wchar_t* localPath, vexa::Ring** uploaded, void* unused) override;

  private:
    // Sends the ring tone's path with the operation and checks that the phone answers
    // with one text naming the same path.
    bool SendPath(vexa::Ring* ring, std::uint8_t operation, std::uint32_t count);

    RequestTarget& target_;
    ObjectCache<vexa::Ring> cache_;
};
