/*
 * Runs a nested Qt event loop for a pop-up and reports why it ended. A redirect record, pushed on
 * the application while the loop runs, lets it test the done flag and end the loop, and two Qt
 * signals watch for the activation going elsewhere. These ways out meet in one lambda that keeps
 * the first reason.
 */
#include "platform/ui/popup_loop.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include "outside/jotter/jotter.h"
#include "platform/ui/application.h"

namespace vexa::ui {

PopupLoopEnd RunPopupLoop(CWnd& popup, const std::function<bool()>& done, CWnd* mainWindow,
                          const std::function<bool(WPARAM key)>& takesKey) {
    Application* app = Application::Instance();
    if (!app || !popup.GetWidget()) {
        LOG_Error("[PopupLoop] no application object or no pop-up window.%s:%d", __FILE__,
                  __LINE__);
        return PopupLoopEnd::Quit;
    }
    if (done()) {
        return PopupLoopEnd::Done;
    }
    CWnd* keeper = mainWindow ? mainWindow : AfxGetMainWnd();
    // A QPointer, because the kept window may be destroyed while the loop runs; it then reads as
    // null.
    QPointer<QWidget> kept = keeper && keeper->GetWidget() ? keeper->GetWidget()->window()
                                                           : QApplication::activeWindow();
    const HWND popupHandle = popup.GetSafeHwnd();

    QEventLoop loop;
    PopupLoopEnd end = PopupLoopEnd::Quit;
    auto finish = [&](PopupLoopEnd why) {
        // False before exec and after the first quit, so a later call cannot overwrite the reason.
        if (loop.isRunning()) {
            end = why;
            loop.quit();
        }
    };
    // The application is still active when the active window is the kept one (or belongs
    // to it, or is the pop-up itself).
    auto checkActivation = [&] {
        QWidget* active = QApplication::activeWindow();
        QWidget* popupWidget = popup.GetWidget();
        const bool stillOurs =
            active && ((kept && active->window() == kept->window()) ||
                       (popupWidget && active->window() == popupWidget->window()));
        // With neither a kept nor an active window there is no activation to lose, and the loop
        // goes on.
        if (!stillOurs && (kept || active)) {
            finish(PopupLoopEnd::ActivationLost);
        }
    };
    const auto windowChange = QObject::connect(app, &QGuiApplication::focusWindowChanged, &loop,
                                               [&](QWindow*) { checkActivation(); });
    const auto stateChange = QObject::connect(app, &QGuiApplication::applicationStateChanged, &loop,
                                              [&](Qt::ApplicationState state) {
                                                  if (state != Qt::ApplicationActive) {
                                                      finish(PopupLoopEnd::ActivationLost);
                                                  }
                                              });

    Application::PopupRedirect redirect;
    redirect.popup = popupHandle;
    redirect.done = [&] { return done() || !IsWindow(popupHandle); };
    redirect.end = [&] { finish(IsWindow(popupHandle) ? PopupLoopEnd::Done : PopupLoopEnd::Quit); };
    redirect.takesKey = takesKey;
    // The record and its lambdas live on this stack frame, so it must be popped before returning.
    app->PushPopup(&redirect);
    loop.exec();
    app->PopPopup(&redirect);
    QObject::disconnect(windowChange);
    QObject::disconnect(stateChange);
    // A loop ended without a reason still counts as done if the flag was set by then.
    if (end == PopupLoopEnd::Quit && done()) {
        end = PopupLoopEnd::Done;
    }
    return end;
}

}  // namespace vexa::ui
