// The updater's work, on a thread of its own: check the manifest once more, download the
// package and its signature into a private folder inside the install folder, verify, wait for
// the main program to end, install, and start the main program again. It reports each step to
// the dialog and always ends with a final one (48, 112 or 160).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "updater/renovix/command_line.h"

namespace vexa::renovix {

// Steps of WM_USER+1 to the dialog.
enum UpdateStep : unsigned {
    kStepCheck = 16,
    kStepDownload = 32,
    kStepCheckFailed = 48,  // with a message code
    kStepFileReady = 64,
    kStepDownloadProgress = 80,  // with (total, done)
    kStepInstall = 96,
    kStepFailed = 112,           // with a message code
    kStepInstallProgress = 144,  // with (total, done)
    kStepComplete = 160,
};

// Message codes of steps 48 and 112.
enum MessageCode : int {
    kCodePackageFailed = 0,
    kCodeManifestFailed = 1,
    kCodeBadManifest = 3,
    kCodeNoPackage = 4,
    kCodeCanceled = 5,
};

struct StepReport {
    unsigned step = 0;
    int code = 0;
    std::uint32_t total = 0;
    std::uint32_t done = 0;
};

struct WorkerSettings {
    UpdateArguments arguments;
    std::string credentials;  // "user:password" from standard input, or empty
    // The pause before installing and the longest wait for the main program to end.
    std::uint32_t pauseMs = 5000;
    std::uint32_t mainProgramWaitMs = 60000;
};

// Runs the whole update; `report` is called from this thread for every step.
void RunUpdate(const WorkerSettings& settings, const std::atomic<bool>& cancel,
               const std::function<void(const StepReport&)>& report);

}  // namespace vexa::renovix
