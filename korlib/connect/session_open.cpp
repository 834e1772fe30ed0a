// The open sequences of a session.
#include <chrono>
#include <thread>

#include "common/korlib.h"
#include "korlib/connect/bridge_socket.h"
#include "korlib/connect/device_info_system.h"
#include "korlib/connect/session_impl.h"
#include "outside/jotter/jotter.h"

// The order matters: the forward supplies the address used by every PhoneChannel call below, and
// the companion must be in place before the push connection is tried. *error is written only when
// the installation fails, so the caller should set it beforehand to tell that case apart.
bool TSessionImpl::OpenUsb(int* error) {
    Close();
    if (!forward_.Open(serial_)) {
        LOG_Error("[TSessionImpl] forward tcp port failed. %s:%d", __FILE__, __LINE__);
        return false;
    }
    if (!BroadcastOnNewConnection(kStartSocketServerIntent)) {
        LOG_Error("[TSessionImpl] start vexa server failed. %s:%d", __FILE__, __LINE__);
        return false;
    }
    std::wstring companionApk;
    if (!FindCompanionApk(companionApk)) {
        return false;
    }
    // A phone whose service does not answer has no companion to compare: it gets one.
    bool current = false;
    if (DeviceInfo().RefreshServiceVersion(PhoneChannel())) {
        // False here means that the local APK could not be read; there is then nothing to install
        // from, so the opening ends.
        if (!IsCompanionCurrent(companionApk, &current)) {
            return false;
        }
        if (!current) {
            // The result may be ignored, since InstallCompanion starts with an uninstall of its
            // own.
            UninstallCompanion();
        }
    }
    // Reached with false in two cases: the service did not answer, or the versions differ.
    if (!current) {
        const int code = InstallCompanion(companionApk);
        if (code != 0) {
            if (error) {
                *error = code;
            }
            LOG_Error("[TSessionImpl] install VexaZunaria.apk failed. %s:%d", __FILE__, __LINE__);
            return false;
        }
    }
    // Sent again because a companion installed just now was not there to receive the first
    // broadcast.
    if (!BroadcastOnNewConnection(kStartSocketServerIntent)) {
        LOG_Error("[TSessionImpl] start vexa server failed. %s:%d", __FILE__, __LINE__);
        return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kCompanionStartPauseMs));
    if (!push_.Connect(PhoneChannel())) {
        LOG_Error("[TSessionImpl] connect 8961 failed. %s:%d", __FILE__, __LINE__);
        return false;
    }
    if (!OpenHandOffListener()) {
        BroadcastOnNewConnection(kStopSocketServerIntentAll);
        korSetLastError(err_socket_create_failed);
        LOG_Error("[TSessionImpl] socket() failed. %s:%d", __FILE__, __LINE__);
        return false;
    }
    DeviceInfo().RefreshServiceVersion(PhoneChannel());
    DeviceInfo().RefreshDeviceInfo(PhoneChannel());
    // Started last, so handed-over files are taken only once the phone's information has been
    // refreshed.
    handOff_.Start();
    return true;
}

bool TSessionImpl::OpenWifi() {
    Close();
    // A USB session has no address and is refused here, but only after Close has already ended its
    // connection.
    if (!phoneAddress_) {
        return false;
    }
    if (!push_.Connect(PhoneChannel())) {
        LOG_Error("[TSessionImpl] connect 8961 failed. %s:%d", __FILE__, __LINE__);
        return false;
    }
    // These refreshes follow the push connection, and their results do not affect the outcome: the
    // session is open once the phone has answered the ping.
    DeviceInfo().RefreshCompanionVersion(PhoneChannel());
    DeviceInfo().RefreshServiceVersion(PhoneChannel());
    DeviceInfo().RefreshDeviceInfo(PhoneChannel());
    return true;
}
