// A web view for remote pages: the remote profile, no `window.external` (prompts get no
// answer unless the owner gives one), no program scheme, no new windows and no page whose
// certificate does not check out; the owner may filter its navigations and keys and hears
// when a load ended.
#pragma once

#include <QWebEngineView>

#include <functional>
#include <optional>
#include <string>

#include "platform/base/win_types.h"

namespace vexa::web {

class RemoteHtmlView : public QWebEngineView {
  public:
    explicit RemoteHtmlView(QWidget* parent = nullptr);
    // Refuses a main-frame navigation when it returns false; by default everything but the
    // program's own scheme is let through.
    void SetNavigationFilter(std::function<bool(const std::wstring& url)> filter);
    // Decides every navigation, of the main frame and of sub-frames (true lets it go); when
    // set, it takes the place of the main-frame filter. The program's scheme stays refused.
    void SetFrameNavigationFilter(
        std::function<bool(const std::wstring& url, bool mainFrame)> filter);
    // Answers the page's prompts: the text handed back, or nothing to refuse the prompt (the
    // page's prompt then returns null). Without a handler every prompt is refused.
    using PromptHandler =
        std::function<std::optional<QString>(const QUrl& origin, const QString& text)>;
    void SetPromptHandler(PromptHandler handler);
    // As SetFrameNavigationFilter, with the address fully percent-encoded as the browser will
    // request it.
    void SetRequestFilter(std::function<bool(const std::wstring& url, bool mainFrame)> filter);
    // When set, a context-menu request calls it with the pointer's screen position in place of
    // the browser's own menu.
    void SetContextMenuHandler(std::function<void(POINT screen)> handler);
    // Gets key presses (virtual key, Ctrl, Shift, Alt) before the page; true swallows one.
    void SetKeyFilter(std::function<bool(WPARAM key, bool ctrl, bool shift, bool alt)> filter);
    // Called when a load of the main frame ended (ok or not) with the page's address.
    void SetLoadFinishedHandler(std::function<void(const std::wstring& url, bool ok)> handler);
    void Navigate(const std::wstring& url);
    // Puts the view into parent, filling it.
    void Embed(QWidget* parent);

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::function<bool(const std::wstring&)> navigationFilter_;
    std::function<bool(const std::wstring&, bool)> frameFilter_;
    PromptHandler promptHandler_;
    bool frameFilterEncoded_ = false;
    std::function<void(POINT)> contextMenu_;
    std::function<bool(WPARAM, bool, bool, bool)> keyFilter_;
    std::function<void(const std::wstring&, bool)> loadFinished_;
};

}  // namespace vexa::web
