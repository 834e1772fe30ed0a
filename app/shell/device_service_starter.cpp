/*
 * Launches a helper program from a short-lived thread, so that the file check and the process
 * start do not hold up the caller of Start. One thread handle is shared by Start, Wait and the
 * destructor, and each of them joins the previous run first.
 */
#include "app/shell/device_service_starter.h"

#include <sys/stat.h>

#include <system_error>

#include "outside/jotter/jotter.h"
#include "platform/base/process.h"
#include "platform/base/program_folder.h"

namespace vexa::shell {

DeviceServiceStarter::~DeviceServiceStarter() {
    Wait();
}

bool DeviceServiceStarter::Start() {
    Wait();
    try {
        // The earlier Wait matters here, since assigning to a std::thread that is still joinable
        // terminates the program. The folder is looked up on the calling thread and moved into the
        // lambda, which does not use this object.
        thread_ = std::thread([folder = platform::ProgramFolder()] { StartService(folder); });
    } catch (const std::system_error&) {
        LOG_Error("[mobivane] Create Thread failed. %s:%d", __FILE__, __LINE__);
        return false;
    }
    return true;
}

void DeviceServiceStarter::Wait() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

bool DeviceServiceStarter::StartService(const std::string& programFolder) {
    const std::string path = programFolder + "/" + kDeviceServiceProgram;
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        LOG_Error("[CMainFrame] %s服务程序不存在.%s:%d", kDeviceServiceProgram, __FILE__, __LINE__);
    }
    platform::ProcessOptions options;
    options.output = platform::ProcessOptions::Output::Discard;
    platform::Process service;  // left running when this object ends
    if (!service.Start({path, "-o"}, options)) {
        LOG_Error("[CMainFrame] Cannot start %s: %s.%s:%d", kDeviceServiceProgram,
                  service.StartError().c_str(), __FILE__, __LINE__);
        return false;
    }
    return true;
}

}  // namespace vexa::shell
