/*
 * Turns the settings file in the program folder into a LinkSettings value, using the default
 * wherever a value is missing or out of range. ReadLinkSettings takes a copy of the parsed file
 * from CurrentFileSettings, which parses again only when the file's stat data differ from those of
 * the last read. It then consults the environment variable if the file gave no usable bridge port.
 * BridgeServerEndpoint turns the result into the place to connect to. The cached parse and its
 * version are shared between calls and guarded by a mutex.
 */
#include "korlib/connect/link_settings.h"

#include <arpa/inet.h>

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <string_view>

#include "common/package_header.h"
#include "outside/jotter/jotter.h"
#include "platform/base/profile_document.h"
#include "platform/base/program_folder.h"

namespace {

// A link settings file holds a few short lines; anything much larger is not one.
constexpr std::uintmax_t kMaxSettingsFileSize = 64 * 1024;
// Bounds of the bulk pace: larger pieces would be held in memory, longer pauses would
// stall a transfer past the phone's patience.
constexpr unsigned kMaxBulkPieceSize = 16 << 20;
constexpr unsigned kMaxBulkPauseMs = 1000;

// A whole decimal number within [low, high].
std::optional<unsigned> ParseNumber(std::string_view text, unsigned low, unsigned high) {
    unsigned value = 0;
    // from_chars takes no leading blank or sign and reports overflow as an error. Requiring it to
    // end at the end of the text refuses "80x", where it would stop after 80.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::uint16_t> ParsePort(std::string_view text) {
    // The lower bound refuses port 0, and the upper one makes the cast to 16 bits lossless.
    if (const auto value = ParseNumber(text, 1, 65535)) {
        return static_cast<std::uint16_t>(*value);
    }
    return std::nullopt;
}

bool IsIpv4Address(const std::string& text) {
    in_addr parsed{};
    return inet_pton(AF_INET, text.c_str(), &parsed) == 1;
}

// What identifies one version of the file: another path, or a file written since, differs.
struct FileVersion {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    // Stays -1 when stat fails, which ReadDocument takes as "no file". Two failed looks at the
    // same path compare equal, so a missing file is not parsed again on each call.
    off_t size = -1;
    timespec modified{};
    // The status change time also catches a rewrite that kept the size and put the modification
    // time back.
    timespec changed{};

    bool operator==(const FileVersion& other) const {
        return path == other.path && device == other.device && inode == other.inode &&
               size == other.size && modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec &&
               changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
    }
};

FileVersion VersionOf(const std::string& path) {
    FileVersion version;
    version.path = path;
    struct stat status {};
    if (stat(path.c_str(), &status) == 0) {
        version.device = status.st_dev;
        version.inode = status.st_ino;
        version.size = status.st_size;
        version.modified = status.st_mtim;
        version.changed = status.st_ctim;
    }
    return version;
}

// The file as read, empty when it is missing, unreadable or too large to be one.
vexa::platform::ProfileDocument ReadDocument(const FileVersion& version) {
    if (version.size < 0) {
        return {};
    }
    if (static_cast<std::uintmax_t>(version.size) > kMaxSettingsFileSize) {
        LOG_Error(
            "[LinkSettings] %s has %lld bytes, more than a settings file holds: the "
            "defaults apply.%s:%d",
            version.path.c_str(), static_cast<long long>(version.size), __FILE__, __LINE__);
        return {};
    }
    std::ifstream file(version.path, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(version.size), '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The file may have shrunk since stat, or may not open at all; the text is cut to the bytes
    // really read, so no NUL padding reaches the parser.
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(file.gcount(), 0)));
    return vexa::platform::ProfileDocument::Parse(bytes);
}

// The file's settings, taken from the file only; the bridge port variable comes later.
struct FileSettings {
    LinkSettings settings;
    bool hasBridgePort = false;
};

FileSettings ParseFileSettings(const vexa::platform::ProfileDocument& document) {
    const auto text = [&document](std::string_view section, std::string_view key) {
        // A missing key and an empty value look the same from here on.
        return document.Find(section, key).value_or("");
    };
    FileSettings file;
    LinkSettings& settings = file.settings;
    settings.phoneChannelPort = kPhoneChannelPort;
    if (std::string program = text("bridge", "Program"); !program.empty()) {
        settings.bridgeProgram = std::move(program);
    }
    settings.bridgeSocket = text("bridge", "Socket");
    if (auto port = ParsePort(text("bridge", "Port"))) {
        settings.bridgePort = *port;
        // Set only for a valid port, so an entry such as "Port=70000" still lets the environment
        // variable decide.
        file.hasBridgePort = true;
    }
    if (auto port = ParsePort(text("phone", "ChannelPort"))) {
        settings.phoneChannelPort = *port;
    }
    if (std::string address = text("discovery", "Address"); IsIpv4Address(address)) {
        settings.discoveryAddress = std::move(address);
    }
    if (auto port = ParsePort(text("discovery", "Port"))) {
        settings.discoveryPort = *port;
    }
    if (auto port = ParsePort(text("handoff", "Port"))) {
        settings.installHandOffPort = *port;
    }
    if (auto size = ParseNumber(text("bulk", "PieceSize"), 1, kMaxBulkPieceSize)) {
        settings.bulkPieceSize = *size;
    }
    // A pause of 0 is valid and means unpaced, whereas a piece must have at least one byte.
    if (auto pause = ParseNumber(text("bulk", "PauseMs"), 0, kMaxBulkPauseMs)) {
        settings.bulkPauseMs = static_cast<int>(*pause);
    }
    return file;
}

// The settings of the file's current version, read only when it changed.
FileSettings CurrentFileSettings() {
    static std::mutex mutex;
    static std::optional<FileVersion> readVersion;
    static FileSettings read;
    // The version is taken before the file is read. If the file is replaced in between, the older
    // version is stored with the newer content, and the next call sees a difference and reads
    // again.
    const FileVersion version = VersionOf(vexa::platform::ProgramFile(kLinkSettingsFile));
    std::lock_guard lock(mutex);
    if (!readVersion || !(*readVersion == version)) {
        read = ParseFileSettings(ReadDocument(version));
        readVersion = version;
    }
    // Returned by value while the lock is held, so the caller can alter its copy without touching
    // the cache.
    return read;
}

}  // namespace

LinkSettings ReadLinkSettings() {
    FileSettings file = CurrentFileSettings();
    if (!file.hasBridgePort) {
        if (const char* variable = std::getenv(kBridgePortVariable)) {
            // The variable is looked up on every call and stays out of the cache. An unusable
            // value gives the default port.
            file.settings.bridgePort = ParsePort(variable).value_or(kDefaultBridgePort);
        }
    }
    return file.settings;
}

std::optional<vexa::platform::SocketEndpoint> BridgeServerEndpoint(const LinkSettings& settings) {
    // A socket name takes precedence over the port, even when the file gives both.
    if (settings.bridgeSocket.empty()) {
        return vexa::platform::SocketEndpoint::Loopback(settings.bridgePort);
    }
    auto file = vexa::platform::SocketFileNamed(settings.bridgeSocket);
    if (!file) {
        LOG_Error("[LinkSettings] the bridge socket \"%s\" has no place.%s:%d",
                  settings.bridgeSocket.c_str(), __FILE__, __LINE__);
    }
    return file;
}

std::optional<vexa::platform::SocketEndpoint> BridgeServerEndpoint() {
    return BridgeServerEndpoint(ReadLinkSettings());
}
