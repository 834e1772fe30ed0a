// A web view for remote pages: the remote profile, no `window.external` (prompts get no
// answer unless the owner gives one), no program scheme, no new windows and no page whose
// certificate does not check out; the owner may filter its navigations and keys, learns
// which navigations the user started (user_gesture.h) and hears when a load ended.
#pragma once

#include <QWebEngineView>

#include <functional>
#include <optional>
#include <string>

#include "platform/base/win_types.h"
#include "platform/web/user_gesture.h"

namespace vexa::web {

// A navigation the view is about to make.
struct NavigationRequest {
    std::wstring url;
    bool mainFrame = true;
    // A link click of the main frame that an input of the user started (user_gesture.h).
    bool userStarted = false;
    // The server sent the load of the main frame on to this address.
    bool redirect = false;
};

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
    // As SetFrameNavigationFilter with the whole request, the address fully percent-encoded
    // (`encoded`) or as shown.
    void SetNavigationDecider(std::function<bool(const NavigationRequest& request)> decider,
                              bool encoded);
    // True when an input of the user came just before and was not used yet; uses it up. For
    // what the page reports of a click instead of navigating (user_gesture.h).
    bool TakeUserGesture() { return gestures_.Take(); }
    // When set, a context-menu request calls it with the pointer's screen position in place of
    // the browser's own menu.
    void SetContextMenuHandler(std::function<void(POINT screen)> handler);
    // Gets key presses (virtual key, Ctrl, Shift, Alt) before the page; true swallows one.
    void SetKeyFilter(std::function<bool(WPARAM key, bool ctrl, bool shift, bool alt)> filter);
    // Called when a load of the main frame ended with the page's address: not ok when it
    // failed or the server answered with an error status (400 and above); a load that was
    // stopped or replaced by another is not reported.
    void SetLoadFinishedHandler(std::function<void(const std::wstring& url, bool ok)> handler);
    void Navigate(const std::wstring& url);
    // Puts the view into parent, filling it.
    void Embed(QWidget* parent);

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::function<bool(const std::wstring&)> navigationFilter_;
    std::function<bool(const NavigationRequest&)> frameFilter_;
    PromptHandler promptHandler_;
    bool frameFilterEncoded_ = false;
    UserGestureWatch gestures_;
    QString linkClickMark_;
    std::function<void(POINT)> contextMenu_;
    std::function<bool(WPARAM, bool, bool, bool)> keyFilter_;
    std::function<void(const std::wstring&, bool)> loadFinished_;
};

}  // namespace vexa::web
