/*
 * Remembers the latest user input and the latest clicked link, one of each, so a newer one
 * replaces the older. Observe picks the inputs out of the widgets' events; Take and TakeForLink
 * clear what they check, even when they answer false.
 */
#include "platform/web/user_gesture.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace vexa::web {

namespace {

// The same address as the browser requests it (fragments and letter case of the host aside).
bool SameAddress(const QUrl& a, const QUrl& b) {
    // Dot segments are resolved as well, so /a/../b equals /b.
    const auto normal = [](const QUrl& url) {
        return url.adjusted(QUrl::RemoveFragment | QUrl::NormalizePathSegments)
            .toString(QUrl::FullyEncoded);
    };
    return normal(a) == normal(b);
}

}  // namespace

void UserGestureWatch::Observe(const QEvent& event) {
    switch (event.type()) {
        case QEvent::MouseButtonRelease:
            if (static_cast<const QMouseEvent&>(event).button() == Qt::LeftButton) {
                NoteInput();
            }
            break;
        case QEvent::KeyPress: {
            const int key = static_cast<const QKeyEvent&>(event).key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                NoteInput();
            }
            break;
        }
        default:
            break;
    }
}

void UserGestureWatch::NoteInput(Clock::time_point when) {
    lastInput_ = when;
}

void UserGestureWatch::NoteLinkClick(const QUrl& link) {
    clickedLink_ = link;
}

bool UserGestureWatch::Take(Clock::time_point now) {
    // The window's end is included: 2000 ms after the input passes, 2001 ms does not.
    const bool fresh = lastInput_ && now >= *lastInput_ && now - *lastInput_ <= kUserGestureWindow;
    lastInput_.reset();
    return fresh;
}

bool UserGestureWatch::TakeForLink(const QUrl& url, Clock::time_point now) {
    const bool clicked = clickedLink_ && SameAddress(*clickedLink_, url);
    clickedLink_.reset();
    // Take stands first so that && cannot skip it: a mismatched link still uses up the input.
    return Take(now) && clicked;
}

}  // namespace vexa::web
