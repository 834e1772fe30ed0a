// Connecting the network phone by its code through the main window, as the user does, in a
// test that answers the message boxes and keeps their texts.
#pragma once

#include <QTest>

#include <chrono>
#include <string>
#include <vector>

#include "app/shell/main_frame.h"

namespace vexa::app::test {

// True once the frame is connected. The discovery waits only 100 ms for the phone's answer,
// which a loaded machine can miss; the frame then reports the failure in a box, and the
// user's next try is made until a deadline. The texts of those failure boxes are taken off
// `boxTexts` again.
inline bool ConnectOverWifi(CMainFrame& frame, const wchar_t* code,
                            std::vector<std::wstring>& boxTexts, int connectWaitMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    do {
        const std::size_t boxes = boxTexts.size();
        frame.PostMessage(VM_CONNECT_DEVICE, CDeviceConnector::WIFI,
                          reinterpret_cast<LPARAM>(code));
        if (!QTest::qWaitFor([&] { return frame.IsDeviceConnected() || boxTexts.size() > boxes; },
                             connectWaitMs)) {
            return false;
        }
        if (frame.IsDeviceConnected()) {
            return true;
        }
        boxTexts.resize(boxes);
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

}  // namespace vexa::app::test
