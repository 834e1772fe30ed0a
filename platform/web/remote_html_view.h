// A web view for remote pages: the remote profile, no `window.external`, no program scheme;
// the owner may filter its navigations.
#pragma once

#include <QWebEngineView>

#include <functional>
#include <string>

namespace vexa::web {

class RemoteHtmlView : public QWebEngineView {
  public:
    explicit RemoteHtmlView(QWidget* parent = nullptr);
    // Refuses a main-frame navigation when it returns false; by default everything but the
    // program's own scheme is let through.
    void SetNavigationFilter(std::function<bool(const std::wstring& url)> filter);
    void Navigate(const std::wstring& url);

  private:
    std::function<bool(const std::wstring&)> navigationFilter_;
};

}  // namespace vexa::web
