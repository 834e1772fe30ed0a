// Helpers of the app/ui tests: the product skin, and driving message boxes that are open.
#pragma once

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

#include "app/ui/message_box.h"
#include "app/ui/tests/test_skins.h"
#include "platform/ui/window_bridge.h"

namespace vexa::app::test {

// The message box that is open now and not yet ended, or null. A box that was told to end
// stays on screen until its loop returns, which a loaded machine can put off past the next
// look of a poll: such a box is not answered twice.
inline CVexaMessageBoxImpl* OpenBox() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible()) {
            continue;
        }
        auto* box = dynamic_cast<CVexaMessageBoxImpl*>(
            CWnd::FromHandle(ui::bridge::WindowHandleOf(widget)));
        if (box && !box->HasEnded()) {
            return box;
        }
    }
    return nullptr;
}

// Calls `step` each time the event loop turns until it returns true. The polling ends with
// the test that started it too: a window that never opened leaves no step, with references
// into the ended test, for the next test's windows.
inline void PollDuringThisTest(const std::function<bool()>& step) {
    auto* poll = new QTimer(qApp);
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, step, test] {
        if (::testing::UnitTest::GetInstance()->current_test_info() != test || step()) {
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start(1);
}

// Runs `script` on the box once it is open (polling the event loop), then returns.
inline void WhenBoxOpens(const std::function<void(CVexaMessageBoxImpl&)>& script) {
    PollDuringThisTest([script] {
        CVexaMessageBoxImpl* box = OpenBox();
        if (box) {
            script(*box);
        }
        return box != nullptr;
    });
}

inline QPoint CentreOf(IPlugin* node) {
    RECT r{};
    node->GetRect(&r);
    return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// Clicks a node of a window where it lies.
inline void ClickNode(CWnd& window, IPlugin* node, QPoint offset = QPoint()) {
    QWidget* widget = window.GetWidget();
    const QPoint at = CentreOf(node) + offset;
    QWidget* target = widget->childAt(at);
    target = target ? target : widget;
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(widget, at));
}

inline void Key(CWnd& window, Qt::Key key) {
    QTest::keyClick(window.GetWidget(), key);
}

}  // namespace vexa::app::test
