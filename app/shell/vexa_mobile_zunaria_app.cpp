/*
 * Starts the program, keeps the list of attached phones and takes everything down again.
 * InitInstance claims the single-instance name, loads the skin, starts the libraries, lets the
 * update check run and then creates the main window; a failure or an accepted update ends it early
 * with its own StartResult. ExitInstance reads m_role and m_librariesStarted to see how far the
 * start came and releases accordingly. The device list and the current serial share m_deviceLock,
 * while the name and backup-time calls pass straight to m_deviceNames.
 */
#include "app/shell/vexa_mobile_zunaria_app.h"

#include <curl/curl.h>
#include <sys/stat.h>

#include <algorithm>

#include "app/apps/task/task_manager.h"
#include "app/pictures/picture_model.h"
#include "app/shell/login_manager.h"
#include "app/shell/main_frame.h"
#include "app/shell/phone_data_state.h"
#include "app/shell/startup_action_handlers.h"
#include "app/shell/task_phone_link.h"
#include "app/shell/usage_host_info.h"
#include "app/shell/zunaria_update.h"
#include "app/themes/theme_model.h"
#include "app/ui/action_manager.h"
#include "app/ui/message_box.h"
#include "app/ui/skin_objects.h"
#include "app/ui/string_table.h"
#include "app/ui/usage_upload.h"
#include "common/korlib.h"
#include "common/session.h"
#include "outside/jotter/jotter.h"
#include "outside/mirel/mirel.h"
#include "outside/tallyo/tallyo.h"
#include "pinyin/KW.h"
#include "platform/base/program_folder.h"
#include "platform/base/text_compare.h"
#include "platform/base/text_convert.h"
#include "platform/base/window_endpoint.h"
#include "platform/ui/window_class.h"

CVexaMobileZunariaApp theApp;

using vexa::shell::InstanceRole;
using vexa::shell::StartResult;

namespace {

constexpr std::uint32_t kActivateTimeoutMs = 2000;

bool FileExists(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

CVexaMobileZunariaApp::CVexaMobileZunariaApp() = default;

CVexaMobileZunariaApp::~CVexaMobileZunariaApp() = default;

StartResult CVexaMobileZunariaApp::InitInstance(const std::vector<std::wstring>& arguments) {
    // One copy per user: a second start brings the first one's window to the front.
    if (m_instance.Create(vexa::platform::object_names::kSingleInstance) ==
        vexa::platform::NamedObject::CreateResult::AlreadyExists) {
        m_role = InstanceRole::SecondCopy;
        ActivateFirstCopy();
        return StartResult::OtherCopyRuns;
    }
    m_role = InstanceRole::FirstCopy;

    const std::string skinPath = vexa::platform::ProgramFile("skin/config.xml");
    if (!FileExists(skinPath)) {
        LOG_Error("Skin file %s not found.", skinPath.c_str());
        return StartResult::SkinMissing;
    }
    if (!vexa::app::LoadAppSkin(vexa::text::Utf8ToWide(skinPath))) {
        return StartResult::SkinMissing;
    }
    // These pointers belong to the loaded skin; ExitInstance sets them to null right after
    // ReleaseAppSkin.
    m_pStyle = vexa::app::AppStyle();
    m_pResourceManager = vexa::app::AppResourceManager();

    // The update check downloads and logs, so the libraries it uses start before it.
    StartLibraries();
    // Non-zero means the user accepted an update and the updater is running. The start then stops
    // before the task list or a window exists.
    if (vexa::shell::ZunariaUpdate().CheckAtStartup(this) != 0) {
        return StartResult::UpdaterStarted;
    }

    RegisterStartupActionHandlers();
    vexa::pictures::PictureModel::UsePhotoListLock(&ThePhoneDataLocks().photos);
    vexa::themes::ThemeModel::UseThemeListLock(&ThePhoneDataLocks().appsAndThemes);
    InitActionManager(
        [](const std::wstring& text) { ShowMessageBox(L"", text.c_str(), MB_OK, nullptr, -1); });
    LoginManager::Create();
    vexa::task::TaskManager::Links taskLinks;
    taskLinks.phone = ProgramTaskPhone();
    vexa::task::TaskManager::Load(std::move(taskLinks));
    // The result is not needed: a failed query leaves an empty list and the start goes on without
    // a phone.
    RefreshDeviceList();
    m_deviceNames.Load();

    m_cmdInfo.ParseArguments(arguments);
    LOG_Info("我是命令行参数%s\n", vexa::text::WideToUtf8(m_cmdInfo.AppText()).c_str());

    if (!CreateMainWindow(vexa::shell::WantsHiddenWindow(arguments))) {
        ShowMessageBox(L"", LoadResString(129).c_str(), MB_OK, nullptr, -1);
        return StartResult::InitFailed;
    }
    return StartResult::Run;
}

// The class name alone could match a window of another program, so the property that
// CreateMainWindow sets on its endpoint must match too. If the first copy has no window yet,
// nothing is raised and the second copy still exits.
void CVexaMobileZunariaApp::ActivateFirstCopy() {
    const auto window =
        vexa::platform::RemoteWindow::FindByClass(vexa::shell::kMainWindowClassNarrow);
    if (!window) {
        return;
    }
    if (window->GetProperty(vexa::shell::kInstanceProperty) !=
        vexa::shell::kInstancePropertyValue) {
        return;
    }
    window->Activate(kActivateTimeoutMs);
}

// The log comes up first so that the later steps can write to it. curl's global set-up should
// precede any thread that uses curl, and the update check that may start a thread runs only after
// this method. The host record goes out once the statistics library is initialised. The flag is
// set last and tells ExitInstance to undo these calls.
void CVexaMobileZunariaApp::StartLibraries() {
    LOG_Init();
    LOG_Info("[APP] VexaMobileZunaria start%s", std::string(54, '*').c_str());
    LOG_Level(3);
    korInitialize();
    MMS_Init();
    LKW_Init();
    curl_global_init(CURL_GLOBAL_ALL);
    tlyo_initialize();
    const UsageHostInfo host = vexa::shell::MakeStartupHostInfo();
    tlyo_hostinfo(&host);
    StartUsageUpload();
    m_librariesStarted = true;
}

bool CVexaMobileZunariaApp::CreateMainWindow(bool hidden) {
    WNDCLASS windowClass;
    windowClass.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    windowClass.className = vexa::shell::kMainWindowClass;
    if (!AfxRegisterClass(windowClass)) {
        return false;
    }
    m_pMainFrame = std::make_unique<CMainFrame>();
    // Set before CreateEx so that code running during the window's creation already finds the main
    // window; the failure branch takes it back before the frame is freed.
    AfxSetMainWnd(m_pMainFrame.get());
    const std::wstring title = LoadResString(388);
    // The skin draws the caption, so the window has no frame of the desktop's.
    if (!m_pMainFrame->CreateEx(0, vexa::shell::kMainWindowClass, title.c_str(),
                                WS_POPUP | WS_SYSMENU, RECT{0, 0, 980, 703}, nullptr, 0)) {
        AfxSetMainWnd(nullptr);
        m_pMainFrame.reset();
        return false;
    }
    // Hidden means in the notification area: where there is none the window starts
    // minimised, so that it can be reached.
    if (!hidden) {
        m_pMainFrame->ShowWindow(SW_SHOW);
    } else if (m_pMainFrame->IsTrayIconShown()) {
        m_pMainFrame->ShowWindow(SW_HIDE);
    } else {
        m_pMainFrame->ShowWindow(SW_SHOWMINIMIZED);
    }
    m_pMainFrame->UpdateWindow();
    // Not fatal: the program runs on, but a second copy can then not bring this window to the
    // front.
    if (!m_endpoint.Open(m_pMainFrame->GetSafeHwnd(), vexa::shell::kMainWindowClassNarrow)) {
        LOG_Error("[CVexaMobileZunariaApp] Other programs cannot reach the main window.%s:%d",
                  __FILE__, __LINE__);
    }
    m_endpoint.SetProperty(vexa::shell::kInstanceProperty, vexa::shell::kInstancePropertyValue);
    // The background check may already be waiting for this handle; without it no caption message
    // is posted.
    vexa::shell::ZunariaUpdate::SetMainWindow(m_pMainFrame->GetSafeHwnd());
    return true;
}

int CVexaMobileZunariaApp::ExitInstance() {
    // The background update check ends before the window it would tell.
    vexa::shell::ZunariaUpdate::JoinBackgroundCheck();
    // The main window goes first: its destruction stops what it runs.
    m_endpoint.Close();
    if (m_pMainFrame) {
        // The frame can outlive its window, for instance when the window was already closed, so
        // the handle is tested before destroying it.
        if (m_pMainFrame->GetSafeHwnd()) {
            m_pMainFrame->DestroyWindow();
        }
        m_pMainFrame.reset();
    }
    AfxSetMainWnd(nullptr);
    // A second copy never got past the instance check, so it has no session, skin or library to
    // release.
    if (m_role == InstanceRole::FirstCopy) {
        // The session is closed while the connection library is still up; korCleanup follows
        // further down.
        if (vexa::IConnectionManager* bridge = korGetBridge()) {
            if (vexa::TSession* session = bridge->GetSession()) {
                session->Close();
                bridge->CloseSession();
            }
        }
        if (m_librariesStarted) {
            vexa::task::TaskManager::Shutdown();
            // Only the copy that read the names writes them back.
            m_deviceNames.Save();
        }
        vexa::app::ReleaseAppSkin();
        m_pStyle = nullptr;
        m_pResourceManager = nullptr;
        if (m_librariesStarted) {
            LOG_Free();
            korCleanup();
            MMS_DeInit();
            LKW_Deinit();
            StopUsageUpload();
            tlyo_uninitialize();
            curl_global_cleanup();
            m_librariesStarted = false;
        }
        // Released after the names are saved and the libraries are down: from here on a new start
        // can become the first copy, and it must not overlap with that work.
        m_instance.Release();
    }
    m_role = InstanceRole::None;
    g_pActionManager.Reset();
    LoginManager::Delete();
    return 0;
}

bool CVexaMobileZunariaApp::GetDeviceDisplayName(const std::wstring& key, const std::wstring& model,
                                                 std::wstring& name) const {
    const bool known = m_deviceNames.GetName(key, name);
    // The test is on the text and not on `known`, so an empty name gets the default whatever the
    // lookup returned. With the model "K5" the name becomes "我的 K5". The slot is replaced as plain
    // text, so a percent sign in the model has no special meaning.
    if (name.empty()) {
        name = LoadResString(171);  // "我的 %s"
        if (const std::size_t slot = name.find(L"%s"); slot != std::wstring::npos) {
            name.replace(slot, 2, model);
        }
    }
    return known;
}

bool CVexaMobileZunariaApp::GetLastBackupTime(const std::wstring& key, std::wstring& time) const {
    return m_deviceNames.GetBackupTime(key, time);
}

void CVexaMobileZunariaApp::SetDeviceDisplayName(const std::wstring& key,
                                                 const std::wstring& name) {
    m_deviceNames.SetName(key, name);
}

void CVexaMobileZunariaApp::SetLastBackupTime(const std::wstring& key, const std::wstring& time) {
    m_deviceNames.SetBackupTime(key, time);
}

// The bridge is asked before the lock is taken, so a slow query does not hold up readers on other
// threads. A failed query empties the list rather than keeping old phones.
bool CVexaMobileZunariaApp::RefreshDeviceList() {
    vexa::DeviceRecord records[vexa::kMaxDeviceRecords]{};
    int count = 0;
    vexa::IConnectionManager* bridge = korGetBridge();
    const bool listed = bridge && bridge->GetDeviceList(records, &count);
    std::lock_guard lock(m_deviceLock);
    m_devices.clear();
    if (!listed) {
        return false;
    }
    // Keeps the copy within the local array: a count of -1 becomes 0, and one above the maximum
    // becomes the maximum.
    count = std::clamp(count, 0, vexa::kMaxDeviceRecords);
    m_devices.assign(records, records + count);
    return true;
}

// Null records or a count of zero or less empty the list. Otherwise the caller must supply at
// least `count` records, since the number is not limited here.
void CVexaMobileZunariaApp::SetDeviceList(const vexa::DeviceRecord* records, int count) {
    std::lock_guard lock(m_deviceLock);
    m_devices.clear();
    if (records && count > 0) {
        m_devices.assign(records, records + count);
    }
}

int CVexaMobileZunariaApp::GetDeviceCount() const {
    std::lock_guard lock(m_deviceLock);
    return static_cast<int>(m_devices.size());
}

// The list can change between GetDeviceCount and this call, so the index is checked again under
// the lock. The record is copied out, which leaves the caller with no reference into the vector.
bool CVexaMobileZunariaApp::GetDeviceAt(int index, vexa::DeviceRecord& record) const {
    std::lock_guard lock(m_deviceLock);
    if (index < 0 || index >= static_cast<int>(m_devices.size())) {
        return false;
    }
    record = m_devices[static_cast<std::size_t>(index)];
    return true;
}

// Searches the stored list and does not ask the bridge. Clearing the serial on a miss has a
// lasting effect: a phone that drops out of the list and comes back is not current again until
// SetCurrentSerial names it.
bool CVexaMobileZunariaApp::GetCurrentDevice(vexa::DeviceRecord& record) {
    std::lock_guard lock(m_deviceLock);
    if (!m_currentSerial.empty()) {
        for (const vexa::DeviceRecord& device : m_devices) {
            if (m_currentSerial == device.serial) {
                record = device;
                return true;
            }
        }
    }
    m_currentSerial.clear();
    return false;
}

void CVexaMobileZunariaApp::SetCurrentSerial(const std::wstring& serial) {
    std::lock_guard lock(m_deviceLock);
    m_currentSerial = serial;
}

// Asks the bridge afresh instead of using m_devices, so it needs no lock and can differ from the
// stored list.
bool CVexaMobileZunariaApp::IsSerialAttached(const std::wstring& serial) const {
    vexa::IConnectionManager* bridge = korGetBridge();
    wchar_t* serials = nullptr;
    int count = 0;
    if (!bridge || !bridge->GetAllDeviceSerialNo(&serials, &count)) {
        LOG_Error("[CVexaMobileZunariaApp] GetAllDeviceSerialNo failed. %s:%d", __FILE__, __LINE__);
        return false;
    }
    // Takes over the array the bridge allocated, so every return below frees it.
    std::unique_ptr<wchar_t[]> list(serials);
    const wchar_t* at = list.get();
    for (int i = 0; at && i < count; ++i) {
        const std::wstring_view one(at);
        if (vexa::text::EqualsIgnoringCase(one, serial)) {
            return true;
        }
        // The serials lie back to back, each with its own terminator: in "AB\0CDE\0" the step
        // after "AB" is 3, which lands on "C".
        at += one.size() + 1;
    }
    return false;
}
