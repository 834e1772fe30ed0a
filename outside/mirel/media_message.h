// The library's message object.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "outside/mirel/media_folder.h"
#include "outside/mirel/mirel.h"

namespace mirel {

struct MessagePlan;

class MediaMessage final : public MediaMsg {
  public:
    MediaMessage() = default;
    ~MediaMessage() override = default;

    bool LoadFromFile(const wchar_t* path) override;
    bool SaveToFile(const wchar_t* path) override;
    const wchar_t* GetSubject() const override { return subject_.c_str(); }
    void SetSubject(const wchar_t* subject) override { SetText(subject_, subject); }
    const wchar_t* GetFrom() const override { return from_.c_str(); }
    void SetFrom(const wchar_t* from) override { SetText(from_, from); }
    const wchar_t* GetTo() const override { return to_.c_str(); }
    void SetTo(const wchar_t* to) override { SetText(to_, to); }
    std::int64_t GetDate() const override { return date_; }
    void SetDate(std::int64_t seconds) override { date_ = seconds; }
    int AddSlide(MmsSlide* slide) override;
    bool RemoveSlide(int index) override;
    int GetSlideCount() const override { return static_cast<int>(slides_.size()); }
    MmsSlide* GetSlide(int index) override;

  private:
    // Keeps the old text when memory runs out.
    static void SetText(std::wstring& field, const wchar_t* text);
    bool Load(const std::wstring& path);
    bool Save(const std::wstring& path);
    // The plan of the slides as they are now; reads their picture and sound files.
    bool MakePlan(MessagePlan& plan);

    std::wstring subject_;
    std::wstring from_;
    std::wstring to_;
    std::int64_t date_ = 0;
    std::vector<std::unique_ptr<MmsSlide>> slides_;
    std::unique_ptr<MediaFolder> folder_;  // the files of the loaded pictures and sounds
};

}  // namespace mirel
