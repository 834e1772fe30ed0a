// The device link's own settings, kept in "Korlib.ini" in the program folder:
//
//   [bridge]     Program=adb              the debug-bridge program: a bare name is looked
//                                         up on PATH, a relative path is taken from the
//                                         program folder
//                Port=5037                the bridge server's port on 127.0.0.1
//                Socket=                  when set, the bridge server listens on this
//                                         Unix-domain socket file instead (adb's
//                                         "localfilesystem:"): a bare name lies in the
//                                         suite's private runtime folder, an absolute path
//                                         is taken as it is; the server the suite starts
//                                         there is reached by this user alone
//   [phone]      ChannelPort=8961         the port the PC connects to for the phone
//                                         channel: its end of the forward over USB, the
//                                         phone's own port over Wi-Fi
//   [handoff]    Port=16766               the install hand-off listener on 127.0.0.1
//   [discovery]  Address=255.255.255.255  where the Wi-Fi discovery request goes
//                Port=12550
//   [bulk]       PieceSize=4096           a Wi-Fi upload or a restore leaves in pieces of
//                PauseMs=30               this many bytes, one per pause (0: unpaced)
//
// Over USB the phone channel always reaches the PC through a socket file of the runtime
// folder, whatever serves the bridge (see phone_channel_forward.h).
//
// The file is read again only after it changed (another size, time or file), and a file
// larger than any settings file (64 KiB) is refused with a log line. A missing or unusable
// value gives its default; the bridge port falls back to ANDROID_ADB_SERVER_PORT before its
// default, as adb's own clients do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/base/socket_endpoint.h"

inline constexpr const char* kLinkSettingsFile = "Korlib.ini";
inline constexpr const char* kBridgePortVariable = "ANDROID_ADB_SERVER_PORT";

inline constexpr std::uint16_t kDefaultBridgePort = 5037;
inline constexpr std::uint16_t kDefaultDiscoveryPort = 12550;
inline constexpr std::uint16_t kDefaultInstallHandOffPort = 16766;
inline constexpr const char* kBridgeAddress = "127.0.0.1";
inline constexpr std::size_t kDefaultBulkPieceSize = 4096;
inline constexpr int kDefaultBulkPauseMs = 30;

struct LinkSettings {
    std::string bridgeProgram = "adb";
    std::uint16_t bridgePort = kDefaultBridgePort;
    std::string bridgeSocket;  // as the file gives it; empty: the bridge port
    std::uint16_t phoneChannelPort = 8961;
    std::string discoveryAddress = "255.255.255.255";  // dotted IPv4
    std::uint16_t discoveryPort = kDefaultDiscoveryPort;
    std::uint16_t installHandOffPort = kDefaultInstallHandOffPort;
    // The pace of the file that a bulk channel sends: the phone's companion app takes at
    // most one piece per pause.
    std::size_t bulkPieceSize = kDefaultBulkPieceSize;
    int bulkPauseMs = kDefaultBulkPauseMs;
};

LinkSettings ReadLinkSettings();

// Where the bridge server of the settings listens: the socket file when one is set, else
// 127.0.0.1 and the bridge port. Nothing (logged) when the socket file has no place: a
// relative path with folders, no usable runtime folder, or a path too long for a socket.
std::optional<vexa::platform::SocketEndpoint> BridgeServerEndpoint(const LinkSettings& settings);
std::optional<vexa::platform::SocketEndpoint> BridgeServerEndpoint();
