/*
 * Carries one offer to the main program in a fixed order: check the offer, get a main window, wait
 * out start-up and any connection, write the file, send its path. Named objects show what the main
 * program is busy with. Each failing step returns its own outcome, and since the file is written
 * after the waits, a start-up that times out leaves none behind.
 */
#include "browsercontrol/core/offer_delivery.h"

#include <unistd.h>

#include <chrono>
#include <optional>
#include <thread>

#include "apktool/core/main_program.h"
#include "browsercontrol/core/offer_file.h"
#include "platform/base/named_object.h"
#include "platform/base/text_convert.h"
#include "platform/base/window_endpoint.h"

namespace {

namespace names = vexa::platform::object_names;
using vexa::platform::NamedObject;

bool FindOrStartMainWindow(const DeliveryTimings& timings) {
    if (MainWindowExists()) {
        return true;
    }
    return StartMainProgram() && WaitForMainWindow(timings.windowPollMs, timings.windowLimitMs);
}

// A phone connection that the main program is making (or begins within the looks) ends
// before the offer goes: its connect dialog would hide the offer.
void WaitForConnection(const DeliveryTimings& timings) {
    // With the default timings this looks 32 times, 100 ms apart, so an idle main program delays
    // the offer by about 3.2 seconds.
    for (int look = 0; look < timings.connectingLooks; ++look) {
        if (NamedObject::IsHeld(names::kConnecting)) {
            // The result is not used: when the limit passes, the delivery goes on anyway.
            NamedObject::WaitUntilFree(names::kConnecting, timings.connectingLimitMs);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(timings.connectingLookMs));
    }
}

}  // namespace

std::wstring DeliveryMessage(DeliveryOutcome outcome) {
    switch (outcome) {
        case DeliveryOutcome::kStartFailed:
            return kStartFailedText;
        case DeliveryOutcome::kStartUpTimedOut:
            return kTimedOutText;
        // The remaining outcomes show no message; the caller sees them only in the returned value.
        default:
            return {};
    }
}

DeliveryOutcome DeliverOffer(const FirmwareOffer& offer, const std::wstring& sites,
                             const DeliveryTimings& timings) {
    if (!IsCompleteOffer(offer) || !IsOfferedFromAllowedSite(offer, sites)) {
        return DeliveryOutcome::kNoRequest;
    }
    // Marks a request in progress for as long as it runs; a second one at the same time
    // goes on all the same.
    NamedObject inProgress;
    inProgress.Create(names::kBrowserControl);

    if (!FindOrStartMainWindow(timings)) {
        return DeliveryOutcome::kStartFailed;
    }
    if (!NamedObject::WaitUntilFree(names::kInitOver, timings.startUpLimitMs)) {
        return DeliveryOutcome::kStartUpTimedOut;
    }
    // The window is looked for again because the program may have ended during the wait.
    if (!MainWindowExists()) {
        return DeliveryOutcome::kStartFailed;
    }
    WaitForConnection(timings);

    const std::optional<std::string> path = WriteOfferFile(offer);
    if (!path) {
        return DeliveryOutcome::kNotWritten;
    }
    // The path travels as ANSI text, so one that cannot be converted without loss would name
    // another file. The file just written is then removed, as its path is not sent.
    if (!vexa::text::IsAnsiRepresentable(vexa::text::Utf8ToWide(*path))) {
        unlink(path->c_str());
        return DeliveryOutcome::kNotWritten;
    }
    std::string bytes = vexa::text::WideToAnsi(vexa::text::Utf8ToWide(*path));
    // The terminating null becomes part of the string's size and is therefore sent along.
    bytes += '\0';
    const auto window = vexa::platform::RemoteWindow::FindByClass(kMainWindowClass);
    const std::optional<std::int64_t> answer =
        window ? window->SendCopyData(kWebFirmwareRequest, bytes, timings.answerLimitMs)
               : std::nullopt;
    // Having an answer is what counts; its value is not examined, so an answer of 0 also means
    // sent.
    return answer ? DeliveryOutcome::kSent : DeliveryOutcome::kNotDelivered;
}
