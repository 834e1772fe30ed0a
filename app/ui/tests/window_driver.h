// Helpers of the app/ui tests that drive windows while they run modally: a script that runs
// once the window is up, reading what nodes show, and counting the ink of texts drawn.
#pragma once

#include <QImage>
#include <QTest>
#include <QTimer>

#include <functional>

#include "app/ui/tests/box_driver.h"
#include "app/ui/tests/node_reading.h"
#include "platform/ui/wnd.h"

namespace vexa::app::test {

// Runs `script` once, as soon as `window` exists and is visible (a modal run polls its event
// loop meanwhile). The polling ends with this object, so no script outlives its test.
class WhenOpen {
  public:
    WhenOpen(CWnd& window, std::function<void()> script)
        : window_(window), script_(std::move(script)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (!ran_ && window_.GetSafeHwnd() && window_.IsWindowVisible()) {
                ran_ = true;
                timer_.stop();
                script_();
            }
        });
        timer_.start(1);
    }
    bool Ran() const { return ran_; }

  private:
    CWnd& window_;
    std::function<void()> script_;
    QTimer timer_;
    bool ran_ = false;
};

// Waits (serving events) until the condition holds; false after `ms`.
inline bool WaitFor(const std::function<bool()>& condition, int ms = 30000) {
    return QTest::qWaitFor(condition, ms);
}

// Dark pixels in an area: where text was drawn.
inline int InkIn(const QImage& image, const QRect& area) {
    int count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.red() < 160 && c.green() < 160 ? 1 : 0;
        }
    }
    return count;
}

inline QRect RectOf(IPlugin* node) {
    RECT r{};
    node->GetRect(&r);
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

}  // namespace vexa::app::test
