/*
 * Runs one body at a time on a thread, with an atomic flag telling the waiting side when the body
 * has returned.
 */
#include "app/backup/dialog_worker.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>

#include "platform/ui/ui_thread.h"

namespace vexa::backup {

bool DialogWorker::Start(std::function<void()> body) {
    if (IsRunning()) {
        return false;
    }
    // A finished thread stays joinable until joined, and assigning over a joinable std::thread
    // would terminate the program.
    WaitPumping();
    finished_ = false;
    thread_ = std::thread([this, body = std::move(body)] {
        body();
        finished_ = true;
    });
    return true;
}

void DialogWorker::WaitPumping() {
    if (!thread_.joinable()) {
        return;
    }
    if (ui::IsUiThread()) {
        while (!finished_) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    thread_.join();
}

}  // namespace vexa::backup
