// What the debug-bridge face of the simulator needs of the simulated phone. The face
// answers the bridge's services from this interface only; the phone behind it (its
// companion app, its data) is another part of the simulator.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace vexa::phonesim::adb {

class PhoneFiles;

// An intent sent with "am broadcast".
struct BroadcastIntent {
    std::string action;       // -a
    std::uint32_t flags = 0;  // -f
};

// "pm install" of a package file that lies on the phone.
struct InstallRequest {
    std::string phonePath;           // as the command named it
    std::filesystem::path hostPath;  // where the file lies on the host
    bool replace = false;            // -r
    bool onSdCard = false;           // -s (else phone memory)
};

// What the package manager answers. An empty failure means "Success"; otherwise the
// failure code that goes between the brackets of "Failure [...]".
struct InstallOutcome {
    std::string failure;
    std::string packageName;  // the package the file holds, when known
};

// A TCP endpoint on the host.
struct Endpoint {
    std::string address;
    std::uint16_t port = 0;
};

class AdbPhone {
  public:
    virtual ~AdbPhone() = default;

    // The system properties, name to value, as "getprop" lists them.
    virtual std::map<std::string, std::string> Properties() const = 0;

    // Delivers a broadcast intent; returns when the receivers are done with it.
    virtual void Broadcast(const BroadcastIntent& intent) = 0;

    virtual InstallOutcome InstallPackage(const InstallRequest& request) = 0;
    // True when the package was installed and is removed now.
    virtual bool UninstallPackage(const std::string& packageName) = 0;

    // The phone's file tree.
    virtual PhoneFiles& Files() = 0;

    // Where a connection to the phone's TCP port goes ("tcp:PORT" service); empty when
    // nothing listens on that port.
    virtual std::optional<Endpoint> TcpTarget(std::uint16_t phonePort) const = 0;
};

}  // namespace vexa::phonesim::adb
