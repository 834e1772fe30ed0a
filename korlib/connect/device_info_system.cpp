/*
 * Asks the phone for its device facts over short-lived connections and keeps the answers in fields
 * that the getters read without any network traffic. The refresh methods share Request, which
 * opens a connection, sends one package without a body and waits for the reply; the caller then
 * parses that reply in wire order and stores the values. The device strings have to be refreshed
 * first, because their SIM state sets dualSim_, which decides whether the SIM list is requested at
 * all. No lock guards the fields, so a refresh must not overlap a getter on another thread.
 */
#include "korlib/connect/device_info_system.h"

#include <algorithm>
#include <array>
#include <cwchar>
#include <memory>

#include "common/package_stream.h"
#include "common/phone_modules.h"
#include "korlib/connect/command_socket.h"
#include "outside/jotter/jotter.h"
#include "platform/base/text_convert.h"

namespace {

// Text without leading digits gives 0 and anything after the number is ignored, so callers cannot
// tell a malformed number from a real zero.
int IntegerOf(const std::wstring& text) {
    return static_cast<int>(std::wcstol(text.c_str(), nullptr, 10));
}

bool EqualsIgnoringCase(const std::wstring& text, const wchar_t* expected) {
    return wcscasecmp(text.c_str(), expected) == 0;
}

}  // namespace

bool TDeviceInfoSystemImpl::GetServiceVersion(int* major, int* minor) const {
    // Either pointer may be null when only one half is wanted. Until a refresh succeeds this
    // reports the initial 2.0, still with true.
    if (major) {
        *major = serviceMajor_;
    }
    if (minor) {
        *minor = serviceMinor_;
    }
    return true;
}

bool TDeviceInfoSystemImpl::GetScreenSize(int size[2]) const {
    const std::size_t colon = screenSize_.find(L':');
    // Without a colon, as before the first refresh, the caller's array stays untouched.
    if (colon == std::wstring::npos || !size) {
        return false;
    }
    const int first = IntegerOf(screenSize_.substr(0, colon));
    const int second = IntegerOf(screenSize_.substr(colon + 1));
    // The smaller side comes first whatever order the phone used: "800:480" gives {480, 800}.
    size[0] = std::min(first, second);
    size[1] = std::max(first, second);
    return true;
}

std::wstring TDeviceInfoSystemImpl::GetSimName(int sim) const {
    // The range is checked before the cast to a byte, since 256 would otherwise wrap to 0 and find
    // the name of slot 0.
    if (!dualSim_ || sim < 0 || sim > 0xFF) {
        return {};
    }
    const auto found = sims_.find(static_cast<std::uint8_t>(sim));
    return found == sims_.end() ? std::wstring() : found->second;
}

int TDeviceInfoSystemImpl::GetSimMask() const {
    if (!dualSim_) {
        return simReady_ ? 1 : 0;
    }
    if (sims_.empty()) {
        return 0;
    }
    // A lone card's slot number is itself the mask, so a card in slot 2 gives 2; two or more cards
    // give 3 whatever their slots.
    return sims_.size() >= 2 ? 3 : sims_.begin()->first;
}

int TDeviceInfoSystemImpl::GetPlatformType() const {
    // Only the value 1 maps to 0; everything else, the initial 0 included, maps to 3.
    return platformValue_ == 1 ? 0 : 3;
}

bool TDeviceInfoSystemImpl::Request(const vexa::platform::SocketEndpoint& channel,
                                    std::uint8_t module, std::uint8_t operation, int waitMs,
                                    PackageHeader* header, CPackageStream* reply) const {
    const std::unique_ptr<CCommandSocket, void (*)(CCommandSocket*)> socket(
        new CCommandSocket(channel), ReleaseCommandSocket);
    if (!socket->Connect() || !socket->SendPackage(nullptr, operation, module, 0)) {
        LOG_Error("[TDeviceInfoSystemImpl] request %u/%u not sent.%s:%d",
                  static_cast<unsigned>(module), static_cast<unsigned>(operation), __FILE__,
                  __LINE__);
        return false;
    }
    const int result = socket->WaitReply(header, reply, waitMs);
    // True means that a reply arrived, not that the phone accepted the request: the status in the
    // header is left for the caller to judge.
    if (result != kReplyComplete) {
        LOG_Error("[TDeviceInfoSystemImpl] request %u/%u ended with %d.%s:%d",
                  static_cast<unsigned>(module), static_cast<unsigned>(operation), result, __FILE__,
                  __LINE__);
        return false;
    }
    return true;
}

bool TDeviceInfoSystemImpl::RefreshDeviceInfo(const vexa::platform::SocketEndpoint& channel) {
    // A failing step does not undo the earlier ones, so false can go together with new device
    // strings and an old platform value.
    return RefreshDeviceStrings(channel) && RefreshPlatformValue(channel) &&
           RefreshSimList(channel);
}

bool TDeviceInfoSystemImpl::RefreshDeviceStrings(const vexa::platform::SocketEndpoint& channel) {
    PackageHeader header;
    CPackageStream reply;
    if (!Request(channel, module_system, kDeviceStringsOperation, kDeviceStringsWaitMs, &header,
                 &reply)) {
        return false;
    }
    std::array<std::wstring, 6> texts;
    for (std::wstring& text : texts) {
        text = reply.ReadString();
    }
    // One check after all six reads is enough because nothing has been stored yet; a short reply
    // leaves the previous values in place.
    if (reply.HasReadPastEnd()) {
        LOG_Error("[TDeviceInfoSystemImpl] device strings cut short.%s:%d", __FILE__, __LINE__);
        return false;
    }
    // The names follow the order of the texts in the reply, so both must change together.
    auto& [android, screen, id, type, firmware, simState] = texts;
    androidVersion_ = std::move(android);
    screenSize_ = std::move(screen);
    deviceId_ = std::move(id);
    deviceType_ = std::move(type);
    firmwareVersion_ = std::move(firmware);
    if (EqualsIgnoringCase(simState, L"OK")) {
        simReady_ = true;
    } else if (EqualsIgnoringCase(simState, L"FAILED")) {
        simReady_ = false;
    } else {
        // Any other text marks a dual-SIM phone. simReady_ keeps its value, and GetSimMask then
        // goes by the SIM list instead.
        dualSim_ = true;
    }
    return true;
}

bool TDeviceInfoSystemImpl::RefreshPlatformValue(const vexa::platform::SocketEndpoint& channel) {
    PackageHeader header;
    CPackageStream reply;
    if (!Request(channel, module_system, kPlatformValueOperation, kPlatformValueWaitMs, &header,
                 &reply)) {
        return false;
    }
    // This false also ends RefreshDeviceInfo, so the SIM list is not requested from such a phone.
    if (header.status == kPackageStatusNotOffered) {
        LOG_Error("[TDeviceInfoSystemImpl] the phone gives no platform value.%s:%d", __FILE__,
                  __LINE__);
        return false;
    }
    const std::int32_t value = reply.ReadInt32();
    if (reply.HasReadPastEnd()) {
        return false;
    }
    platformValue_ = value;
    return true;
}

bool TDeviceInfoSystemImpl::RefreshSimList(const vexa::platform::SocketEndpoint& channel) {
    if (!dualSim_) {
        return true;
    }
    // Emptied before the request, so a failed refresh leaves no names rather than those of an
    // earlier list.
    sims_.clear();
    PackageHeader header;
    CPackageStream reply;
    if (!Request(channel, module_system, kSimListOperation, kSimListWaitMs, &header, &reply)) {
        return false;
    }
    if (header.status != 0 && header.status != 1) {
        LOG_Error("[TDeviceInfoSystemImpl] SIM list refused (%u).%s:%d",
                  static_cast<unsigned>(header.status), __FILE__, __LINE__);
        return false;
    }
    std::map<std::uint8_t, std::wstring> listed;
    for (std::uint32_t i = 0; i < header.count; ++i) {
        // Read only to step over the four unused bytes in front of the name.
        reply.ReadInt32();
        std::wstring name = reply.ReadString();
        const std::uint8_t slot = reply.ReadByte();
        // Checked per record, so a count larger than the data ends the loop at the first missing
        // record and the partial list is dropped.
        if (reply.HasReadPastEnd()) {
            LOG_Error("[TDeviceInfoSystemImpl] SIM list ends after %u of %u cards.%s:%d", i,
                      header.count, __FILE__, __LINE__);
            return false;
        }
        // If a slot is listed twice, emplace keeps the first name.
        listed.emplace(slot, std::move(name));
    }
    sims_ = std::move(listed);
    return true;
}

bool TDeviceInfoSystemImpl::RefreshServiceVersion(const vexa::platform::SocketEndpoint& channel) {
    PackageHeader header;
    CPackageStream reply;
    if (!Request(channel, module_system, kServiceVersionOperation, kServiceVersionWaitMs, &header,
                 &reply)) {
        return false;
    }
    if (!EqualsIgnoringCase(reply.ReadString(), L"OK")) {
        return false;
    }
    const std::wstring version = reply.ReadString();
    const std::size_t dot = version.find(L'.');
    if (dot == std::wstring::npos) {
        LOG_Error("[TDeviceInfoSystemImpl] service version \"%s\" has no dot.%s:%d",
                  vexa::text::WideToUtf8(version).c_str(), __FILE__, __LINE__);
        return false;
    }
    // The split is at the first dot and parsing stops at a second one, so "2.10" gives 2 and 10,
    // and "2.1.5" gives 2 and 1.
    serviceMajor_ = IntegerOf(version.substr(0, dot));
    serviceMinor_ = IntegerOf(version.substr(dot + 1));
    return true;
}

bool TDeviceInfoSystemImpl::RefreshCompanionVersion(const vexa::platform::SocketEndpoint& channel) {
    PackageHeader header;
    CPackageStream reply;
    if (!Request(channel, module_agent, kCompanionVersionOperation, kCompanionVersionWaitMs,
                 &header, &reply)) {
        return false;
    }
    // Stored before the check, so an empty answer also replaces the version known so far.
    companionVersion_ = reply.ReadString();
    return !companionVersion_.empty();
}
