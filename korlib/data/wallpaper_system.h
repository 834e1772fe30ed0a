// TWallPaperSystemImpl: the phone's wallpapers in a session, module 16 requests through
// the system's request target; uploads go through the session's file system.
#pragma once

#include "common/wallpaper_system.h"
#include "korlib/data/object_cache.h"

class CommandRequest;
class RequestTarget;

class TWallPaperSystemImpl final : public vexa::TWallPaperSystem {
  public:
    // The target must outlive the system.
    explicit TWallPaperSystemImpl(RequestTarget& target);

    void Clear() override { cache_.Clear(); }
    bool ListAll() override;
    int GetCount() const override { return cache_.Count(); }
    vexa::Wallpaper* GetAt(int i) const override { return cache_.At(i); }
    bool DeleteWallpaper(vexa::Wallpaper* wallpaper) override;
    bool SetWallpaper(vexa::Wallpaper* wallpaper) override;
    bool UploadWallpaper(const wchar_t* localPath, vexa::Wallpaper** uploaded,
                         void* unused) override;
    vexa::Wallpaper* NewWallpaper() override { return new vexa::Wallpaper; }
    void AddToCache(vexa::Wallpaper* wallpaper) override;

  private:
    // Sends the cached wallpaper's record with the operation and waits for the reply.
    bool SendRecord(vexa::Wallpaper* wallpaper, std::uint8_t operation, CommandRequest& request);

    RequestTarget& target_;
    ObjectCache<vexa::Wallpaper> cache_;
};
