// Feeds arbitrary bytes to the data systems as the phone's replies on the request channel
// of a real Wi-Fi session with the simulated phone: the first byte picks a system and the
// module whose every operation then answers with the input (the second byte the reply's
// status, the next four its record count, the rest its body): the summary (module 22), the
// installed themes (module 9), the storage reports (module 19) or a screen capture (module
// 50). A system must end each call with a result, whatever the phone answered.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/capture_system.h"
#include "common/file_system.h"
#include "common/korlib.h"
#include "common/session.h"
#include "common/summary_system.h"
#include "common/theme_system.h"
#include "phonesim/simulator.h"
#include "testsupport/open_wifi_session.h"

namespace {

using vexa::phonesim::PhoneSimulator;
using vexa::phonesim::PhoneStore;
using vexa::phonesim::Reply;
using vexa::phonesim::Request;

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

constexpr const char* kPhoneAddress = "127.0.0.173";

struct Harness {
    PhoneSimulator phone{vexa::phonesim::SimulatorOptions{kPhoneAddress, 0, {}}};
    vexa::TSession* session = nullptr;
};

Harness& Session() {
    static Harness* harness = [] {
        std::string folder =
            (std::filesystem::temp_directory_path() / "session_replies_fuzz.XXXXXX").string();
        Check(mkdtemp(folder.data()) != nullptr);
        setenv("VEXA_PROGRAM_DIR", folder.c_str(), 1);
        auto* made = new Harness;
        made->phone.Store().UseSamplePhone(4);
        Check(made->phone.Start());
        Check(made->phone.Discovery().Start(kPhoneAddress, 0));
        std::ofstream(folder + "/Korlib.ini")
            << "[bridge]\nProgram=no-such-folder/adb\n[phone]\nChannelPort="
            << made->phone.ProtocolPort() << "\n[discovery]\nAddress=" << kPhoneAddress
            << "\nPort=" << made->phone.Discovery().Port() << "\n";
        vexa::IConnectionManager* bridge = korInitialize();
        Check(bridge != nullptr);
        // Asked again until a phone answers: a loaded machine can miss the first discovery.
        made->session = vexa::test::OpenWifiSessionWithin(bridge, L"1234");
        Check(made->session != nullptr);
        return made;
    }();
    return *harness;
}

void AnswerEveryOperation(PhoneSimulator& phone, std::uint8_t module, const Reply& reply) {
    for (int operation = 0; operation < 256; ++operation) {
        phone.Handlers().Register(module, static_cast<std::uint8_t>(operation),
                                  [reply](const Request&, PhoneStore&) { return reply; });
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size < 6) {
        return 0;
    }
    Harness& harness = Session();
    Reply reply;
    reply.status = data[1];
    reply.count =
        static_cast<std::uint32_t>(data[2]) << 24 | data[3] << 16 | data[4] << 8 | data[5];
    reply.body.assign(reinterpret_cast<const char*>(data + 6), size - 6);
    switch (data[0] % 4) {
        case 0:
            AnswerEveryOperation(harness.phone, 22, reply);
            harness.session->GetSummarySystem()->Refresh();
            break;
        case 1: {
            AnswerEveryOperation(harness.phone, 9, reply);
            vexa::TThemeSystem* themes = harness.session->GetThemeSystem();
            if (themes->ListAll()) {
                for (int i = 0; i < themes->GetCount(); ++i) {
                    Check(themes->GetAt(i) != nullptr);
                }
            }
            break;
        }
        case 2:
            AnswerEveryOperation(harness.phone, 19, reply);
            harness.session->GetFileSystem()->RefreshStorage();
            break;
        default:
            AnswerEveryOperation(harness.phone, 50, reply);
            harness.session->GetCaptureSystem()->CaptureOnce(
                [](const unsigned char* bytes, int length, void*) {
                    Check(length >= 0 && (length == 0 || bytes != nullptr));
                },
                nullptr);
            break;
    }
    return 0;
}
