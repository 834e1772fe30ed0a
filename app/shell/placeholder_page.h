// A tab page that the program does not offer yet: it fills its placeholder with one line that
// says what the page will hold, and does nothing when the frame drives it.
#pragma once

#include <string>

#include "app/ui/tab_page_wnd.h"

class CPlaceholderPage : public CTabPageWnd {
  public:
    explicit CPlaceholderPage(std::wstring text) : text_(std::move(text)) {}

    const std::wstring& Text() const { return text_; }

    void OnShow() override {}
    void OnHide() override {}
    void OnConnected() override {}
    void OnDisconnected() override {}
    void OnDataLoaded(int) override {}

  protected:
    int OnCreate() override;

  private:
    std::wstring text_;
};
