/*
 * Keeps the stage of the modal run and the window handle under one mutex and wakes waiting workers
 * when they can go on. OnInitDialog publishes the handle, OnDestroy withdraws it, and the end of
 * DoModal releases whoever still waits.
 */
#include "app/ui/worker_modal_dialog.h"

INT_PTR CWorkerModalDialog::DoModal() {
    {
        std::lock_guard lock(mutex_);
        run_ = Run::Running;
    }
    const INT_PTR result = CSkinDialog::DoModal();
    {
        std::lock_guard lock(mutex_);
        run_ = Run::Over;
        window_ = nullptr;
    }
    changed_.notify_all();
    return result;
}

BOOL CWorkerModalDialog::OnInitDialog() {
    CSkinDialog::OnInitDialog();
    SetWindow(GetSafeHwnd());
    return TRUE;
}

void CWorkerModalDialog::OnDestroy() {
    SetWindow(nullptr);
    CSkinDialog::OnDestroy();
}

void CWorkerModalDialog::SetWindow(HWND window) {
    {
        std::lock_guard lock(mutex_);
        window_ = window;
    }
    changed_.notify_all();
}

bool CWorkerModalDialog::PostWhenOpen(UINT message, WPARAM wParam, LPARAM lParam,
                                      MessageData data) {
    std::unique_lock lock(mutex_);
    // Between OnDestroy and the end of DoModal neither condition holds, so a worker goes on
    // waiting until run_ becomes Over.
    changed_.wait(lock, [this] { return window_ || run_ == Run::Over; });
    if (!window_) {
        return false;
    }
    // Posting under the lock keeps OnDestroy from withdrawing the handle between the test and the
    // post.
    return ::PostMessage(window_, message, wParam, lParam, std::move(data)) != FALSE;
}

bool CWorkerModalDialog::PostIfOpen(UINT message, WPARAM wParam, LPARAM lParam, MessageData data) {
    std::lock_guard lock(mutex_);
    return window_ && ::PostMessage(window_, message, wParam, lParam, std::move(data)) != FALSE;
}
