// Starts the device watch service beside the program ("VexaDeviceService -o": install when
// missing, then start) on a thread of its own, without waiting for it.
#pragma once

#include <string>
#include <thread>

namespace vexa::shell {

inline constexpr char kDeviceServiceProgram[] = "VexaDeviceService";

class DeviceServiceStarter {
  public:
    DeviceServiceStarter() = default;
    ~DeviceServiceStarter();  // waits for the thread
    DeviceServiceStarter(const DeviceServiceStarter&) = delete;
    DeviceServiceStarter& operator=(const DeviceServiceStarter&) = delete;

    // Starts the thread; false (logged) when it cannot be made.
    bool Start();
    void Wait();

    // What the thread does: a missing program is logged and its start still attempted.
    // True when the program was started.
    static bool StartService(const std::string& programFolder);

  private:
    std::thread thread_;
};

}  // namespace vexa::shell
