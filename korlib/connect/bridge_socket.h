// BridgeSocket: one connection to the debug-bridge server (Debian's adb) where the link
// settings say it listens (a socket file, or 127.0.0.1 and the bridge port), speaking adb's
// host protocol. One object serves
// one host request (with its transport request in front): make it, Connect, run one
// operation, destroy it. Used by one thread at a time.
//
// Host requests go out as four lower-case hexadecimal digits giving the byte length of the
// request's UTF-8 form, then that form. The server answers "OKAY", or "FAIL" with a
// four-digit length and a message; data replies carry a four-digit length in front.
// Failures set the last-error codes named at each operation and nothing else.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/korlib_callbacks.h"
#include "korlib/connect/channel_set.h"
#include "platform/base/socket_endpoint.h"

// Receive and send time-out of a bridge connection.
inline constexpr int kBridgeIoTimeoutMs = 20000;

// Broadcast arguments of the companion app's servers.
inline constexpr const wchar_t* kStartSocketServerIntent =
    L"-a android.intent.action.START_VEXA_SOCKET_SERVER -f 0x00000020";
inline constexpr const wchar_t* kStopSocketServerIntentAll =
    L"-a android.intent.action.STOP_VEXA_SOCKET_SERVER -f 0x00000020";
inline constexpr const wchar_t* kStopSocketServerIntent =
    L"-a android.intent.action.STOP_VEXA_SOCKET_SERVER";
inline constexpr const wchar_t* kStopFtpServerIntent =
    L"-a android.intent.action.STOP_VEXA_FTP_SERVER";

// The companion app's port on the phone; the PC's end is the phone-channel port setting.
inline constexpr std::uint16_t kCompanionPhonePort = 8961;

// Modes of pushed files: a regular file readable and writable by everyone (0100666), or
// one that only its owner may change (0100644), for a file that waits on the phone to be
// installed and must not be replaced by another app meanwhile.
inline constexpr std::uint32_t kPushedFileShared = 0100666;
inline constexpr std::uint32_t kPushedFileOwnerWritable = 0100644;

// Largest DATA record the PC sends and the largest it accepts.
inline constexpr std::size_t kSyncSendPiece = 4096;
inline constexpr std::uint32_t kSyncReceiveMax = 0x10000;

class BridgeSocket final : public InterruptibleChannel {
  public:
    // ioTimeoutMs: receive and send time-out of the connection (tests shorten it).
    explicit BridgeSocket(int ioTimeoutMs = kBridgeIoTimeoutMs);
    ~BridgeSocket();
    BridgeSocket(const BridgeSocket&) = delete;
    BridgeSocket& operator=(const BridgeSocket&) = delete;

    // Connects to the bridge server (err_socket_create_failed, err_socket_connect_failed).
    // A close resets the connection at once. Closes an earlier connection first. Refused
    // once the object was ended from outside.
    bool Connect();
    void Close();
    bool IsOpen() const { return socket_ >= 0; }
    // True once a receive or send gave up because the time-out passed.
    bool TimedOut() const { return timedOut_; }
    // Any thread: ends the traffic at once (the job of the thread that made this object was
    // cancelled); the operation in progress fails.
    void EndFromOutside(ChannelEnd why) override;

    // --- host protocol primitives ---

    // Sends one request; false for a null or empty text, for one longer than four hex
    // digits can announce, and when not every byte went out (err_socket_send_failed).
    bool SendRequest(const wchar_t* text);
    bool SendRequest(const std::wstring& text) { return SendRequest(text.c_str()); }
    // Receives exactly n bytes; a closed connection, an error or the time-out sets
    // err_socket_receive_failed.
    bool ReceiveData(std::size_t n, void* buffer);
    // True for "OKAY". Anything else reads the failure message the server announces and
    // logs it.
    bool ReceiveOkay();
    // Reads four hexadecimal digits. A failed read sets err_socket_receive_failed; other
    // characters fail without a code.
    bool ReceiveInteger(int* value);
    // Reads exactly n bytes and decodes them from UTF-8; n = 0 gives the empty text.
    bool ReceiveString(int n, std::wstring& out);
    // The output of a shell service: everything until the server closes the stream or the
    // time-out passes, decoded from UTF-8.
    std::wstring ReceiveAll();
    // "host:transport:<serial>": routes the following service request to that phone.
    bool HostTransportRequest(const std::wstring& serial);

    // --- operations ---

    // The serials of the attached devices in state "device", at most kMaxBridgeDevices.
    bool GetDevices(std::vector<std::wstring>& serials);
    // "host:version": the host-protocol version the server speaks.
    bool GetServerVersion(int* version);
    // The first line of "getprop <name>"; true when the server accepted the service.
    bool GetProperty(const std::wstring& serial, std::wstring_view name, std::wstring& value);
    // Forwards the local end (a socket file or a loopback port, which the server makes) to
    // the companion's port on the phone.
    bool ForwardPort(const std::wstring& serial, const vexa::platform::SocketEndpoint& localEnd);
    // Takes that forward away again; the server leaves a socket file behind.
    bool RemoveForward(const std::wstring& serial, const vexa::platform::SocketEndpoint& localEnd);
    // "am broadcast <arguments>" (one of the intents above); the output is dropped.
    bool Broadcast(const wchar_t* arguments, const std::wstring& serial);
    // True when the phone path names something (its mode is not 0).
    bool FileExists(const std::wstring& serial, const std::wstring& phonePath);
    // Copies a local file to a phone path where no non-empty file lies yet, with the given
    // mode. err_file_open_failed when the local file cannot be read; err_user_cancelled
    // when the callback returned false, in which case the phone drops what it received.
    bool PushFile(void* user, ProgressCallback callback, const std::wstring& serial,
                  const std::wstring& localPath, const std::wstring& phonePath,
                  std::uint32_t mode = kPushedFileShared);
    // Copies a phone file to a local path. The local file is replaced only when the whole
    // file arrived; on any failure it stays as it was. A phone path that names nothing
    // fails. err_user_cancelled when the callback returned false.
    bool PullFile(void* user, const std::wstring& serial, const std::wstring& localPath,
                  const std::wstring& phonePath, ProgressCallback callback);
    // Runs one "pm install" request and reads its verdict. On a failure the package manager
    // explained, failureText receives its code; when the bridge fails, it becomes
    // "INSTALL_FAILED_UNKNOWN"; on a time-out or a lost session it is left alone.
    bool InstallFunction(const std::wstring& request, std::wstring& failureText,
                         const std::wstring& serial, bool companion);
    // Installs the package file at the phone path, phone memory first; *onSd is set to 1
    // when it goes to the SD card. Retries once on the SD card when that is mounted.
    bool InstallPackage(const std::wstring& serial, const std::wstring& phonePath, int* onSd,
                        bool companion, std::wstring& failureText);
    // The same, SD card first; *onSd is set to 0 when it goes to phone memory.
    bool InstallPackageToSdCard(const std::wstring& serial, const std::wstring& phonePath,
                                int* onSd, bool companion, std::wstring& failureText);
    // "pm uninstall <package>"; a name that breaks the package-name rule is refused
    // without a request. True only when the package manager reported success.
    bool UninstallPackage(const std::wstring& package, const std::wstring& serial);
    // The companion SDK version of the phone ("major.minor"); a text without "." gives 0.0.
    bool GetSdkVersion(const std::wstring& serial, int* major, int* minor);

  private:
    // Sends raw bytes (sync records); err_socket_send_failed when not all went out.
    bool SendBytes(const void* bytes, std::size_t size);
    bool SendSyncRecord(const char (&id)[5], std::uint32_t value, std::string_view data = {});
    // Transport, request and "OKAY" of a shell service.
    bool OpenShell(const std::wstring& serial, const std::wstring& command);
    bool OpenSync(const std::wstring& serial);
    // The STAT reply for a phone path: mode, size, modification time.
    bool Stat(const std::string& phonePath, std::uint32_t* mode, std::uint32_t* size);
    void Quit();
    // Receives up to `size` bytes; 0 when the stream ended, -1 on an error or time-out.
    long ReceiveSome(void* buffer, std::size_t size);
    // Reads and drops what the server still sends, until it closes or goes quiet.
    void DrainInput();
    bool InstallOnce(const std::wstring& serial, const std::wstring& phonePath, bool onSdCard,
                     bool companion, std::wstring& failureText);
    bool InstallWithRetry(const std::wstring& serial, const std::wstring& phonePath, int* onSd,
                          bool companion, std::wstring& failureText, bool sdCardFirst);

    int socket_ = -1;
    int ioTimeoutMs_;
    bool timedOut_ = false;
    std::mutex socketMutex_;  // socket_ against an end from outside
    std::atomic<bool> ended_{false};
    ChannelMembership membership_{this};
};
