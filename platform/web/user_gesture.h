// Whether the user, and not the page, started something in a remote page.
//
// The rule: an input of the user is a left mouse button released, or Enter or Space pressed,
// delivered by the toolkit to the browser's widgets. Each such input lets one thing of the
// page through, and only within kUserGestureWindow after it:
// - a link-click navigation of the main frame to an address whose link the page reported as
//   clicked in a trusted click (the view's own script world, which the page's scripts cannot
//   reach, reports the links of trusted clicks; a click by a script is never trusted);
// - a click that another script world of the program reports as trusted (Take).
// The browser reports a script's `element.click()` as a link click too, and a page can
// navigate by itself at any time (`location.href`, timers, form submits); none of that is a
// trusted click on the link or makes the toolkit deliver input to the widgets, so it counts
// as the page's own doing.
#pragma once

#include <QUrl>

#include <chrono>
#include <optional>

class QEvent;

namespace vexa::web {

inline constexpr std::chrono::milliseconds kUserGestureWindow{2000};

class UserGestureWatch {
  public:
    using Clock = std::chrono::steady_clock;

    // Notes an input of the user among the events delivered to the browser's widgets.
    void Observe(const QEvent& event);
    // Notes an input at `when` (the tests' clock).
    void NoteInput(Clock::time_point when = Clock::now());
    // Notes the address of a link that a trusted click hit.
    void NoteLinkClick(const QUrl& link);
    // True when an input of the user came within the window before `now` and has not been
    // used yet; it is used up by this call.
    bool Take(Clock::time_point now = Clock::now());
    // As Take, for a navigation to `url`: the last trusted click must have hit a link to it.
    // Both the input and the click are used up.
    bool TakeForLink(const QUrl& url, Clock::time_point now = Clock::now());

  private:
    std::optional<Clock::time_point> lastInput_;
    std::optional<QUrl> clickedLink_;
};

}  // namespace vexa::web
