// Opening the messages page on a phone with 100,000 short messages in 2,000 conversations,
// taken from the simulated phone over a Wi-Fi session: the message list model built from
// the loaded caches (merge, summaries, names), and the whole page build (model, sort and the
// conversation tree of 2,000 leaves in the product skin) from the page's creation until it
// is ready. The phone load itself (the SMS list over loopback TCP) is measured in the same
// run as the reference. Prints milliseconds and the process's peak resident memory.
// Run: build/bench/message_page_bench
#include <unistd.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/messages/message_page.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/skin_objects.h"
#include "bench/wifi_session.h"
#include "common/connection_manager.h"
#include "common/contact_system.h"
#include "common/korlib.h"
#include "common/media_msg_system.h"
#include "common/session.h"
#include "common/short_msg_system.h"
#include "phonesim/modules/contacts_section.h"
#include "phonesim/modules/sms_section.h"
#include "phonesim/simulator.h"
#include "pinyin/KW.h"
#include "platform/base/text_convert.h"
#include "platform/ui/application.h"
#include "testsupport/temp_folders.h"

namespace {

constexpr int kMessages = 100000;
constexpr int kNumbers = 2000;
constexpr int kContacts = 400;
constexpr const char* kAddress = "127.0.0.94";

std::string PeerNumber(int peer) {
    char number[24];
    std::snprintf(number, sizeof number, "1380%07d", peer);
    return number;
}

double PeakResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

// The phone: kMessages messages with kNumbers people, every fifth person a contact.
void FillPhone(vexa::phonesim::PhoneSimulator& phone) {
    auto lock = phone.Store().Lock();
    auto& sms = phone.Store().Section<vexa::phonesim::SmsSection>();
    for (int i = 0; i < kMessages; ++i) {
        vexa::phonesim::StoredSms message;
        message.number = PeerNumber((i * 7919) % kNumbers);
        message.date = 1700000000000 + static_cast<std::int64_t>(i) * 61000;
        // One message in twenty of each person is a draft.
        message.status = static_cast<std::uint8_t>((i / kNumbers) % 20 == 0 ? 3 : 1 + i % 2);
        message.read = i % 3 != 0;
        message.text =
            "晚上七点在老地方见，记得带上上次说的那本书。Dinner at seven, see you there!";
        sms.Store(std::move(message));
    }
    auto& contacts = phone.Store().Section<vexa::phonesim::ContactsSection>();
    for (int c = 0; c < kContacts; ++c) {
        vexa::phonesim::PhoneContact contact;
        vexa::phonesim::ContactRow name;
        name.Data(3) = "联系人";
        name.Data(2) = std::to_string(c);
        contact.Rows(vexa::phonesim::kRowName).push_back(name);
        vexa::phonesim::ContactRow phone;
        phone.type = 2;
        phone.Data(1) = (c % 2 ? "+86" : "") + PeerNumber(c * 5);
        contact.Rows(vexa::phonesim::kRowPhone).push_back(phone);
        contacts.AddContact(std::move(contact));
    }
}

double Milliseconds(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    // The page shows its conversation in a browser, whose sandbox cannot run as root.
    if (::geteuid() == 0) {
        setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    }
    vexa::test::TempFolders folders;
    vexa::ui::Application app(argc, argv);
    LKW_Init();

    vexa::phonesim::PhoneSimulator phone(vexa::phonesim::SimulatorOptions{kAddress, 0});
    FillPhone(phone);
    vexa::TSession* session = vexa::bench::OpenSimulatedWifiSession(phone, folders, kAddress);
    if (!session) {
        return 1;
    }
    const double phoneReadyMiB = PeakResidentMiB();

    QElapsedTimer timer;
    timer.start();
    const bool loaded = session->GetShortMsgSystem()->ListAll() == 0 &&
                        session->GetMediaMsgSystem()->ListAll() == 0 &&
                        session->GetContactSystem()->LoadSimpleAll() == 0;
    const double loadMs = Milliseconds(timer);
    if (!loaded) {
        std::fprintf(stderr, "the phone data did not load\n");
        return 1;
    }
    const double loadedMiB = PeakResidentMiB();

    // The model alone, from the loaded caches.
    MessageListModel model;
    model.SetContactSystem(session->GetContactSystem());
    timer.restart();
    model.ReloadAll();
    const double modelMs = Milliseconds(timer);

    // The whole page, from its creation until it is ready.
    const char* skin = VEXA_BENCH_SKIN;
    if (!vexa::app::LoadAppSkin(vexa::text::Utf8ToWide(skin))) {
        std::fprintf(stderr, "the product skin does not load: %s\n", skin);
        return 1;
    }
    DeviceGuardState guard;
    CWnd frame;
    frame.CreateEx(0, L"frame", L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 978, 573}, nullptr, 0);
    AfxSetMainWnd(&frame);
    auto page = std::make_unique<CMessagePage>();
    timer.restart();
    page->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 978, 573}, &frame, 1);
    const bool built = QTest::qWaitFor(
        [&] { return page->ControlsState() == 1 && page->ConversationsRoot() != nullptr; }, 60000);
    const double pageMs = Milliseconds(timer);
    if (!built) {
        std::fprintf(stderr, "the page was not built\n");
        return 1;
    }

    std::printf("messages on the phone:                %d in %zu conversations\n", kMessages,
                page->Summaries().size());
    std::printf("reference, the phone load (SMS, MMS, contacts over loopback): %8.1f ms\n", loadMs);
    std::printf("message list model from the caches:   %8.1f ms (%zu entries, %zu summaries)\n",
                modelMs, model.conversationList.size(), model.conversationSummaries.size());
    std::printf("page open (model, sort, tree):        %8.1f ms (goal: under 1000 ms)\n", pageMs);
    std::printf(
        "peak resident memory:                 %8.1f MiB (phone filled %.1f MiB, data "
        "loaded %.1f MiB)\n",
        PeakResidentMiB(), phoneReadyMiB, loadedMiB);

    page.reset();
    AfxSetMainWnd(nullptr);
    frame.DestroyWindow();
    korCleanup();
    return 0;
}
