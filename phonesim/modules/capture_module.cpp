/*
 * Answers a screen request with a newly rendered picture that carries the local time and a running
 * count of pictures.
 */
#include "phonesim/modules/capture_module.h"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <memory>

#include "common/phone_modules.h"
#include "phonesim/handler_registry.h"
#include "phonesim/phone_screen.h"

namespace vexa::phonesim {
namespace {

constexpr std::uint8_t kScreenFrame = 20;

std::string ClockNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::snprintf(text, sizeof(text), "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

}  // namespace

void RegisterCaptureModule(HandlerRegistry& handlers) {
    // An atomic can't be copied, so the handler holds it through a shared pointer; copies of the
    // handler share one count, and the first picture gets 1.
    auto frames = std::make_shared<std::atomic<std::uint32_t>>(0);
    handlers.Register(module_capture, kScreenFrame, [frames](const Request&, PhoneStore&) {
        const ScreenContent content{ClockNow(), ++*frames};
        return Reply{1, 1, WireWriter().Block(RenderPhoneScreen(content)).Take()};
    });
}

}  // namespace vexa::phonesim
