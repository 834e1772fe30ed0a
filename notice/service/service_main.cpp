// VexaDeviceService: the per-user device watch. With a flag it manages its autostart entry
// (and "-o" starts it); without one it runs as the service until SIGTERM or SIGINT.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>

#include "notice/common/detached_start.h"
#include "notice/service/autostart_entry.h"
#include "notice/service/device_watch.h"
#include "notice/service/notavo_launcher.h"
#include "notice/service/service_flags.h"
#include "outside/jotter/jotter.h"
#include "platform/base/named_object.h"
#include "platform/base/program_folder.h"

namespace {

using namespace vexa::notice;

// A signal handler is given no context of its own, so the pipe's write end reaches it through this
// global.
int g_stopWriter = -1;

// Does no more than one write, which is async-signal-safe; the byte makes the read end readable
// and so ends DeviceWatch::Run.
void OnStopSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_stopWriter, &byte, 1);
}

// This program's own file, wherever the program folder points.
std::string OwnPath() {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof(path));
    // readlink adds no terminator and cuts a long path silently, so a result that fills all 4096
    // bytes is taken as cut and the fallback is used.
    if (n > 0 && static_cast<std::size_t>(n) < sizeof(path)) {
        return std::string(path, static_cast<std::size_t>(n));
    }
    return vexa::platform::ProgramFolder() + "/" + kServiceName;
}

bool IsServiceRunning() {
    return vexa::platform::NamedObject::IsHeld(kServiceName);
}

void InstallAndStart() {
    if (!HasAutostartEntry()) {
        WriteAutostartEntry(OwnPath());
    }
    // This only spares a needless start; two services that start together are told apart by Create
    // in RunService.
    if (IsServiceRunning()) {
        return;
    }
    std::string error;
    if (!StartDetached({OwnPath()}, &error)) {
        LOG_Error("[Service] Couldn't start service: %s", error.c_str());
    }
}

int RunService() {
    vexa::platform::NamedObject instance;
    // The object lives until RunService returns, so the name that IsServiceRunning looks for lasts
    // as long as the watch.
    if (instance.Create(kServiceName) != vexa::platform::NamedObject::CreateResult::Created) {
        LOG_Info("[Service] Another instance runs.");
        return 0;
    }
    int stopPipe[2];
    if (::pipe2(stopPipe, O_CLOEXEC) != 0) {
        LOG_Error("[Service] Cannot make the stop pipe.");
        return 1;
    }
    // Set before the handlers are installed; a signal that came first would write to -1 and be
    // lost.
    g_stopWriter = stopPipe[1];
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    LOG_Info("[Service] %s running.", kServiceName);
    // Declared before the watch, whose callback keeps a reference to it, and so destroyed after
    // it.
    NotavoLauncher launcher(vexa::platform::ProgramFolder());
    DeviceWatch watch(ReadBridgeEndpoint(), OpenUdevEventSource(),
                      [&launcher] { launcher.Launch(); });
    watch.Run(stopPipe[0]);
    LOG_Info("[Service] %s stopped.", kServiceName);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    LOG_Init();
    int result = 0;
    switch (ParseServiceFlag(argc, argv)) {
        case ServiceFlag::Install:
            WriteAutostartEntry(OwnPath());
            break;
        case ServiceFlag::Uninstall:
            RemoveAutostartEntry();
            break;
        case ServiceFlag::InstallAndStart:
            InstallAndStart();
            break;
        case ServiceFlag::Unknown:
            LOG_Error("Don't recognise the args");
            result = RunService();
            break;
        case ServiceFlag::None:
            result = RunService();
            break;
    }
    LOG_Free();
    return result;
}
