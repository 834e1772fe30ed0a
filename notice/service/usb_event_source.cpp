/*
 * Supplies USB events from either udev or lines of text behind one interface: the caller polls
 * Descriptor and calls Read when it is readable. Both sources put their text through
 * UsbActionFromText, so they share one mapping. Each source owns what it reads from and releases
 * it when destroyed.
 */
#include "notice/service/usb_event_source.h"

#include <libudev.h>
#include <unistd.h>

#include <cerrno>

#include "outside/jotter/jotter.h"
#include "platform/base/unique_fd.h"

namespace vexa::notice {

namespace {

// Takes over the caller's references to both objects, so the caller must not release them after
// handing them in.
class UdevEventSource : public UsbEventSource {
  public:
    UdevEventSource(udev* context, udev_monitor* monitor) : udev_(context), monitor_(monitor) {}
    ~UdevEventSource() override {
        udev_monitor_unref(monitor_);
        udev_unref(udev_);
    }
    int Descriptor() const override { return udev_monitor_get_fd(monitor_); }
    std::optional<UsbAction> Read() override {
        udev_device* device = udev_monitor_receive_device(monitor_);
        if (!device) {
            return std::nullopt;
        }
        const char* action = udev_device_get_action(device);
        // A null action is passed on as empty text and becomes Other. The string belongs to the
        // device, so it is used before the unref.
        const UsbAction result = UsbActionFromText(action ? action : "");
        udev_device_unref(device);
        return result;
    }

  private:
    udev* udev_;
    udev_monitor* monitor_;
};

class LineEventSource : public UsbEventSource {
  public:
    explicit LineEventSource(int descriptor) : fd_(descriptor) {}
    int Descriptor() const override { return fd_.get(); }
    std::optional<UsbAction> Read() override {
        // Reads until a whole line is there: "ad" waits for "d\n". From "add\nremove\n" the first
        // call returns Add, and the next takes "remove" from pending_ without reading.
        while (pending_.find('\n') == std::string::npos) {
            char buffer[256];
            const ssize_t n = ::read(fd_.get(), buffer, sizeof(buffer));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return std::nullopt;
            }
            pending_.append(buffer, static_cast<std::size_t>(n));
        }
        const std::size_t end = pending_.find('\n');
        const std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        return UsbActionFromText(line);
    }

  private:
    platform::UniqueFd fd_;
    std::string pending_;
};

}  // namespace

UsbAction UsbActionFromText(const std::string& action) {
    if (action == "add") {
        return UsbAction::Add;
    }
    if (action == "remove") {
        return UsbAction::Remove;
    }
    return UsbAction::Other;
}

std::unique_ptr<UsbEventSource> OpenUdevEventSource() {
    udev* context = udev_new();
    udev_monitor* monitor = context ? udev_monitor_new_from_netlink(context, "udev") : nullptr;
    // The filter is set before receiving is enabled, so events of other subsystems do not slip in
    // first; the null devtype accepts every type within "usb".
    if (!monitor || udev_monitor_filter_add_match_subsystem_devtype(monitor, "usb", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor) < 0) {
        LOG_Error("[Service] Cannot watch USB devices through udev.");
        if (monitor) {
            udev_monitor_unref(monitor);
        }
        if (context) {
            udev_unref(context);
        }
        return nullptr;
    }
    return std::make_unique<UdevEventSource>(context, monitor);
}

std::unique_ptr<UsbEventSource> MakeLineEventSource(int descriptor) {
    return std::make_unique<LineEventSource>(descriptor);
}

}  // namespace vexa::notice
