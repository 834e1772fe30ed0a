/*
 * Waits in one poll loop for a stop request, USB events and lists from the adb server, and turns
 * arrivals into starts of the notice program. Both kinds of event end in ScanAndLaunch, which asks
 * the server afresh for the maker's ready phones and calls the launch callback when an arrival
 * leaves exactly one. A USB arrival may first start a server if none answers, and a closed list
 * connection is tried again on each pass. All of this runs on the thread that calls Run.
 */
#include "notice/service/device_watch.h"

#include <poll.h>

#include <cerrno>
#include <cwctype>
#include <filesystem>
#include <vector>

#include "common/connection_manager.h"
#include "outside/jotter/jotter.h"
#include "platform/base/process.h"
#include "platform/base/runtime_folder.h"
#include "platform/base/text_compare.h"
#include "platform/base/text_convert.h"

namespace vexa::notice {

namespace {

constexpr int kTickMs = 1000;
constexpr int kServerStartWaitMs = 15000;
constexpr int kServerStartSliceMs = 200;

// Shell output ends in a line break that would spoil the comparison: "VEXA\r\n" becomes "VEXA".
// Text without a break is returned whole.
std::string FirstLine(const std::string& text) {
    const std::size_t end = text.find_first_of("\r\n");
    return end == std::string::npos ? text : text.substr(0, end);
}

// Runs one shell command on the phone. If that fails, the phone counts as not the maker's.
bool IsMakerPhone(const platform::SocketEndpoint& server, const std::string& serial) {
    const auto brand = BridgeShell(server, serial, "getprop ro.product.brand");
    if (!brand) {
        LOG_Error("[Service] Cannot read the brand of %s.", serial.c_str());
        return false;
    }
    return text::EqualsIgnoringCase(text::Utf8ToWide(FirstLine(*brand)), kMakerBrand);
}

}  // namespace

int CountMakerPhones(const platform::SocketEndpoint& server) {
    const auto payload = BridgeQuery(server, "host:devices");
    if (!payload) {
        LOG_Error("[Service] The adb server at %s does not list its devices.",
                  server.Describe().c_str());
        // To ScanAndLaunch this zero is the same as no phone, so a server that does not answer
        // leads to no launch.
        return 0;
    }
    int count = 0;
    for (const auto& [serial, state] : ParseDeviceList(*payload)) {
        // The state is tested first, so no shell command is sent to an offline or unauthorized
        // device.
        if (state == "device" && IsMakerPhone(server, serial)) {
            ++count;
        }
    }
    return count;
}

DeviceWatch::DeviceWatch(BridgeEndpoint bridge, std::unique_ptr<UsbEventSource> usb,
                         std::function<void()> launch)
    : bridge_(std::move(bridge)), usb_(std::move(usb)), launch_(std::move(launch)) {}

void DeviceWatch::Run(int stopDescriptor) {
    stopDescriptor_ = stopDescriptor;
    if (!bridge_.server) {
        LOG_Error("[Service] The adb server's socket file has no place: no phone is watched.");
    }
    for (;;) {
        // Tried on every pass, so a server that appears later is found; with no event the next
        // pass comes after kTickMs.
        if (!tracker_.IsOpen() && bridge_.server) {
            ReopenTracker();
        }
        std::vector<pollfd> watched{{stopDescriptor, POLLIN, 0}};
        // The stop descriptor has slot 0 and the others shift: the tracker takes slot 2, or slot 1
        // when there is no USB source. -1 marks a source that is not polled.
        const int usbSlot = usb_ ? static_cast<int>(watched.size()) : -1;
        if (usb_) {
            watched.push_back({usb_->Descriptor(), POLLIN, 0});
        }
        const int trackerSlot = tracker_.IsOpen() ? static_cast<int>(watched.size()) : -1;
        if (tracker_.IsOpen()) {
            watched.push_back({tracker_.Descriptor(), POLLIN, 0});
        }
        const int ready = ::poll(watched.data(), watched.size(), kTickMs);
        if (ready < 0 && errno != EINTR) {
            LOG_Error("[Service] poll failed (%d).", errno);
            return;
        }
        if (ready <= 0) {
            continue;
        }
        // Checked before the events, so a stop wins over a USB event that came in the same poll.
        if (watched[0].revents) {
            return;
        }
        if (usbSlot >= 0 && watched[usbSlot].revents) {
            if (const auto action = usb_->Read()) {
                OnUsbEvent(*action);
            } else if (watched[usbSlot].revents & (POLLHUP | POLLERR)) {
                // A descriptor that has hung up would make every later poll return at once;
                // without it the adb list still brings arrivals.
                usb_.reset();
            }
        }
        if (trackerSlot >= 0 && watched[trackerSlot].revents) {
            std::vector<DeviceList> lists;
            if (!tracker_.ReadLists(lists)) {
                LOG_Info("[Service] The adb server's device list ended.");
            }
            // Handled even when the connection ended, since complete lists may have come before
            // its end.
            for (const auto& list : lists) {
                OnDeviceList(list);
            }
        }
    }
}

void DeviceWatch::OnUsbEvent(UsbAction action) {
    if (action == UsbAction::Other) {
        return;
    }
    if (action == UsbAction::Add) {
        StartServerWhenSilent();
    }
    // A removal is counted and logged too, but with arrival false it launches nothing.
    ScanAndLaunch(action == UsbAction::Add);
}

void DeviceWatch::OnDeviceList(const DeviceList& devices) {
    std::set<std::string> ready;
    for (const auto& [serial, state] : devices) {
        if (state == "device") {
            ready.insert(serial);
        }
    }
    bool arrival = false;
    for (const auto& serial : ready) {
        arrival = arrival || !readySerials_.contains(serial);
    }
    // The first list tells what was attached before the watch began, not an arrival.
    arrival = arrival && !firstList_;
    firstList_ = false;
    // With A known and B offline, B turning ready gives {A, B} against {A}, an arrival. Replacing
    // the set forgets phones that left, so they arrive anew when they return.
    readySerials_ = std::move(ready);
    ScanAndLaunch(arrival);
}

void DeviceWatch::ScanAndLaunch(bool arrival) {
    if (!bridge_.server) {
        return;
    }
    const int count = CountMakerPhones(*bridge_.server);
    LOG_Info("[Service] %d phone(s) of the maker attached.", count);
    if (arrival && count == 1 && launch_) {
        launch_();
    }
}

void DeviceWatch::StartServerWhenSilent() {
    // An open tracker is taken as a running server, which spares the extra request.
    if (!bridge_.server || tracker_.IsOpen() || BridgeAnswers(*bridge_.server)) {
        return;
    }
    const platform::SocketEndpoint& where = *bridge_.server;
    if (where.IsUnixFile() &&
        !platform::EnsurePrivateFolder(std::filesystem::path(where.path).parent_path())) {
        LOG_Error("[Service] %s is open to other users: no adb server is started there.",
                  where.path.c_str());
        return;
    }
    platform::ProcessOptions options;
    options.output = platform::ProcessOptions::Output::Discard;
    std::vector<std::string> command{bridge_.program};
    if (where.IsUnixFile()) {
        command.insert(command.end(), {"-L", where.Spec()});
    } else {
        options.environment = {{"ANDROID_ADB_SERVER_PORT", std::to_string(where.port)}};
        command.insert(command.end(), {"-P", std::to_string(where.port)});
    }
    command.push_back("start-server");
    platform::Process server;
    if (!server.Start(command, options)) {
        LOG_Error("[Service] Cannot start the adb server: %s.", server.StartError().c_str());
        return;
    }
    // Waited for in slices, so that a stop is not held up by a slow start.
    bool ended = false;
    // At most 75 slices of 200 ms. The command is expected to end by itself, as the server goes on
    // in a process of its own.
    for (int waited = 0; !ended && waited < kServerStartWaitMs; waited += kServerStartSliceMs) {
        ended = server.Wait(kServerStartSliceMs);
        if (!ended && StopRequested()) {
            server.Kill();
            server.Wait();
            return;
        }
    }
    if (!ended) {
        LOG_Error("[Service] \"adb start-server\" did not end within %d ms: process %d ended.",
                  kServerStartWaitMs, static_cast<int>(server.Pid()));
        server.Kill();
        server.Wait();
        return;
    }
    if (server.ExitCode() != 0) {
        LOG_Error("[Service] \"adb start-server\" failed.");
        return;
    }
    // The new server's first list follows a USB arrival: phones in it have just arrived.
    firstList_ = false;
    ReopenTracker();
}

bool DeviceWatch::StopRequested() const {
    // The zero timeout makes this a mere look: the byte stays unread, so Run's own poll sees the
    // stop as well.
    pollfd stop{stopDescriptor_, POLLIN, 0};
    return stopDescriptor_ >= 0 && ::poll(&stop, 1, 0) > 0;
}

void DeviceWatch::ReopenTracker() {
    if (bridge_.server && tracker_.Open(*bridge_.server)) {
        LOG_Info("[Service] Watching the device list of the adb server at %s.",
                 bridge_.server->Describe().c_str());
    }
}

}  // namespace vexa::notice
