// The connect helpers of the main frame: they run on the frame's connect workers, open the
// one session through the connection manager and post each outcome to a target window.
#pragma once

#include <functional>
#include <string>

#include "common/connection_manager.h"
#include "platform/ui/window_types.h"

class CVexaMobileZunariaApp;

class CDeviceConnector {
  public:
    enum CONNECTION_TYPE { USB = 0, WIFI = 1 };
    // The outcome posted as wParam to the target.
    enum Result { kConnected = 0, kFailed = 1, kModelRefused = 2 };

    // Where outcomes go; nothing is posted while the window is gone or the message is 0.
    struct Target {
        HWND window = nullptr;
        UINT message = 0;
    };

    // `disconnect` tears the current session down (the frame's DisconnectDevice).
    CDeviceConnector(vexa::IConnectionManager& bridge, CVexaMobileZunariaApp& app,
                     std::function<void()> disconnect);

    // USB: the current device record's serial is `text`, exactly; Wi-Fi: a Wi-Fi session is open.
    bool IsAlreadyConnected(int type, const std::wstring& text) const;
    bool HasCurrentDevice() const;
    // Disconnects a current phone first, then connects over USB (serial) or Wi-Fi (code).
    void Connect(int type, const std::wstring& text, Target target, int* error);
    void ConnectUsb(const std::wstring& serial, int* error, Target target);
    void ConnectWifi(const std::wstring& code, Target target);
    // The first listed phone exists and its model is served.
    bool CanAutoConnect() const { return CanAutoConnectTo(app_); }
    static bool CanAutoConnectTo(CVexaMobileZunariaApp& app);
    // Connects the first listed phone over USB.
    void AutoConnect(Target target, int* error);

  private:
    static void Report(Target target, Result result);
    void DisconnectCurrent();

    vexa::IConnectionManager& bridge_;
    CVexaMobileZunariaApp& app_;
    std::function<void()> disconnect_;
};
