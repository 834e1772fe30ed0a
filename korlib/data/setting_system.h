// TSettingSystemImpl: the phone's settings in a session, module 21 requests through the
// system's request target.
#pragma once

#include "common/setting_system.h"
#include "korlib/data/object_cache.h"

class RequestTarget;

class TSettingSystemImpl final : public vexa::TSettingSystem {
  public:
    // The target must outlive the system.
    explicit TSettingSystemImpl(RequestTarget& target);

    void Clear() override;
    bool ListAll() override;
    bool IsLoaded() const override { return loaded_; }
    bool ApplyPreference(vexa::Preference* setting) override;
    bool Reserved5(void*) override { return true; }
    int Reserved6(void*, void*) override { return 0; }
    int GetCount() const override { return cache_.Count(); }
    vexa::Preference* GetAt(int i) const override { return cache_.At(i); }
    bool LoadPreference(std::int32_t kind) override;
    vexa::Preference* NewPreference() override { return new vexa::Preference; }

  private:
    RequestTarget& target_;
    ObjectCache<vexa::Preference> cache_;
    // Set by the first successful ListAll and kept, unlike the cache's own flag.
    bool loaded_ = false;
};
