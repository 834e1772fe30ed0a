// The parts of the connected home page that the program does not offer yet: the firmware
// area, the phone screen and the store's recommendations. Each is a child window in its node
// of the page that says what it will show. They carry the operations and flags the home page
// uses, so that the page's logic stays whole; those do nothing beyond what is noted.
#pragma once

#include <string>

#include "app/ui/skinned_window.h"

namespace vexa::shell::home_part_skin {
inline constexpr wchar_t kLayout[] = L"home_part_placeholder";
inline constexpr wchar_t kText[] = L"home_part_text";
}  // namespace vexa::shell::home_part_skin

// A window of the layout "home_part_placeholder" that shows one text.
class CHomePartPlaceholder : public CSkinWnd {
  public:
    explicit CHomePartPlaceholder(std::wstring text) : text_(std::move(text)) {}

    const std::wstring& Text() const { return text_; }

  protected:
    int OnCreate() override;
    void SetText(std::wstring text);

  private:
    std::wstring text_;
    IPlugin* textNode_ = nullptr;
};

// The phone screen: later the phone's live picture.
class CPhonePlayer : public CHomePartPlaceholder {
  public:
    CPhonePlayer();

    void Start() {}
    void StopAutoplay() {}
    void Reset() {}
};

// The store's recommendations for the connected phone.
class CRecommAppView : public CHomePartPlaceholder {
  public:
    CRecommAppView();

    // Shows the view (it is made hidden); the store's page comes later.
    void ShowRecommendations();
};
