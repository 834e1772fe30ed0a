// Hands a firmware offer to the main program: finds its window (starting the program from
// the program folder when it does not run), waits for the end of its start-up and of a
// phone connection it is making, writes the offer file and sends the file's path to the
// window as copy data 3. Every wait has a limit.
#pragma once

#include <cstdint>
#include <string>

#include "browsercontrol/core/firmware_offer.h"

enum class DeliveryOutcome {
    kSent,
    kNoRequest,        // the offer is incomplete or not from an allowed site: nothing happens
    kStartFailed,      // "手机祖纳启动失败，请尝试手动启动后再使用此功能！"
    kStartUpTimedOut,  // "操作超时！"
    kNotWritten,       // the offer file could not be written
    kNotDelivered,     // the window did not take the request
};

inline constexpr const wchar_t* kStartFailedText =
    L"手机祖纳启动失败，请尝试手动启动后再使用此功能！";
inline constexpr const wchar_t* kTimedOutText = L"操作超时！";

// The copy-data kind of a firmware offer.
inline constexpr std::uint64_t kWebFirmwareRequest = 3;

struct DeliveryTimings {
    std::uint32_t windowPollMs = 200;
    std::uint32_t windowLimitMs = 20000;
    std::uint32_t startUpLimitMs = 10000;
    int connectingLooks = 32;
    std::uint32_t connectingLookMs = 100;
    std::uint32_t connectingLimitMs = 30000;
    std::uint32_t answerLimitMs = 60000;
};

// The message the outcome shows; empty for none.
std::wstring DeliveryMessage(DeliveryOutcome outcome);

// The whole delivery; sites is the allowed-sites setting.
DeliveryOutcome DeliverOffer(const FirmwareOffer& offer, const std::wstring& sites,
                             const DeliveryTimings& timings = {});
