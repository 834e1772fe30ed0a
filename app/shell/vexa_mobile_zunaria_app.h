// The application object of the main program: one copy per user session, the libraries
// started in a fixed order, the skin, the command line, the list of attached phones and the
// main window; everything released again at exit.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/shell/device_name_adapter.h"
#include "app/shell/parse_cmd_line.h"
#include "common/connection_manager.h"
#include "outside/qorvel/qorvel.h"
#include "platform/base/named_object.h"
#include "platform/ui/window_endpoint_adapter.h"

class CMainFrame;

namespace vexa::shell {

// What a start ended with, when it did not run the message loop.
enum class StartResult {
    Run,             // the main window is up
    OtherCopyRuns,   // a first copy was asked to come to the front
    SkinMissing,     // no usable skin description
    UpdaterStarted,  // the program makes way for the updater
    InitFailed,      // the main window could not be made (the user was told)
};

// Which copy of the program this is.
enum class InstanceRole { None = 0, SecondCopy = 1, FirstCopy = 2 };

}  // namespace vexa::shell

class CVexaMobileZunariaApp {
  public:
    CVexaMobileZunariaApp();
    ~CVexaMobileZunariaApp();
    CVexaMobileZunariaApp(const CVexaMobileZunariaApp&) = delete;
    CVexaMobileZunariaApp& operator=(const CVexaMobileZunariaApp&) = delete;

    // Start-up; the arguments are the whole command line, the program first. Needs the application
    // object of the window layer. Run means: enter the message loop.
    vexa::shell::StartResult InitInstance(const std::vector<std::wstring>& arguments);
    // Shutdown, after the message loop (the main window is destroyed first); the exit code.
    int ExitInstance();

    // Skin objects.
    IStyle* m_pStyle = nullptr;
    IResourceManager* m_pResourceManager = nullptr;
    vexa::shell::CParseCmdLine m_cmdInfo;
    // Set while the current session was opened over Wi-Fi; written by the connect workers.
    std::atomic<bool> m_bWifiConnected{false};

    // Attached phones; callable from any thread.
    bool RefreshDeviceList();
    void SetDeviceList(const vexa::DeviceRecord* records, int count);
    int GetDeviceCount() const;
    bool GetDeviceAt(int index, vexa::DeviceRecord& record) const;
    // The record of the current serial; clears the serial when none matches.
    bool GetCurrentDevice(vexa::DeviceRecord& record);
    void SetCurrentSerial(const std::wstring& serial);
    bool IsSerialAttached(const std::wstring& serial) const;

    // The name the user knows a phone by (key: serial over USB, device id over Wi-Fi); a phone
    // without one gets "我的 " and its model. True when the phone is known.
    bool GetDeviceDisplayName(const std::wstring& key, const std::wstring& model,
                              std::wstring& name) const;
    bool GetLastBackupTime(const std::wstring& key, std::wstring& time) const;
    void SetDeviceDisplayName(const std::wstring& key, const std::wstring& name);
    void SetLastBackupTime(const std::wstring& key, const std::wstring& time);

    CMainFrame* MainFrame() const { return m_pMainFrame.get(); }
    vexa::shell::InstanceRole Role() const { return m_role; }

  private:
    // Finds the first copy's window and asks it to come to the front.
    static void ActivateFirstCopy();
    void StartLibraries();
    bool CreateMainWindow(bool hidden);

    std::vector<vexa::DeviceRecord> m_devices;
    std::wstring m_currentSerial;
    mutable std::mutex m_deviceLock;
    vexa::platform::NamedObject m_instance;
    vexa::shell::InstanceRole m_role = vexa::shell::InstanceRole::None;
    bool m_librariesStarted = false;
    std::unique_ptr<CMainFrame> m_pMainFrame;
    DeviceNameAdapter m_deviceNames;
    vexa::ui::WindowEndpointAdapter m_endpoint;
};

extern CVexaMobileZunariaApp theApp;
