// Where the device watch hears of USB devices coming and going: a libudev monitor of the
// "usb" subsystem, or in tests any descriptor that delivers "add" and "remove" lines.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace vexa::notice {

enum class UsbAction { Add, Remove, Other };

class UsbEventSource {
  public:
    virtual ~UsbEventSource() = default;
    // Readable when an event waits.
    virtual int Descriptor() const = 0;
    // The next waiting event; nothing when none waits.
    virtual std::optional<UsbAction> Read() = 0;
};

// The udev monitor; null (logged) when udev cannot be reached.
std::unique_ptr<UsbEventSource> OpenUdevEventSource();

// Events as text lines ("add", "remove") on a descriptor that the source owns.
std::unique_ptr<UsbEventSource> MakeLineEventSource(int descriptor);

UsbAction UsbActionFromText(const std::string& action);

}  // namespace vexa::notice
