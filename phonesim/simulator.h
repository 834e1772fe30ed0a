// PhoneSimulator: the stand-in for the phone and its companion app. It owns the phone's
// data store, the operations its modules offer, the record of what it received, the fault
// switches, and its faces: the phone channel, opened by Start, and the Wi-Fi discovery,
// which a test or the program opens on its own when it needs it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "common/package_header.h"
#include "phonesim/discovery_face.h"
#include "phonesim/fault_switches.h"
#include "phonesim/handler_registry.h"
#include "phonesim/modules/file_tree.h"
#include "phonesim/phone_store.h"
#include "phonesim/protocol_face.h"
#include "phonesim/push_packages.h"
#include "phonesim/request_log.h"

namespace vexa::phonesim {

struct SimulatorOptions {
    std::string address = "127.0.0.1";
    std::uint16_t protocolPort = kPhoneChannelPort;  // 0: any free port
    // An existing folder that stands for the phone's "/"; empty: a new temporary folder
    // of the simulator's own, removed with it.
    std::filesystem::path fileRoot{};
};

class PhoneSimulator {
  public:
    explicit PhoneSimulator(SimulatorOptions options = {});
    ~PhoneSimulator();
    PhoneSimulator(const PhoneSimulator&) = delete;
    PhoneSimulator& operator=(const PhoneSimulator&) = delete;

    // Opens the faces; false when a listener cannot be opened. A sample phone (see
    // PhoneStore::UseSamplePhone) first gets the sample files that its tree lacks.
    bool Start();
    void Stop();

    const std::string& Address() const { return options_.address; }
    // The phone channel's port once started (the one chosen when 0 was asked for).
    std::uint16_t ProtocolPort() const { return protocol_.Port(); }
    std::size_t OpenProtocolConnections() const { return protocol_.OpenConnections(); }

    // Pushes on the PC's push connection (the one it pinged on last); false when there is
    // none. PushBytes sends any bytes, whole packages or not, in one write.
    bool PushBytes(std::string_view bytes) { return protocol_.Push(bytes); }
    bool PushCallEvent(bool begins) { return PushBytes(EncodeCallEventPush(begins)); }
    bool PushShortMessage(const ShortMessagePush& message) {
        return PushBytes(EncodeShortMessagePush(message));
    }
    bool PushOrientation(char orientation) {
        return PushBytes(EncodeTextPush(std::string(1, orientation)));
    }
    // True once the PC has a push connection open.
    bool WaitForPushConnection(std::chrono::milliseconds timeout) {
        return protocol_.WaitForPushConnection(timeout);
    }
    // The discovery face, closed until its own Start; Stop closes it too.
    DiscoveryFace& Discovery() { return discovery_; }

    HandlerRegistry& Handlers() { return handlers_; }
    PhoneStore& Store() { return store_; }
    PhoneFileTree& Files() { return *files_; }
    RequestLog& Requests() { return log_; }
    void SetFaults(const FaultSwitches& switches) { faults_.Set(switches); }

  private:
    // A temporary folder removed when the simulator goes.
    struct OwnedFolder {
        std::filesystem::path path;
        ~OwnedFolder();
    };

    SimulatorOptions options_;
    OwnedFolder ownedRoot_;
    std::unique_ptr<PhoneFileTree> files_;
    PhoneStore store_;
    HandlerRegistry handlers_;
    RequestLog log_;
    FaultControl faults_;
    ProtocolFace protocol_;
    DiscoveryFace discovery_;
};

}  // namespace vexa::phonesim
