/*
 * Answers questions about screen sizes from Qt's list of screens, falling back to GetWorkArea or 0
 * when there is none.
 */
#include "platform/ui/monitor.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <limits>

#include "platform/ui/geometry.h"
#include "platform/ui/wnd.h"

RECT GetMonitorWorkArea(POINT point) {
    const QPoint at = ToQPoint(point);
    QScreen* nearest = nullptr;
    qint64 nearestDistance = std::numeric_limits<qint64>::max();
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect area = screen->geometry();
        if (area.contains(at)) {
            return ToRECT(screen->availableGeometry());
        }
        // Distance to the screen's edge per axis, 0 within its span: for columns 0 to 1919, x =
        // 2000 gives 81.
        const qint64 dx = std::max({area.left() - at.x(), 0, at.x() - area.right()});
        const qint64 dy = std::max({area.top() - at.y(), 0, at.y() - area.bottom()});
        // Squared distances order the same as real ones; on a tie the earlier screen stays.
        if (dx * dx + dy * dy < nearestDistance) {
            nearestDistance = dx * dx + dy * dy;
            nearest = screen;
        }
    }
    return nearest ? ToRECT(nearest->availableGeometry()) : GetWorkArea();
}

int GetSystemMetrics(int index) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        return 0;
    }
    switch (index) {
        case SM_CXSCREEN:
            return screen->geometry().width();
        case SM_CYSCREEN:
            return screen->geometry().height();
        default:
            return 0;
    }
}
