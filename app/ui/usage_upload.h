// The usage-statistics upload thread: hands the statistics library's data to its upload
// functions whenever the shell reports new host information or a changed login, and once
// more when the program ends.
#pragma once

#include <functional>

// The upload functions the thread calls: libTallyo's, unless a test supplies others.
struct UsageUploadCalls {
    std::function<int()> uploadStart;
    std::function<int()> uploadAction;
};

// Starts the thread (once; a second start while it runs does nothing). Call after
// tlyo_initialize and the first tlyo_hostinfo.
void StartUsageUpload();
void StartUsageUpload(UsageUploadCalls calls);
// Stops the thread and returns once its final upload calls have returned: when no host
// description has been uploaded yet, a start upload first, then the action upload. Call
// before tlyo_uninitialize. Does nothing when the thread is not running.
void StopUsageUpload();

// Set by the shell right after it handed the library a host description with the phone's
// details (after a connect), and after it handed it again for a changed login state.
void SignalUsageHostInfo();
void SignalUsageLogin();
