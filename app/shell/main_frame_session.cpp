// The main frame's side of the phone session: changes of the attached phones, automatic and
// requested connects behind a wait dialog, connect results, the connected state and the
// disconnect in its fixed order.
#include <chrono>
#include <thread>

#include "app/shell/incompatible_model_tip.h"
#include "app/shell/main_frame.h"
#include "app/shell/session_callbacks.h"
#include "app/shell/usage_host_info.h"
#include "app/shell/vexa_mobile_zunaria_app.h"
#include "app/ui/animate_dialog.h"
#include "app/ui/common_util.h"
#include "app/ui/device_busy_state.h"
#include "app/ui/message_box.h"
#include "app/ui/string_table.h"
#include "app/ui/usage_upload.h"
#include "app/ui/worker_task.h"
#include "common/device_info_system.h"
#include "common/file_system.h"
#include "common/korlib.h"
#include "common/session.h"
#include "outside/jotter/jotter.h"
#include "outside/tallyo/tallyo.h"
#include "platform/base/network_state.h"
#include "platform/ui/window_endpoint_adapter.h"
#include "settings/QLM.h"

using vexa::shell::Tab;

namespace {

constexpr UINT kConnectingTextId = 742;     // "正在连接您的设备"
constexpr UINT kDisconnectingTextId = 652;  // "正在断开设备连接"
constexpr UINT kNoStorageForCompanionId = 1171;
constexpr UINT kNoCompanionInstallPathId = 1174;
constexpr UINT kConnectFailedId = 566;
// Values of m_nConnectError that ShowConnectFailure answers with a text of their own.
constexpr int kCompanionNoStorage = 5;
constexpr int kCompanionNoInstallPath = 20;
// Lets the wait dialog paint before the worker starts on the phone.
constexpr auto kWaitDialogSettle = std::chrono::milliseconds(100);

// The pages in the order they hear of a session.
constexpr Tab kSessionOrder[] = {Tab::Home,     Tab::Apps,     Tab::Contacts,
                                 Tab::Messages, Tab::Pictures, Tab::Themes};

vexa::IConnectionManager* Bridge() {
    return korGetBridge();
}

vexa::TSession* CurrentSession() {
    vexa::IConnectionManager* bridge = Bridge();
    return bridge ? bridge->GetSession() : nullptr;
}

std::wstring WaitText(UINT id) {
    return LoadResString(id) + L"...";
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Attached phones

LRESULT CMainFrame::OnDeviceListChanged(WPARAM, LPARAM) {
    if (!m_pDeviceCheck) {
        return 0;
    }
    // Paused before the worker starts, so that the check reports no further change while this one
    // is handled; RunDeviceListWorker resumes it.
    m_pDeviceCheck->Pause();
    m_deviceListWorkers.Start([this] { RunDeviceListWorker(); });
    return 0;
}

void CMainFrame::RunDeviceListWorker() {
    const HWND self = m_hSelf;
    vexa::DeviceRecord records[vexa::kMaxDeviceRecords]{};
    int count = vexa::kMaxDeviceRecords;
    m_pDeviceCheck->GetRecords(records, &count);
    theApp.SetDeviceList(records, count);
    ::PostMessage(self, vexa::VM_REFRESH_DEVICE_LIST, 0, 0);

    // The new list is stored by now, which the lost-session test needs for its device count. The
    // disconnect waits without a limit and may run here because this is a worker thread.
    if (m_bConnected && IsConnectedSessionLost()) {
        LOG_Info("[CMainFrame] The phone session was lost.%s:%d", __FILE__, __LINE__);
        DisconnectDevice();
    }
    theApp.RefreshDeviceList();
    ::PostMessage(self, vexa::VM_REFRESH_DEVICE_LIST, 0, 0);
    m_pDeviceCheck->Resume();
    // This is a request: OnAutoConnect decides on the window's thread whether the attached phones
    // allow it.
    if (!m_bConnected) {
        ::PostMessage(self, vexa::VM_AUTO_CONNECT, 0, 0);
    }
}

bool CMainFrame::IsConnectedSessionLost() const {
    vexa::IConnectionManager* bridge = Bridge();
    if (!bridge || !bridge->GetSession()) {
        return false;
    }
    const vexa::TSession* session = bridge->GetSession();
    // A Wi-Fi session while the PC is on no network counts as lost, as the device check
    // reports it; otherwise the check would report it again every few seconds.
    return IsSessionLost(*bridge, vexa::platform::HasNetworkConnection()) ||
           (!session->IsWifi() && theApp.GetDeviceCount() == 0);
}

// ---------------------------------------------------------------------------------------
// Connecting

CDeviceConnector::Target CMainFrame::ConnectTarget() const {
    return {m_hConnectTarget, m_nConnectTargetMessage};
}

LRESULT CMainFrame::OnAutoConnect(WPARAM, LPARAM) {
    // Exactly one phone must be attached: with two there is no telling which is meant, so
    // connecting is left to a request through OnConnectDevice.
    if (!m_pConnector || theApp.GetDeviceCount() != 1 || !m_pConnector->CanAutoConnect()) {
        return 0;
    }
    RestoreAndRaise(*this);
    RunConnectWorker([this] {
        int error = 0;
        m_pConnector->AutoConnect(ConnectTarget(), &error);
        m_nConnectError = error;
    });
    return 0;
}

LRESULT CMainFrame::OnConnectDevice(WPARAM wParam, LPARAM lParam) {
    const auto* text = reinterpret_cast<const wchar_t*>(lParam);
    if (!m_pConnector || !text) {
        return 0;
    }
    // Any value other than WIFI is taken as USB.
    const int type =
        wParam == CDeviceConnector::WIFI ? CDeviceConnector::WIFI : CDeviceConnector::USB;
    // Copied, because the worker reads it on another thread while the wait dialog's loop handles
    // further messages.
    const std::wstring deviceText = text;
    if (m_pConnector->IsAlreadyConnected(type, deviceText)) {
        if (CTabPageWnd* home = Page(Tab::Home)) {
            home->OnConnected();
        }
        return 0;
    }
    RunConnectWorker([this, type, deviceText] {
        int error = 0;
        m_pConnector->Connect(type, deviceText, ConnectTarget(), &error);
        m_nConnectError = error;
    });
    return 0;
}

void CMainFrame::RunConnectWorker(const std::function<void()>& connect) {
    vexa::platform::NamedObject connecting;
    connecting.Create(vexa::platform::object_names::kConnecting);
    // Cleared so that a code left by an earlier connect cannot pick the text for a failure of this
    // one.
    m_nConnectError = 0;

    CAnimateDialogNoCaption dialog(this);
    dialog.SetTipText(WaitText(kConnectingTextId));
    // Declared after the dialog, so it is destroyed first and has ended before the dialog and
    // `connect`, both held by reference, go away.
    WorkerTask worker([this, &dialog, &connect] {
        // Not resumed in this worker: the check stays paused until OnConnectResult has handled the
        // outcome.
        m_pDeviceCheck->Pause();
        dialog.m_hShownEvent.Wait();
        std::this_thread::sleep_for(kWaitDialogSettle);
        connect();
        dialog.Close(1);
    });
    worker.Start();
    dialog.DoModal();
    // A dialog that could not open never signals: the worker must not wait for ever.
    dialog.m_hShownEvent.Set();
    connecting.Release();
}

LRESULT CMainFrame::OnConnectFinished(WPARAM wParam, LPARAM lParam) {
    // Posted on rather than handled here, so this call returns before OnConnectResult opens a
    // modal box.
    PostMessage(vexa::VM_CONNECT_RESULT, wParam, lParam);
    return 0;
}

LRESULT CMainFrame::OnConnectResult(WPARAM wParam, LPARAM) {
    switch (wParam) {
        case CDeviceConnector::kConnected:
            PostMessage(vexa::VM_DEVICE_CONNECTED, 0, 0);
            break;
        case CDeviceConnector::kFailed:
            ShowConnectFailure();
            break;
        case CDeviceConnector::kModelRefused:
            CTipOfIncompatiblePhoneModel(this).DoModal();
            break;
        default:
            break;
    }
    // Resumed after the switch, so the check stays quiet while a failure box or the model tip is
    // open. An unknown result resumes it too.
    if (m_pDeviceCheck) {
        m_pDeviceCheck->Resume();
    }
    return 0;
}

void CMainFrame::ShowConnectFailure() {
    LOG_Info("[CMainFrame] The connect failed (code %d).%s:%d", m_nConnectError.load(), __FILE__,
             __LINE__);
    // Code 5 gives text 1171 and code 20 text 1174; any other code, 0 included, falls back to the
    // general text 566.
    UINT textId = kConnectFailedId;
    if (m_nConnectError == kCompanionNoStorage) {
        textId = kNoStorageForCompanionId;
    } else if (m_nConnectError == kCompanionNoInstallPath) {
        textId = kNoCompanionInstallPathId;
    }
    ShowMessageBoxById(0, textId, MB_OK, this);
}

// ---------------------------------------------------------------------------------------
// Connected

LRESULT CMainFrame::OnDeviceConnected(WPARAM, LPARAM) {
    vexa::TSession* session = CurrentSession();
    if (!session) {
        return 0;
    }
    if (vexa::TFileSystem* files = session->GetFileSystem()) {
        // Done before the pages hear of the phone and before FitInstallPlaceToStorage asks for the
        // card.
        files->RefreshStorage();
    }
    LOG_Info("[CMainFrame] The phone is connected over %s.%s:%d",
             session->IsWifi() ? "Wi-Fi" : "USB", __FILE__, __LINE__);
    // Set before the pages are told, so a page that asks IsDeviceConnected in its OnConnected gets
    // true.
    m_bConnected = true;
    SetPhoneTabsEnabled(true);
    vexa::shell::RegisterSessionCallbacks(*session);
    SetDeviceBusyState(vexa::kDeviceIdle);
    ForEachPageInSessionOrder([](CTabPageWnd& page) { page.OnConnected(); });
    ReportHostToStatistics(vexa::shell::HostMoment::Connect);
    FitInstallPlaceToStorage();
    return 0;
}

void CMainFrame::ForEachPageInSessionOrder(const std::function<void(CTabPageWnd&)>& visit) {
    for (Tab tab : kSessionOrder) {
        // A page may make or drop others while it hears the notice: look each one up anew.
        if (CTabPageWnd* page = Page(tab)) {
            visit(*page);
        }
    }
}

void CMainFrame::ReportHostToStatistics(vexa::shell::HostMoment moment) {
    vexa::TSession* session = CurrentSession();
    vexa::TDeviceInfoSystem* info = session ? session->GetDeviceInfoSystem() : nullptr;
    vexa::shell::HostPhoneFacts phone;
    // Without a session the phone facts stay empty and the host is still reported, as can happen
    // at a login with no phone attached.
    if (info) {
        // A null from a getter becomes an empty text, because a std::wstring must not be built
        // from a null pointer.
        auto text = [](const wchar_t* value) { return std::wstring(value ? value : L""); };
        phone.model = text(info->GetDeviceType());
        phone.firmwareVersion = text(info->GetFirmwareVersion());
        phone.platformType = std::to_wstring(info->GetPlatformType());
        phone.deviceId = text(info->GetDeviceId());
    }
    const UsageHostInfo host = vexa::shell::MakeUsageHostInfo(
        moment, phone, CModulePath::GetFileVersion(),
        CCommonUtil::GetProxySettings().server);
    tlyo_hostinfo(&host);
    SignalUsageHostInfo();
}

void CMainFrame::FitInstallPlaceToStorage() {
    vexa::TSession* session = CurrentSession();
    vexa::TFileSystem* files = session ? session->GetFileSystem() : nullptr;
    int place = 0;
    // Place 1 needs a mounted card: without one the option is set back to 0. An option that cannot
    // be read, or holds another value, is left as it is.
    if (files && !files->IsSdCardMounted() && QLM_GetAppInstallPlaceOption(&place) && place == 1) {
        QLM_SetAppInstallPlaceOption(0);
    }
}

// ---------------------------------------------------------------------------------------
// Disconnecting

LRESULT CMainFrame::OnDisconnectDevice(WPARAM, LPARAM) {
    CAnimateDialogNoCaption dialog(this);
    dialog.SetTipText(WaitText(kDisconnectingTextId));
    // DisconnectDevice waits without a limit, so it runs in a worker while the dialog keeps the
    // window's messages flowing; the notices it posts can be handled in that loop.
    WorkerTask worker([this, &dialog] {
        if (m_pDeviceCheck) {
            m_pDeviceCheck->Pause();
        }
        dialog.m_hShownEvent.Wait();
        std::this_thread::sleep_for(kWaitDialogSettle);
        DisconnectDevice();
        if (m_pDeviceCheck) {
            m_pDeviceCheck->Resume();
        }
        dialog.Close(1);
    });
    worker.Start();
    dialog.DoModal();
    dialog.m_hShownEvent.Set();
    return 0;
}

// Supplies the steps that RunDeviceDisconnect carries out against the guard state. They capture
// the window handle and the bridge by value and look the session up when they run, so no session
// pointer is kept across the wait.
void CMainFrame::DisconnectDevice() {
    const HWND self = m_hSelf;
    vexa::IConnectionManager* bridge = Bridge();
    DeviceDisconnectSteps steps;
    steps.postDisconnectedNotice = [self] {
        ::PostMessage(self, vexa::VM_DEVICE_DISCONNECTED, 0, 0);
    };
    // Closes the session but keeps the object, so guarded operations that still use it can finish;
    // releaseSession comes after they have.
    steps.closeSession = [bridge] {
        if (vexa::TSession* session = bridge ? bridge->GetSession() : nullptr) {
            session->Close();
        }
    };
    steps.releaseSession = [bridge] {
        if (bridge) {
            bridge->CloseSession();
        }
    };
    steps.clearSerialNumber = [] {
        theApp.SetCurrentSerial(L"");
        theApp.m_bWifiConnected = false;
    };
    steps.postReleasedNotice = [self] { ::PostMessage(self, vexa::VM_DEVICE_RELEASED, 0, 0); };
    RunDeviceDisconnect(m_guardState, steps);
    // Set after the release, so the state does not change while the old session is still being
    // taken down.
    SetDeviceBusyState(vexa::kDeviceNotConnected);
}

LRESULT CMainFrame::OnDeviceDisconnected(WPARAM, LPARAM) {
    // The pages are not told here, since guarded operations may still be running; they hear of it
    // in OnDeviceReleased.
    m_bConnected = false;
    SetPhoneTabsEnabled(false);
    // IsWindow is false for null and for a handle already destroyed, so a file manager that has
    // ended is skipped.
    if (::IsWindow(m_hFileManager) && CWnd::FromHandle(m_hFileManager)->IsWindowVisible()) {
        ::SendMessage(m_hFileManager, WM_CLOSE, 0, 0);
    }
    return 0;
}

LRESULT CMainFrame::OnDeviceReleased(WPARAM, LPARAM) {
    const Tab current = static_cast<Tab>(m_nCurrentTab);
    // These two tabs are left for Home, both the button and the page; any other tab stays
    // selected.
    if (current == Tab::Messages || current == Tab::Contacts) {
        if (IPlugin* home = TabButton(Tab::Home)) {
            home->SetCheck(1);
        }
        SelectTab(Tab::Home);
    }
    ForEachPageInSessionOrder([](CTabPageWnd& page) { page.OnDisconnected(); });
    m_pushedMessages.clear();  // they went with the session
    // Comes last, so operations are let in again after the pages and the message copies have given
    // up the old session.
    m_guardState.AllowOperations();
    return 0;
}
