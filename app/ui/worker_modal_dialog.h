// A skinned dialog that runs modally on the user-interface thread while a worker thread
// updates it and ends it by posted messages. The worker often starts before the modal run has
// made the window, and may finish after the run ended some other way; this base tells it
// which of the two it is, so that a message is never posted into the void while the window is
// still to come, and a worker never waits for a window that will not come any more.
#pragma once

#include <condition_variable>
#include <mutex>

#include "app/ui/skinned_window.h"

class CWorkerModalDialog : public CSkinDialog {
  public:
    using CSkinDialog::CSkinDialog;

    INT_PTR DoModal() override;

  protected:
    // Any thread. Waits until the dialog's window exists and posts the message to it; false
    // at once when the modal run has ended or ends without a window (it never came up).
    // Before the run starts it waits for it.
    bool PostWhenOpen(UINT message, WPARAM wParam, LPARAM lParam, MessageData data = nullptr);
    // Any thread. Posts the message when the window exists now; false otherwise.
    bool PostIfOpen(UINT message, WPARAM wParam, LPARAM lParam, MessageData data = nullptr);

    // Marks the window as open to workers; dialogs call the base OnInitDialog first.
    BOOL OnInitDialog() override;
    void OnDestroy() override;

  private:
    enum class Run { NotStarted, Running, Over };
    void SetWindow(HWND window);

    std::mutex mutex_;
    std::condition_variable changed_;
    Run run_ = Run::NotStarted;
    HWND window_ = nullptr;
};
