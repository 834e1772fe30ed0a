// The part of the connected home page that the program does not offer yet: the store's
// recommendations, a child window in its node of the page that says what it will show.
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

// The store's recommendations for the connected phone.
class CRecommAppView : public CHomePartPlaceholder {
  public:
    CRecommAppView();

    // Shows the view (it is made hidden); the store's page comes later.
    void ShowRecommendations();
};
