// ThemeImpl and TThemeSystemImpl: the theme packages installed on the phone in a session.
// The list is a module 9 request through the system's request target; a theme is deleted
// by deleting its file through the session's file system.
#pragma once

#include <string>

#include "common/theme_system.h"
#include "korlib/data/object_cache.h"

class RequestTarget;

class ThemeImpl final : public vexa::CTheme {
  public:
    const wchar_t* GetPath() const override { return path_.c_str(); }
    bool SetPath(const wchar_t* path) override;
    int GetValue() const override { return value_; }
    bool IsCurrent() const override { return current_; }
    void SetCurrent(bool current) override { current_ = current; }
    void SetValue(int value) override { value_ = value; }

  private:
    std::wstring path_;
    int value_ = 0;
    bool current_ = false;
};

class TThemeSystemImpl final : public vexa::TThemeSystem {
  public:
    // The target must outlive the system. `wifi`: the session's link, kept for callers
    // that ask; the system works the same on both.
    TThemeSystemImpl(RequestTarget& target, bool wifi);

    // Leaves the loaded flag as it is.
    void Clear() override;
    bool ListAll() override;
    bool IsLoaded() const override { return cache_.IsLoaded(); }
    int GetCount() const override { return cache_.Count(); }
    vexa::CTheme* GetAt(int i) const override { return cache_.At(i); }
    vexa::CTheme* NewTheme() override;
    int DeleteTheme(vexa::CTheme* theme) override;

    bool IsWifi() const { return wifi_; }

  private:
    RequestTarget& target_;
    bool wifi_;
    ObjectCache<vexa::CTheme> cache_;
};
