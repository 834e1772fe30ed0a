// TBridgeImpl: the one implementation of vexa::IConnectionManager, created by
// korInitialize and destroyed by korCleanup. When it is made it keeps a debug-bridge server
// that answers and restarts one that does not; a listing restarts the server when it finds
// it gone, and once per run when it finds no phone on a PC that never saw one. It lists the
// attached phones of the maker's brand, and owns the one current session.
// Not locked: the main program lists and opens on one thread; any thread may ask for the
// current session, which must not be closed while another thread uses it.
#pragma once

#include <memory>

#include "common/connection_manager.h"
#include "korlib/connect/bridge_server.h"

class TSessionImpl;

// Room of the serial list that GetAllDeviceSerialNo hands out, in characters; a longer
// list gets the room it needs.
inline constexpr int kSerialListRoom = 640;
// Models that are not served over Wi-Fi; OpenWifiSession gives them error 2.
inline constexpr int kWifiModelRefused = 2;

class TBridgeImpl final : public vexa::IConnectionManager {
  public:
    TBridgeImpl();
    // Destroys the current session, then stops the bridge server if this manager started it.
    ~TBridgeImpl();
    TBridgeImpl(const TBridgeImpl&) = delete;
    TBridgeImpl& operator=(const TBridgeImpl&) = delete;

    bool GetDeviceList(vexa::DeviceRecord* records, int* count) override;
    bool GetAllDeviceSerialNo(wchar_t** serials, int* count) override;
    bool ReadDeviceBrandAndModel(vexa::DeviceRecord* record) override;
    vexa::TSession* OpenSession(const wchar_t* serial, int* error) override;
    void CloseSession() override;
    vexa::TSession* GetSession() override;
    vexa::TSession* OpenWifiSession(const wchar_t* code, int* error) override;

    // The current session as korlib's own code uses it; null when there is none.
    TSessionImpl* CurrentSession() const { return session_.get(); }

  private:
    void RestartServer();

    BridgeServerControl server_;
    bool restartedForNoPhone_ = false;
    std::unique_ptr<TSessionImpl> session_;
};
