// The restore of 5,000 contacts, 20,000 short messages, 20,000 calls and 1,000 bookmarks
// into the simulated phone through a Wi-Fi session, from a package made by the backup of the
// same phone. The argument is the phone's wait before every reply in milliseconds (0, and a
// few as over a slow link). Per kind: wall_ms (the kind's reader: parse, delete, write) and
// requests (those the phone answered during it); beside them in the same run, parse_ms: the
// member file parsed alone into the phone data objects, as the reader does first.
// The outside reference, on the same unpacked members (member_bytes): unpack_ms, the package
// unpacked into the staging folder, beside zlib_ms, the same bytes inflated by zlib in the
// package's pieces; restore_ms, all kinds' readers, beside adb_push_ms, the same bytes pushed
// to a simulated phone with Debian's "adb push" (the restore's direction of "adb pull").
// Run: build/bench/restore_run_bench
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "app/backup/backup_kind.h"
#include "app/backup/backup_run.h"
#include "app/backup/restore_run.h"
#include "app/contacts/csv/call_record_csv.h"
#include "app/files/backup/backup_package.h"
#include "app/files/backup/backup_records.h"
#include "app/files/backup/record_stream_file.h"
#include "app/messages/files/sms_csv_file.h"
#include "bench/adb_reference.h"
#include "bench/backup/zlib_reference.h"
#include "common/bookmark.h"
#include "common/bookmark_system.h"
#include "common/call_record.h"
#include "common/call_record_system.h"
#include "common/contact_system.h"
#include "common/korlib.h"
#include "common/package_stream.h"
#include "common/phone_modules.h"
#include "common/session.h"
#include "common/short_msg.h"
#include "common/short_msg_system.h"
#include "outside/brisk/brisk.h"
#include "phonesim/modules/bookmark_section.h"
#include "phonesim/modules/call_log_section.h"
#include "phonesim/modules/contacts_section.h"
#include "phonesim/modules/sms_section.h"
#include "phonesim/simulator.h"
#include "platform/base/text_convert.h"
#include "platform/base/work_folder.h"
#include "testsupport/temp_folders.h"

namespace {

namespace fs = std::filesystem;
using namespace vexa::backup;

// Sets up one simulated phone, one session and one package, then times unpacking that package and
// reading its members back into the phone. The rig is built on the first call of TheRig and shared
// by both runs of BM_Restore, so the second run starts from the phone as the first restore left
// it. Inside the rig the order matters: the phone is filled and its handlers wrapped before it
// starts, and its lists are loaded before the backup writes the package. The reply delay is one
// integer in the rig that BM_Restore sets and the wrapped handlers read. Reference figures and the
// separate parsing run while the benchmark's timer is paused.
constexpr const char* kAddress = "127.0.61.92";
constexpr int kContacts = 5000;
constexpr int kMessages = 20000;
constexpr int kCalls = 20000;
constexpr int kBookmarks = 1000;
constexpr int kMask = KindBit(BACKUP_KIND_CONTACTS) | KindBit(BACKUP_KIND_SMS) |
                      KindBit(BACKUP_KIND_CALL_LOG) | KindBit(BACKUP_KIND_BOOKMARKS);

// Tops the phone up to the wanted totals instead of adding them: each loop starts at the number of
// items already present. With 10 calls in the store, the call loop adds 19,990.
void FillPhone(vexa::phonesim::PhoneStore& store) {
    using namespace vexa::phonesim;
    // Held to the end of the function, so all four sections are filled under one lock.
    auto lock = store.Lock();
    auto& sms = store.Section<SmsSection>();
    for (int i = static_cast<int>(sms.Messages().size()); i < kMessages; ++i) {
        StoredSms message;
        // 7919 and 5000 share no factor, so 5000 messages in a row get 5000 different numbers
        // before the sequence repeats. For i = 2, 15838 % 5000 is 838 and the number is
        // 13801000838.
        message.number = "1380" + std::to_string(1000000 + (i * 7919) % 5000);
        // The cast makes the product 64-bit. As an int it would overflow from i = 35205, should
        // kMessages be raised that far.
        message.date = 1700000000000 + static_cast<std::int64_t>(i) * 61000;
        // Alternates 1 for even i and 2 for odd i.
        message.status = static_cast<std::uint8_t>(1 + i % 2);
        message.text = "晚上七点在老地方见，记得带上上次说的那本书。";
        sms.Store(std::move(message));
    }
    auto& contacts = store.Section<ContactsSection>();
    AddSampleContacts(contacts, 2, kContacts - static_cast<int>(contacts.Contacts().size()));
    auto& calls = store.Section<CallLogSection>().calls;
    for (int i = static_cast<int>(calls.size()); i < kCalls; ++i) {
        PhoneCall call;
        call.id = 100000 + i;
        // 31 and 7000 share no factor, so the calls spread over 7000 numbers. For i = 300, 9300 %
        // 7000 is 2300 and the number is 13901002300.
        call.number = "1390" + std::to_string(1000000 + (i * 31) % 7000);
        call.date = 1700000000000 + static_cast<std::int64_t>(i) * 37000;
        // Runs from 0 to 599, so calls of zero duration are among the data.
        call.duration = i % 600;
        call.type = static_cast<std::uint8_t>(1 + i % 3);
        calls.push_back(call);
    }
    auto& bookmarks = store.Section<BookmarkSection>().bookmarks;
    for (int i = static_cast<int>(bookmarks.size()); i < kBookmarks; ++i) {
        PhoneBookmark bookmark;
        bookmark.id = 100000 + i;
        bookmark.title = "书签 " + std::to_string(i);
        bookmark.url = "http://example.com/" + std::to_string(i);
        bookmarks.push_back(bookmark);
    }
}

// Wraps every handler of the data modules so that the phone waits before it answers.
void AddReplyDelay(vexa::phonesim::HandlerRegistry& handlers, const int* delayMs) {
    // Handlers of modules outside this list keep answering without the wait.
    for (const int module :
         {module_contact, module_group, module_sms, module_call_log, module_bookmark}) {
        // Tries all 256 values an operation byte can have. The counter is an int because a
        // std::uint8_t would wrap from 255 to 0 and the loop would not end.
        for (int operation = 0; operation < 256; ++operation) {
            auto handler = handlers.Find(static_cast<std::uint8_t>(module),
                                         static_cast<std::uint8_t>(operation));
            if (!handler) {
                continue;
            }
            // The wrapper captures the found handler by value and calls that copy. Calling this
            // function twice on one registry would wrap the wrappers and double the wait.
            handlers.Register(
                static_cast<std::uint8_t>(module), static_cast<std::uint8_t>(operation),
                [handler, delayMs](const vexa::phonesim::Request& request,
                                   vexa::phonesim::PhoneStore& store) {
                    // Read through the pointer at each request, so a new delay takes effect
                    // without registering the handlers again. The integer must outlive the
                    // handlers' use.
                    if (*delayMs > 0) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(*delayMs));
                    }
                    return handler(request, store);
                });
        }
    }
}

// Discards all progress, so one sink serves the backup, the unpacking and the restore, and the
// timings hold no display work.
struct NullSink : BackupRunSink {
    void KindStarted(int, int) override {}
    void KindProgress(int, int, int) override {}
    void KindEnded(int, int, int) override {}
    void PackingStarted() override {}
    void PackingProgress(int, int) override {}
};

// The constructor returns early when a step fails, which leaves ready false, and BM_Restore then
// skips. The session is a plain pointer that the rig does not delete. The destructor's body runs
// before the members are destroyed, so korCleanup is called while the simulator and the folders
// still exist.
struct Rig {
    vexa::test::TempFolders folders;
    vexa::phonesim::PhoneSimulator phone{vexa::phonesim::SimulatorOptions{kAddress, 0}};
    vexa::TSession* session = nullptr;
    std::unique_ptr<vexa::bench::AdbReference> adb;
    std::wstring package;
    // Items per kind as the backup counted them, handed to RestoreRun later.
    std::map<int, int> counts;
    // Stays 0 while the rig is built, so making the package is not slowed.
    int delayMs = 0;
    bool ready = false;

    Rig() {
        phone.Store().UseSamplePhone(3);
        FillPhone(phone.Store());
        AddReplyDelay(phone.Handlers(), &delayMs);
        if (!phone.Start() || !phone.Discovery().Start(kAddress, 0)) {
            return;
        }
        // Written once both servers run, because they were started with port 0 and their ports are
        // asked from them here, and before korInitialize is called.
        folders.WriteFile("program/Korlib.ini",
                          "[phone]\nChannelPort=" + std::to_string(phone.ProtocolPort()) +
                              "\n[discovery]\nAddress=" + kAddress +
                              "\nPort=" + std::to_string(phone.Discovery().Port()) + "\n");
        vexa::IConnectionManager* bridge = korInitialize();
        int error = -1;
        session = bridge ? bridge->OpenWifiSession(L"1234", &error) : nullptr;
        // The first three calls report success as 0, but the bookmark system's ListAll reports it
        // as true, hence the different test.
        if (!session || session->GetContactSystem()->LoadSimpleAll() != 0 ||
            session->GetShortMsgSystem()->ListAll() != 0 ||
            session->GetCallRecordSystem()->ListAll() != 0 ||
            !session->GetBookmarkSystem()->ListAll()) {
            return;
        }
        auto staging = vexa::platform::PrivateWorkFolder("b", folders.root());
        BackupCancelFlags none;
        NullSink sink;
        BackupRun run(session, kMask, staging->path(), none, sink);
        // Writes the member files into the staging folder, which Pack needs. The package itself
        // goes to the root folder, beside the staging folder.
        run.WriteAll();
        package = vexa::text::Utf8ToWide(folders.root() + "/bench.bkg");
        if (!run.Pack(package)) {
            return;
        }
        // Copied out because the run is local to this constructor.
        for (int kind = 0; kind < kBackupKindCount; ++kind) {
            counts[kind] = run.Count(kind);
        }
        // A reference that is not ready does not clear the rig's own flag; BM_Restore asks for it
        // separately.
        adb = std::make_unique<vexa::bench::AdbReference>(folders.root() + "/adb-phone");
        ready = true;
    }
    ~Rig() { korCleanup(); }
};

Rig& TheRig() {
    static Rig rig;
    return rig;
}

double MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// The member parsed alone into phone data objects, in milliseconds.
double ParseMs(int kind, const std::string& folder) {
    const std::wstring path =
        vexa::text::Utf8ToWide(folder + "/" + vexa::text::WideToUtf8(KindMemberName(kind)));
    const auto start = std::chrono::steady_clock::now();
    // Each case closes its scope before the clock is read, so destroying the parsed objects counts
    // in the figure as well.
    switch (kind) {
        case BACKUP_KIND_CONTACTS: {
            VCardList cards;
            cards.Load(path.c_str());
            // Keeps the compiler from dropping the count as an unused result.
            benchmark::DoNotOptimize(cards.GetCount());
            break;
        }
        case BACKUP_KIND_SMS: {
            CMsgImAndExport file;
            file.ImportMsg(path);
            for (int i = 0; i < file.GetMsgCount(); ++i) {
                vexa::ShortMsg message;
                file.GetMsgItem(&message, i);
            }
            break;
        }
        case BACKUP_KIND_CALL_LOG: {
            CallRecordCsv table;
            table.LoadFromFile(path);
            for (std::size_t i = 0; i < table.RecordCount(); ++i) {
                vexa::CallRecord record;
                table.FillRecord(i, record);
            }
            break;
        }
        case BACKUP_KIND_BOOKMARKS: {
            CPackageStream stream;
            std::uint32_t count = 0;
            LoadStreamFromFile(stream, path);
            // The count stands ahead of the records in the stream, so it must be read first.
            ReadRecordCount(stream, kMinBookmarkRecord, count);
            for (std::uint32_t i = 0; i < count; ++i) {
                vexa::Bookmark bookmark;
                CWebMarkExport().Read(stream, bookmark);
            }
            break;
        }
        default:
            break;
    }
    return MsSince(start);
}

// Calls TheRig before the timed loop, so building the phone and the package is outside the
// measurement. A failure at any stage skips the run with a message instead of reporting partial
// counters.
void BM_Restore(benchmark::State& state) {
    Rig& rig = TheRig();
    if (!rig.ready) {
        state.SkipWithError("no phone session or package");
        return;
    }
    rig.delayMs = static_cast<int>(state.range(0));
    std::map<int, double> wall;
    std::map<int, double> parse;
    std::map<int, std::size_t> requests;
    double unpack = 0;
    double restore = 0;
    double zlib = -1;
    double adbPush = -1;
    std::size_t memberBytes = 0;
    for (auto _ : state) {
        auto staging = vexa::platform::PrivateWorkFolder("r", rig.folders.root());
        // Summed over the kinds below, so it restarts with each iteration; the other figures are
        // overwritten.
        restore = 0;
        const auto unpackStart = std::chrono::steady_clock::now();
        BackupPackage* package = BackupPackage::Open(rig.package.c_str());
        NullSink sink;
        if (!package || !UnpackPackage(*package, staging->path(), sink)) {
            state.SkipWithError("the package did not unpack");
            return;
        }
        package->Release();
        unpack = MsSince(unpackStart);
        state.PauseTiming();
        vexa::bench::ZlibReference reference(staging->path());
        memberBytes = reference.bytes();
        // No DeflateMs call came before on this object, so InflateMs compresses the pieces first.
        // Its clock starts after that, and the figure holds the inflating alone.
        zlib = reference.InflateMs();
        // -1 marks a missing figure and is tested after the loop, as 0 could be a real time.
        adbPush = rig.adb->ready() ? rig.adb->PushMs(staging->path()) : -1;
        state.ResumeTiming();
        BackupCancelFlags none;
        RestoreRun run(rig.session, kMask, rig.counts, staging->path(), 0, none, sink);
        for (const int kind :
             {BACKUP_KIND_CONTACTS, BACKUP_KIND_SMS, BACKUP_KIND_CALL_LOG, BACKUP_KIND_BOOKMARKS}) {
            // The simulator's request count keeps running, so a kind's share is a difference: 40
            // before and 90 after gives 50.
            const std::size_t before = rig.phone.Requests().Count();
            const auto start = std::chrono::steady_clock::now();
            if (run.ReadKind(kind) != kItemDone) {
                state.SkipWithError("a kind was not restored");
                return;
            }
            wall[kind] = MsSince(start);
            restore += wall[kind];
            requests[kind] = rig.phone.Requests().Count() - before;
            state.PauseTiming();
            // Runs after the kind's wall time and requests are taken, so it enters neither, and on
            // the same files the reader has just used.
            parse[kind] = ParseMs(kind, staging->path());
            state.ResumeTiming();
        }
    }
    if (zlib < 0 || adbPush < 0) {
        state.SkipWithError("the outside reference did not run (adb or zlib)");
        return;
    }
    state.counters["unpack_ms"] = unpack;
    state.counters["zlib_ms"] = zlib;
    state.counters["restore_ms"] = restore;
    state.counters["adb_push_ms"] = adbPush;
    state.counters["member_bytes"] = static_cast<double>(memberBytes);
    const std::map<int, const char*> names = {{BACKUP_KIND_CONTACTS, "contacts"},
                                              {BACKUP_KIND_SMS, "sms"},
                                              {BACKUP_KIND_CALL_LOG, "calls"},
                                              {BACKUP_KIND_BOOKMARKS, "bookmarks"}};
    for (const auto& [kind, name] : names) {
        state.counters[std::string(name) + "_wall_ms"] = wall[kind];
        state.counters[std::string(name) + "_requests"] = static_cast<double>(requests[kind]);
        state.counters[std::string(name) + "_parse_ms"] = parse[kind];
    }
}
// Two runs of one restore each, with waits of 0 and 3 ms. Real time is needed because waiting for
// the phone uses hardly any processor time: 100 requests sent one after another at 3 ms add at
// least 300 ms.
BENCHMARK(BM_Restore)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
