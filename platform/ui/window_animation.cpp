#include "platform/ui/window_animation.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "platform/ui/ui_thread.h"
#include "platform/ui/wnd.h"

namespace {

constexpr DWORD kDefaultTimeMs = 200;
constexpr int kFrameMs = 15;
constexpr DWORD kHorizontal = AW_HOR_POSITIVE | AW_HOR_NEGATIVE;
constexpr DWORD kVertical = AW_VER_POSITIVE | AW_VER_NEGATIVE;

// How much of the window's length shows when `part` of it shows (at least one pixel: an empty
// mask would show the whole window).
int ShownLength(int length, double part) {
    return std::clamp(static_cast<int>(std::lround(length * part)), 1, std::max(1, length));
}

// The part of the window that shows when `part` (0 to 1) of it shows. A slide or roll moves
// the window's edge in the direction of the flags: shown, the window appears from that edge
// on; hidden, it vanishes towards the opposite one.
QRegion ShownRegion(QSize size, DWORD flags, double part) {
    const int width = size.width();
    const int height = size.height();
    if (flags & AW_CENTER) {
        const int w = ShownLength(width, part);
        const int h = ShownLength(height, part);
        return QRegion((width - w) / 2, (height - h) / 2, w, h);
    }
    const bool hiding = (flags & AW_HIDE) != 0;
    QRect shown(0, 0, width, height);
    if (flags & kHorizontal) {
        const int w = ShownLength(width, part);
        const bool fromLeft = ((flags & AW_HOR_POSITIVE) != 0) != hiding;
        shown.setRect(fromLeft ? 0 : width - w, shown.y(), w, shown.height());
    }
    if (flags & kVertical) {
        const int h = ShownLength(height, part);
        const bool fromTop = ((flags & AW_VER_POSITIVE) != 0) != hiding;
        shown.setRect(shown.x(), fromTop ? 0 : height - h, shown.width(), h);
    }
    return QRegion(shown);
}

// The window's look before the animation, put back when it has ended.
struct Look {
    double opacity;
    QRegion mask;
};

void ShowPart(QWidget* widget, DWORD flags, const Look& look, double part) {
    if (flags & AW_BLEND) {
        widget->setWindowOpacity(look.opacity * part);
    } else {
        widget->setMask(ShownRegion(widget->size(), flags, part));
    }
}

void RestoreLook(QWidget* widget, const Look& look) {
    widget->setWindowOpacity(look.opacity);
    if (look.mask.isEmpty()) {
        widget->clearMask();
    } else {
        widget->setMask(look.mask);
    }
}

// Runs the frames until the time is over or the window is gone; false when it is gone.
bool RunFrames(HWND window, QWidget* widget, DWORD flags, const Look& look, DWORD timeMs) {
    const bool hiding = (flags & AW_HIDE) != 0;
    QPointer<QWidget> alive(widget);
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer frames;
    frames.setInterval(kFrameMs);
    QObject::connect(&frames, &QTimer::timeout, &loop, [&] {
        if (!alive || !IsWindow(window)) {
            loop.quit();
            return;
        }
        const double elapsed = std::min(1.0, static_cast<double>(clock.elapsed()) / timeMs);
        ShowPart(alive, flags, look, hiding ? 1.0 - elapsed : elapsed);
        if (elapsed >= 1.0) {
            loop.quit();
        }
    });
    frames.start();
    // Input waits for the end, so that a second click cannot start the window's way out again.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return alive && IsWindow(window);
}

}  // namespace

BOOL AnimateWindow(HWND window, DWORD timeMs, DWORD flags) {
    CWnd* target = vexa::ui::IsUiThread() ? CWnd::FromHandle(window) : nullptr;
    QWidget* widget = target ? target->GetWidget() : nullptr;
    if (!widget) {
        return FALSE;
    }
    const bool hiding = (flags & AW_HIDE) != 0;
    if (hiding == widget->isHidden()) {
        if (hiding) {
            target->ShowWindow(SW_HIDE);  // hidden for good, also if only with its owner
        }
        return FALSE;
    }
    if ((flags & AW_BLEND) && !widget->isWindow()) {
        return FALSE;
    }
    if (!(flags & (AW_BLEND | AW_CENTER)) && !(flags & (kHorizontal | kVertical))) {
        return FALSE;
    }
    const Look look{widget->windowOpacity(), widget->mask()};
    timeMs = timeMs == 0 ? kDefaultTimeMs : timeMs;
    if (!hiding) {
        ShowPart(widget, flags, look, 0.0);
        target->ShowWindow((flags & AW_ACTIVATE) ? SW_SHOW : SW_SHOWNA);
    }
    if (!RunFrames(window, widget, flags, look, timeMs)) {
        return FALSE;
    }
    if (hiding) {
        CWnd::FromHandle(window)->ShowWindow(SW_HIDE);
    }
    RestoreLook(widget, look);
    return TRUE;
}
