// The backup of 50,000 short messages and 5,000 contacts from the simulated phone through a
// Wi-Fi session. BM_WritersAndPacking runs the kind writers and the packing without windows:
// writers_ms (the messages' CSV and the contacts' vCard, each contact's details loaded from
// the phone) beside packing_ms (the same members packed into the package) in the same run.
// BM_ProgressDialog runs the progress dialog offscreen (the contacts' details are cached by
// then): its wall time, progress_posts (one per item and per packed chunk) and
// max_ui_stall_ms (the longest gap between 1 ms ticks of the dialog thread's event loop
// during the run).
// The outside reference of BM_WritersAndPacking, measured on the members the run wrote:
// adb_pull_ms, the same bytes (member_bytes) pulled from a simulated phone with Debian's
// "adb pull", beside writers_ms; zlib_ms, the same bytes compressed by zlib in the package's
// pieces, beside packing_ms.
// Run: build/bench/backup_run_bench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/backup/backup_kind.h"
#include "app/backup/backup_run.h"
#include "app/backup/new_backup_dialog.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/skin_objects.h"
#include "bench/adb_reference.h"
#include "bench/backup/zlib_reference.h"
#include "common/contact_system.h"
#include "common/korlib.h"
#include "common/session.h"
#include "common/short_msg_system.h"
#include "outside/qorvel/qorvel.h"
#include "phonesim/modules/contacts_section.h"
#include "phonesim/modules/sms_section.h"
#include "phonesim/simulator.h"
#include "platform/base/text_convert.h"
#include "platform/base/work_folder.h"
#include "testsupport/temp_folders.h"

namespace {

namespace fs = std::filesystem;
using namespace vexa::backup;

constexpr const char* kAddress = "127.0.61.91";
constexpr int kMessages = 50000;
constexpr int kContacts = 5000;
constexpr int kMask = KindBit(BACKUP_KIND_CONTACTS) | KindBit(BACKUP_KIND_SMS);

void FillPhone(vexa::phonesim::PhoneStore& store) {
    auto lock = store.Lock();
    auto& sms = store.Section<vexa::phonesim::SmsSection>();
    for (int i = static_cast<int>(sms.Messages().size()); i < kMessages; ++i) {
        vexa::phonesim::StoredSms message;
        message.number = "1380" + std::to_string(1000000 + (i * 7919) % 5000);
        message.date = 1700000000000 + static_cast<std::int64_t>(i) * 61000;
        message.status = static_cast<std::uint8_t>(1 + i % 2);
        message.text = "晚上七点在老地方见，记得带上上次说的那本书。Dinner at seven!";
        sms.Store(std::move(message));
    }
    auto& contacts = store.Section<vexa::phonesim::ContactsSection>();
    AddSampleContacts(contacts, 2, kContacts - static_cast<int>(contacts.Contacts().size()));
}

struct Rig {
    vexa::test::TempFolders folders;
    vexa::phonesim::PhoneSimulator phone{vexa::phonesim::SimulatorOptions{kAddress, 0}};
    std::unique_ptr<DeviceGuardState> guard;
    std::unique_ptr<vexa::bench::AdbReference> adb;
    vexa::TSession* session = nullptr;
    bool ready = false;

    Rig() {
        phone.Store().UseSamplePhone(3);
        FillPhone(phone.Store());
        if (!phone.Start() || !phone.Discovery().Start(kAddress, 0)) {
            return;
        }
        folders.WriteFile("program/Korlib.ini",
                          "[phone]\nChannelPort=" + std::to_string(phone.ProtocolPort()) +
                              "\n[discovery]\nAddress=" + kAddress +
                              "\nPort=" + std::to_string(phone.Discovery().Port()) + "\n");
        vexa::IConnectionManager* bridge = korInitialize();
        int error = -1;
        session = bridge ? bridge->OpenWifiSession(L"1234", &error) : nullptr;
        const char* bin = std::getenv("VEXA_BIN_DIR");
        if (!session || !vexa::app::LoadAppSkin(vexa::text::Utf8ToWide(
                            std::string(bin ? bin : "bin") + "/skin/config.xml"))) {
            return;
        }
        guard = std::make_unique<DeviceGuardState>();
        adb = std::make_unique<vexa::bench::AdbReference>(folders.root() + "/adb-phone");
        ready = session->GetContactSystem()->LoadSimpleAll() == 0 &&
                session->GetShortMsgSystem()->ListAll() == 0 &&
                session->GetShortMsgSystem()->GetCount() >= kMessages;
    }
    ~Rig() {
        guard.reset();
        korCleanup();
    }
};

Rig& TheRig() {
    static Rig rig;
    return rig;
}

struct NullSink : BackupRunSink {
    void KindStarted(int, int) override {}
    void KindProgress(int, int, int) override { ++posts; }
    void KindEnded(int, int, int) override {}
    void PackingStarted() override {}
    void PackingProgress(int, int) override { ++posts; }
    int posts = 0;
};

double MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

void BM_WritersAndPacking(benchmark::State& state) {
    Rig& rig = TheRig();
    if (!rig.ready) {
        state.SkipWithError("no phone session");
        return;
    }
    double writers = 0;
    double packing = 0;
    double adbPull = -1;
    double zlib = -1;
    std::size_t memberBytes = 0;
    NullSink sink;
    for (auto _ : state) {
        auto staging = vexa::platform::PrivateWorkFolder("backup-bench", rig.folders.root());
        BackupCancelFlags cancel;
        BackupRun run(rig.session, kMask, staging->path(), cancel, sink);
        const auto start = std::chrono::steady_clock::now();
        run.WriteAll();
        writers = MsSince(start);
        const auto packStart = std::chrono::steady_clock::now();
        if (!run.Pack(vexa::text::Utf8ToWide(rig.folders.root() + "/bench.bkg"))) {
            state.SkipWithError("the package was not written");
            return;
        }
        packing = MsSince(packStart);
        state.PauseTiming();
        vexa::bench::ZlibReference reference(staging->path());
        memberBytes = reference.bytes();
        zlib = reference.DeflateMs();
        adbPull = rig.adb->ready() ? rig.adb->PullCopyOfMs(staging->path()) : -1;
        state.ResumeTiming();
    }
    if (adbPull < 0 || zlib < 0) {
        state.SkipWithError("the outside reference did not run (adb or zlib)");
        return;
    }
    state.counters["writers_ms"] = writers;
    state.counters["packing_ms"] = packing;
    state.counters["adb_pull_ms"] = adbPull;
    state.counters["zlib_ms"] = zlib;
    state.counters["member_bytes"] = static_cast<double>(memberBytes);
    state.counters["progress_posts"] = sink.posts;
    state.SetItemsProcessed(static_cast<std::int64_t>(kMessages + kContacts) * state.iterations());
}
BENCHMARK(BM_WritersAndPacking)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_ProgressDialog(benchmark::State& state) {
    Rig& rig = TheRig();
    if (!rig.ready) {
        state.SkipWithError("no phone session");
        return;
    }
    double stallMs = 0;
    int posts = 0;
    for (auto _ : state) {
        const std::wstring package = vexa::text::Utf8ToWide(rig.folders.root() + "/dialog.bkg");
        CNewBackUpDialog dialog(kMask, package);
        // Ends the dialog as soon as its finish button shows.
        QTimer finish;
        QObject::connect(&finish, &QTimer::timeout, [&] {
            IPlugin* button = GetPluginByName(dialog.GetSafeHwnd(), L"finish_button");
            if (button && Plugin_IsVisible(button)) {
                dialog.EndDialog(IDOK);
            }
        });
        finish.start(5);
        QElapsedTimer sinceTick;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            stallMs = std::max(stallMs, static_cast<double>(sinceTick.nsecsElapsed()) / 1e6);
            sinceTick.restart();
        });
        sinceTick.start();
        tick.start(1);
        if (dialog.DoModal() != IDOK) {
            state.SkipWithError("the backup did not finish");
            return;
        }
        tick.stop();
        posts = dialog.ProgressPosts();
    }
    state.counters["progress_posts"] = posts;
    state.counters["max_ui_stall_ms"] = stallMs;
}
BENCHMARK(BM_ProgressDialog)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
