// VexaPhoneZunariaActive, the handler of the suite's scheme that web browsers start:
//   VexaPhoneZunariaActive vexazunari://upgrade?PhoneName=..&Firmware=..&DownloadUrl=..
//   VexaPhoneZunariaActive --register | --unregister
// An offer goes to the main program (started when needed) only when its download address
// lies on a site of the allowed-sites setting; the main program asks the user first.
#include <string>
#include <string_view>

#include "browsercontrol/core/firmware_offer.h"
#include "browsercontrol/core/offer_delivery.h"
#include "browsercontrol/core/scheme_registration.h"
#include "platform/base/program_folder.h"
#include "platform/ui/application.h"
#include "platform/ui/common_controls.h"
#include "settings/QLM.h"

namespace {

std::wstring AllowedSites() {
    wchar_t sites[4096] = {};
    return QLM_GetFirmwareOfferSites(sites, 4096) ? std::wstring(sites) : std::wstring();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    const std::string_view argument = argv[1];
    if (argument == "--register") {
        return RegisterSchemeHandler(vexa::platform::ProgramFile("VexaPhoneZunariaActive")) ? 0 : 1;
    }
    if (argument == "--unregister") {
        return UnregisterSchemeHandler() ? 0 : 1;
    }
    const std::optional<FirmwareOffer> offer = ParseOfferAddress(argument);
    if (!offer) {
        return 1;
    }
    const DeliveryOutcome outcome = DeliverOffer(*offer, AllowedSites());
    const std::wstring message = DeliveryMessage(outcome);
    if (!message.empty()) {
        int qtArgc = 1;
        vexa::ui::Application application(qtArgc, argv);
        MessageBox(nullptr, message.c_str(), L"VexaPhoneZunariaActive", MB_OK);
    }
    return outcome == DeliveryOutcome::kSent ? 0 : 1;
}
