#include "korlib/connect/bridge_impl.h"

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "common/korlib.h"
#include "korlib/connect/bridge_socket.h"
#include "korlib/connect/session_impl.h"
#include "korlib/connect/wifi_discovery.h"
#include "outside/jotter/jotter.h"
#include "platform/base/text_convert.h"
#include "settings/QLM.h"

namespace {

// The manager's operations are called across the library boundary: nothing may escape.
template <typename Result, typename Operation>
Result Guarded(Result onFailure, Operation&& operation) noexcept {
    try {
        return operation();
    } catch (...) {
        LOG_Error("[TBridgeImpl] operation failed unexpectedly.%s:%d", __FILE__, __LINE__);
        return onFailure;
    }
}

// Copies text into a 64-character field, cut to 63 characters.
template <std::size_t N>
void CopyField(wchar_t (&field)[N], std::wstring_view text) {
    const std::size_t length = std::min(text.size(), N - 1);
    std::wmemcpy(field, text.data(), length);
    field[length] = L'\0';
}

bool ReadProperty(const std::wstring& serial, const wchar_t* name, std::wstring& value) {
    BridgeSocket bridge;
    return bridge.Connect() && bridge.GetProperty(serial, name, value);
}

bool IsRefusedWifiModel(const wchar_t* model) {
    return std::wcscmp(model, L"K512") == 0 || std::wcscmp(model, L"R286") == 0;
}

}  // namespace

TBridgeImpl::TBridgeImpl() {
    if (!server_.KeepOrRestart()) {
        korSetLastError(err_file_not_found);
    }
}

TBridgeImpl::~TBridgeImpl() {
    session_.reset();
    server_.StopIfStarted();
}

void TBridgeImpl::RestartServer() {
    LOG_Info("GetAllDeviceSerialNo:重启DAEMON_PROCESS_NAME");
    server_.Restart();
}

bool TBridgeImpl::GetAllDeviceSerialNo(wchar_t** serials, int* count) {
    return Guarded(false, [&] {
        if (!serials || !count) {
            return false;
        }
        std::vector<std::wstring> found;
        BridgeSocket bridge;
        if (!bridge.Connect() || !bridge.GetDevices(found)) {
            LOG_Error("[TBridgeImpl]GetAllDeviceSerialNo:GetDevices failed.%s:%d", __FILE__,
                      __LINE__);
            found.clear();
            RestartServer();
        } else if (found.empty() && !restartedForNoPhone_) {
            int everConnected = 0;
            QLM_IsEverConnectedToPhone(&everConnected);
            if (!everConnected) {
                // Once per run: the device check lists every few seconds, and each restart
                // ends the connections of every other adb user of the PC.
                restartedForNoPhone_ = true;
                RestartServer();
            }
        }
        std::size_t room = 1;
        for (const std::wstring& serial : found) {
            room += serial.size() + 1;
        }
        auto* list = new wchar_t[std::max<std::size_t>(room, kSerialListRoom)]();
        wchar_t* next = list;
        for (const std::wstring& serial : found) {
            std::wmemcpy(next, serial.data(), serial.size());
            next += serial.size() + 1;
        }
        *serials = list;
        *count = static_cast<int>(found.size());
        return true;
    });
}

bool TBridgeImpl::ReadDeviceBrandAndModel(vexa::DeviceRecord* record) {
    return Guarded(false, [&] {
        if (!record) {
            return false;
        }
        const std::wstring serial(record->serial,
                                  wcsnlen(record->serial, std::size(record->serial)));
        std::wstring brand;
        std::wstring model;
        if (!ReadProperty(serial, L"ro.product.brand", brand)) {
            return false;
        }
        CopyField(record->brand, brand);
        if (!ReadProperty(serial, L"ro.product.model", model)) {
            return false;
        }
        CopyField(record->model, model);
        return true;
    });
}

bool TBridgeImpl::GetDeviceList(vexa::DeviceRecord* records, int* count) {
    return Guarded(false, [&] {
        if (!records || !count) {
            return false;
        }
        wchar_t* list = nullptr;
        int found = 0;
        if (!GetAllDeviceSerialNo(&list, &found)) {
            LOG_Error("[TBridgeImpl] GetAllDeviceSerialNo failed.%s:%d", __FILE__, __LINE__);
            return false;
        }
        const std::unique_ptr<wchar_t[]> owned(list);
        int kept = 0;
        const wchar_t* serial = list;
        for (int i = 0; i < found && kept < vexa::kMaxDeviceRecords; ++i) {
            vexa::DeviceRecord& record = records[kept];
            record = {};
            CopyField(record.serial, serial);
            serial += std::wcslen(serial) + 1;
            if (!ReadDeviceBrandAndModel(&record)) {
                LOG_Error("[TBridgeImpl] ReadDeviceBrandAndModel failed.%s:%d", __FILE__, __LINE__);
                record = {};
                return false;
            }
            if (wcscasecmp(record.brand, vexa::kMakerBrand) == 0) {
                ++kept;
            } else {
                record = {};
            }
        }
        *count = kept;
        return true;
    });
}

vexa::TSession* TBridgeImpl::OpenSession(const wchar_t* serial, int* error) {
    return Guarded<vexa::TSession*>(nullptr, [&]() -> vexa::TSession* {
        CloseSession();
        if (!serial) {
            return nullptr;
        }
        // The install code is handed on only when an open sequence wrote one.
        int installCode = 0;
        const auto open = [&](TSessionImpl& session) {
            installCode = 0;
            const bool opened = session.OpenUsb(&installCode);
            if (installCode != 0 && error) {
                *error = installCode;
            }
            return opened;
        };
        std::unique_ptr<TSessionImpl> session = TSessionImpl::ForUsb(serial);
        bool opened = open(*session);
        if (!opened && installCode == 20) {
            // The companion APK could not be pushed or installed where it went first.
            session = TSessionImpl::ForUsb(serial);
            session->SetTempApkPath(TSessionImpl::kSdCardTempApkPath);
            opened = open(*session);
        }
        if (!opened) {
            return nullptr;
        }
        session_ = std::move(session);
        QLM_SetConnectedToPhone();
        return session_.get();
    });
}

void TBridgeImpl::CloseSession() {
    session_.reset();
}

vexa::TSession* TBridgeImpl::GetSession() {
    return session_.get();
}

vexa::TSession* TBridgeImpl::OpenWifiSession(const wchar_t* code, int* error) {
    return Guarded<vexa::TSession*>(nullptr, [&]() -> vexa::TSession* {
        CloseSession();
        WifiAnswer answer{};
        if (!code || !SendWifiBroadcast(&answer, code)) {
            LOG_Error("[TBridgeImpl] SendWifiBroadcast failed. %s:%d", __FILE__, __LINE__);
            return nullptr;
        }
        LOG_Info("SendWifiBroadcast success %s:%d", __FILE__, __LINE__);
        if (std::wcscmp(answer.code, code) != 0) {
            return nullptr;
        }
        if (IsRefusedWifiModel(answer.model)) {
            if (error) {
                *error = kWifiModelRefused;
            }
            return nullptr;
        }
        std::unique_ptr<TSessionImpl> session = TSessionImpl::ForWifi(answer.phoneAddress);
        if (!session->OpenWifi()) {
            LOG_Error("[TSession] open wifi failed. %s:%d", __FILE__, __LINE__);
            LOG_Error("[TBridgeImpl] open wifi session failed. %s:%d", __FILE__, __LINE__);
            return nullptr;
        }
        LOG_Info("OpenWifiSession success %s:%d", __FILE__, __LINE__);
        session_ = std::move(session);
        return session_.get();
    });
}
