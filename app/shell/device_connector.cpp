/*
 * Opens phone sessions over USB or Wi-Fi and posts the outcome to a target window. Connect and
 * AutoConnect first end the current connection and clear the Wi-Fi flag, then open the new session
 * through the bridge. On success the application's serial or Wi-Fi flag is updated before the
 * result is posted.
 */
#include "app/shell/device_connector.h"

#include "app/shell/incompatible_model_tip.h"
#include "app/shell/vexa_mobile_zunaria_app.h"
#include "platform/ui/wnd.h"

CDeviceConnector::CDeviceConnector(vexa::IConnectionManager& bridge, CVexaMobileZunariaApp& app,
                                   std::function<void()> disconnect)
    : bridge_(bridge), app_(app), disconnect_(std::move(disconnect)) {}

// For Wi-Fi the text is not compared: an open Wi-Fi connection counts whatever code was entered.
// For USB the serial must match.
bool CDeviceConnector::IsAlreadyConnected(int type, const std::wstring& text) const {
    if (type == WIFI) {
        return app_.m_bWifiConnected.load();
    }
    vexa::DeviceRecord current{};
    return app_.GetCurrentDevice(current) && text == current.serial;
}

bool CDeviceConnector::HasCurrentDevice() const {
    vexa::DeviceRecord current{};
    return app_.GetCurrentDevice(current) || app_.m_bWifiConnected.load();
}

void CDeviceConnector::DisconnectCurrent() {
    if (HasCurrentDevice() && disconnect_) {
        disconnect_();
    }
}

void CDeviceConnector::Connect(int type, const std::wstring& text, Target target, int* error) {
    // Must come before the flag is cleared, because HasCurrentDevice reads that flag; otherwise a
    // current Wi-Fi connection could go unnoticed and stay open.
    DisconnectCurrent();
    app_.m_bWifiConnected = false;
    if (type == WIFI) {
        ConnectWifi(text, target);
    } else {
        ConnectUsb(text, error, target);
    }
}

void CDeviceConnector::ConnectUsb(const std::wstring& serial, int* error, Target target) {
    int code = 0;
    if (bridge_.OpenSession(serial.c_str(), &code)) {
        app_.SetCurrentSerial(serial);
        Report(target, kConnected);
        return;
    }
    // The caller's error value is written only on failure and keeps its old content on success.
    if (error) {
        *error = code;
    }
    Report(target, kFailed);
}

void CDeviceConnector::ConnectWifi(const std::wstring& code, Target target) {
    int error = 0;
    if (bridge_.OpenWifiSession(code.c_str(), &error)) {
        app_.m_bWifiConnected = true;
        Report(target, kConnected);
        return;
    }
    // A nonzero code from the bridge is reported as a refused model, and zero as a plain failure.
    Report(target, error != 0 ? kModelRefused : kFailed);
}

bool CDeviceConnector::CanAutoConnectTo(CVexaMobileZunariaApp& app) {
    vexa::DeviceRecord first{};
    return app.GetDeviceAt(0, first) && !vexa::shell::IsRefusedPhoneModel(first.model);
}

void CDeviceConnector::AutoConnect(Target target, int* error) {
    vexa::DeviceRecord first{};
    // With no phone listed, failure is reported and the current connection is left alone.
    if (!app_.GetDeviceAt(0, first)) {
        Report(target, kFailed);
        return;
    }
    DisconnectCurrent();
    app_.m_bWifiConnected = false;
    ConnectUsb(first.serial, error, target);
}

// The result travels as wParam. A message number of 0 or a window that is gone means that nobody
// is told.
void CDeviceConnector::Report(Target target, Result result) {
    if (target.message != 0 && ::IsWindow(target.window)) {
        ::PostMessage(target.window, target.message, static_cast<WPARAM>(result), 0);
    }
}
