// The transfers of the task centre: downloads from the simulated download server, and the
// push and install against a phone whose storages and answers each test sets.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <thread>

#include "app/apps/task/task_factory.h"
#include "app/apps/task/task_kinds.h"
#include "app/apps/task/task_manager.h"
#include "app/apps/task/tests/fake_task_phone.h"
#include "app/apps/task/tests/task_manager_fixture.h"
#include "outside/apsis/tools/test_apk.h"
#include "platform/base/text_convert.h"
#include "testsupport/service_simulator_fixture.h"

namespace vexa::task::test {
namespace {

using servicesim::Fault;
using text::Utf8ToWide;
using text::WideToUtf8;
using namespace std::chrono_literals;

// 10 MiB (10 * 1024 * 1024). This much must stay free on the phone's data storage after the
// package's own size is taken off, or the package is pushed elsewhere. Exactly this amount is
// still enough.
constexpr std::int64_t kReserve = 10485760;

// Reads in binary so that bytes come back unchanged. A file that can't be opened reads as an empty
// string instead of failing, and the polling loop of the stopped download relies on that while its
// file does not exist yet.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TaskTransferTest : public vexa::test::ServiceSimulatorTest {
  protected:
    // curl's global state belongs to the whole process, so it is set up once, before a test starts
    // a thread that downloads, and released after the last test.
    static void SetUpTestSuite() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    static void TearDownTestSuite() { curl_global_cleanup(); }

    // The base fixture comes first because it starts the services whose address the tests use. The
    // keep file makes sure that the files folder is there before a download opens its target in
    // it.
    void SetUp() override {
        ServiceSimulatorTest::SetUp();
        folders_.WriteFile("files/keep", "");
        phone_ = std::make_shared<FakePhone>();
        // The phone starts offline. A test that pushes something has to switch the connection on
        // itself.
        phone_->connected = false;
        TaskManager::Links links;
        links.phone = phone_;
        // The lambda holds its own share of the phone, so the manager can ask as long as it keeps
        // the link. It asks the phone each time, so a test can flip the connection in the middle.
        links.isPhoneConnected = [phone = phone_] { return phone->IsConnected(); };
        // The pools stay idle: each test runs the transfer it looks at on its own thread.
        links.transfer = std::make_shared<RecordingTransfer>();
        // Loading creates the instance that the next line registers with, so the observer can't be
        // added earlier.
        TaskManager::Load(std::move(links));
        TaskManager::Instance()->AddObserver(&observer_);
    }
    // The reverse of SetUp: the observer leaves while the manager still exists, and the manager
    // goes before the services its tasks talk to.
    void TearDown() override {
        TaskManager::Instance()->RemoveObserver(&observer_);
        TaskManager::Shutdown();
        ServiceSimulatorTest::TearDown();
    }

    std::string Address(const std::string& path) const { return services_.BaseAddress() + path; }
    std::string LocalPath(const std::string& name) const {
        return folders_.root() + "/files/" + name;
    }

    // Builds a task that the test owns and runs itself. A plain name is placed in the files
    // folder, while a name beginning with a slash is used as it stands, which lets a test aim at a
    // device such as /dev/full. The name must not be empty, because its first character is read.
    std::unique_ptr<TaskBase> Download(const wchar_t* type, const std::string& address,
                                       const std::string& localName) {
        auto factory = CreateTaskFactory(type);
        factory->SetInternetUri(Utf8ToWide(address).c_str());
        factory->SetName(L"sample");
        factory->SetLocalFile(
            Utf8ToWide(localName.front() == '/' ? localName : LocalPath(localName)).c_str());
        return factory->CreateTask();
    }

    // A package task waiting for its install, from an APK of that package on the PC.
    std::unique_ptr<TaskPackage> LocalPackage(const std::string& package) {
        // The empty file is written only to get its full path in the test's folder; the next step
        // fills it with a real APK.
        const std::string path = folders_.WriteFile("files/" + package + ".apk", "");
        EXPECT_TRUE(apsis::WriteTestApk(path, package, 3, "3.0", "Sample", {}, ""));
        auto factory = CreateTaskFactory(L"package");
        factory->SetLocalFile(Utf8ToWide(path).c_str());
        std::unique_ptr<TaskBase> task = factory->CreateTask();
        // Ownership moves from the base pointer to the derived one without a type check. This
        // holds only as long as the factory for "package" creates a TaskPackage.
        return std::unique_ptr<TaskPackage>(static_cast<TaskPackage*>(task.release()));
    }

    // Writes a theme of exactly the given number of bytes, where 0 gives an empty file. The
    // Chinese file name takes the path through the UTF-8 and wide text conversions. Each call
    // overwrites the same file.
    std::unique_ptr<TaskBase> LocalTheme(std::uint64_t size) {
        const std::string path = folders_.WriteFile("files/水墨.theme", std::string(size, 't'));
        auto factory = CreateTaskFactory(L"theme");
        factory->SetLocalFile(Utf8ToWide(path).c_str());
        return factory->CreateTask();
    }

    const std::string kApk = std::string(servicesim::kDownloadApkFolder) + "org.sample.notes.apk";
    std::shared_ptr<FakePhone> phone_;
    RecordingObserver observer_;
};

TEST_F(TaskTransferTest, AWholeDownloadLosesItsTempEndingAndWaitsForTheInstall) {
    auto task = Download(L"package", Address(kApk), "notes.apk.temp");
    ASSERT_TRUE(task->Download());
    EXPECT_EQ(task->GetState(), TASK_STATE_WAIT_INSTALL);
    EXPECT_EQ(WideToUtf8(task->localFile), LocalPath("notes.apk"));
    // Compared inside EXPECT_TRUE so that a mismatch does not print two binary files into the test
    // log.
    EXPECT_TRUE(ReadAll(LocalPath("notes.apk")) == services_.Downloads().File(kApk));
    EXPECT_EQ(task->localFileSize, services_.Downloads().File(kApk).size());
    EXPECT_EQ(task->percent.load(), 100);
    const std::vector<int> events = observer_.EventsOf(task.get());
    // An ASSERT, because front() and back() may not be called on an empty vector. How many
    // progress events lie between the first and the last depends on how the data arrives, so only
    // the two ends are checked.
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.front(), DOWNLOAD_STARTED);
    EXPECT_EQ(events.back(), DOWNLOADED);
    // A second run of the same task downloads nothing.
    EXPECT_FALSE(task->Download());
}

TEST_F(TaskTransferTest, ADownloadOfUnknownLengthLeavesThePercentAlone) {
    // A chunked answer carries no total length, so there is nothing to work a percentage out from.
    // The percent stays 0 even when the file is complete, while the size is still counted from the
    // bytes received.
    services_.Downloads().SetChunked(true);
    auto task = Download(L"package", Address(kApk), "chunked.apk.temp");
    ASSERT_TRUE(task->Download());
    EXPECT_EQ(task->percent.load(), 0);
    EXPECT_EQ(task->localFileSize, services_.Downloads().File(kApk).size());
    EXPECT_TRUE(ReadAll(LocalPath("chunked.apk")) == services_.Downloads().File(kApk));
    for (const int event : observer_.EventsOf(task.get()))
        EXPECT_NE(event, PROGRESS);
}

TEST_F(TaskTransferTest, AResumeAsksForTheRestAndAWholeAnswerStartsTheFileAgain) {
    const std::string file = services_.Downloads().File(kApk);
    // Both rounds send the same request and differ in the answer. With the range honoured, the
    // rest is appended to the 3000 good bytes. With the range ignored, the whole file arrives and
    // has to replace the 3000 bytes; appending it would leave a file 3000 bytes too long that
    // begins with x.
    for (const bool ignoreRange : {false, true}) {
        SCOPED_TRACE(ignoreRange);
        services_.Downloads().SetIgnoreRange(ignoreRange);
        // Emptied in each round so that the first matching entry below is this round's request.
        services_.Log().Clear();
        // The first 3000 bytes as a broken-off download left them, or 3000 bytes of
        // something else when the server will send the whole file.
        folders_.WriteFile("files/resume.apk.temp",
                           ignoreRange ? std::string(3000, 'x') : file.substr(0, 3000));
        auto task = Download(L"package", Address(kApk), "resume.apk.temp");
        ASSERT_TRUE(task->Download());
        EXPECT_EQ(services_.Log().Matching(kApk).at(0).Header("range"), "bytes=3000-");
        EXPECT_TRUE(ReadAll(LocalPath("resume.apk")) == file);
        EXPECT_EQ(task->localFileSize, file.size());
        // The second round has to produce the file itself; a leftover from the first would pass
        // the comparison.
        std::remove(LocalPath("resume.apk").c_str());
    }
}

TEST_F(TaskTransferTest, FailedDownloadsKeepThePartialFileUntouched) {
    struct Case {
        const char* what;
        std::string path;
        Fault fault;
    };
    // The third case starts at an ordinary web address whose answer points to a local file.
    // Following it would copy a file of the PC into the download, so it has to fail like an error
    // status.
    const std::vector<Case> cases = {
        {"404", "/store/apk/none.apk", Fault::kNone},
        {"500", kApk, Fault::kError500},
        {"redirect to a local file", servicesim::kDownloadFileRedirectPath, Fault::kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        services_.Faults().Set({c.fault, ""});
        // Rewritten for each case. The 3000 known bytes show both kinds of damage: an error page
        // appended to them and a truncation before the answer was judged.
        folders_.WriteFile("files/failed.temp", std::string(3000, 'p'));
        auto task = Download(L"package", Address(c.path), "failed.temp");
        EXPECT_FALSE(task->Download());
        EXPECT_EQ(task->GetState(), TASK_STATE_ERROR);
        EXPECT_EQ(task->taskError, TASK_ERROR_DOWNLOAD);
        EXPECT_EQ(task->GetErrorText(), L"下载失败");
        EXPECT_EQ(ReadAll(LocalPath("failed.temp")), std::string(3000, 'p'));
        EXPECT_EQ(observer_.EventsOf(task.get()).back(), TASK_FAILED);
    }
    services_.Faults().Clear();
}

TEST_F(TaskTransferTest, AStoppedDownloadPausesWithItsPartialFile) {
    services_.Faults().Set({Fault::kStall, kApk});
    folders_.WriteFile("files/keep", "");
    auto task = Download(L"package", Address(kApk), "stopped.temp");
    // Download() does not return while the server stalls, so it gets its own thread. The test
    // thread then polls for up to 5 seconds (500 rounds of 10 ms) until some bytes are on disk,
    // because stopping earlier would leave no partial file to check.
    std::thread download([&] { task->Download(); });
    // Half the file arrives, then the server stalls.
    for (int i = 0; i < 500 && ReadAll(LocalPath("stopped.temp")).empty(); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(task->Stop());
    // The state and the last event are final only once the download thread has ended, so the join
    // comes before the checks.
    download.join();
    services_.Faults().Clear();
    EXPECT_EQ(task->GetState(), TASK_STATE_DOWNLOAD_PAUSED);
    EXPECT_EQ(observer_.EventsOf(task.get()).back(), DOWNLOAD_PAUSED);
    const std::string partial = ReadAll(LocalPath("stopped.temp"));
    EXPECT_FALSE(partial.empty());
    // With start position 0, rfind can match only at the beginning, so this tests that the partial
    // file is a prefix of the served one and can be resumed.
    EXPECT_TRUE(services_.Downloads().File(kApk).rfind(partial, 0) == 0);
}

TEST_F(TaskTransferTest, AFullDiskIsReported) {
    // On Linux /dev/full can be opened, but each write to it fails with "no space left on device",
    // which gives a full disk without filling one.
    auto task = Download(L"wallpaper", Address("/store/wallpaper/sky.jpg"), "/dev/full");
    EXPECT_FALSE(task->Download());
    EXPECT_EQ(task->GetState(), TASK_STATE_ERROR);
    // The notice concerns the PC and carries no task, so EventsOf(task) would not find it and the
    // whole event list is searched.
    bool diskFull = false;
    for (const auto& seen : observer_.Events())
        diskFull = diskFull || (seen.event == DISK_FULL && seen.task == nullptr);
    EXPECT_TRUE(diskFull);
}

TEST_F(TaskTransferTest, APackageGoesWhereTheReserveAndTheInstallPlaceSay) {
    struct Case {
        const char* what;
        int place;
        std::int64_t dataFreeAboveSize;  // free data space minus the package's size
        std::int64_t sdFree;
        const wchar_t* target;
    };
    // With place 0 the free data space decides. For a package of 2000 bytes, 10487760 free bytes
    // keep it in /data/local/tmp, and 10487759 send it to /mnt/sdcard. With place 1 the external
    // card is taken if it has room, here 1 << 30 bytes or 1 GiB; with none free the package falls
    // back to /mnt/sdcard.
    const std::vector<Case> cases = {
        {"reserve exactly", 0, kReserve, 0, L"/data/local/tmp/vexaasst_temp.apk"},
        {"one byte short", 0, kReserve - 1, 0, L"/mnt/sdcard/vexaasst_temp.apk"},
        {"SD card with room", 1, 0, 1 << 30, L"/mnt/sdcard/external_sd/vexaasst_temp.apk"},
        {"no SD card", 1, 0, 0, L"/mnt/sdcard/vexaasst_temp.apk"},
    };
    phone_->connected = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written before the install of each round, because the place is a setting and not a
        // property of the task.
        WriteSettings("[options]\nInstallPlaceOption=" + std::to_string(c.place) + "\n");
        auto task = LocalPackage("org.sample.notes");
        // The size of the generated APK is not fixed, so the free space is built from the task's
        // own file size. That keeps the one-byte boundary exact.
        phone_->dataFree = c.dataFreeAboveSize + static_cast<std::int64_t>(task->localFileSize);
        phone_->sdFree = c.sdFree;
        // The phone is shared by all rounds, so the lists that are checked as a whole are emptied.
        // The list of removed files is not, which is why only its last entry is looked at.
        phone_->pushes.clear();
        phone_->installed.clear();
        ASSERT_TRUE(task->Install());
        ASSERT_EQ(phone_->pushes.size(), 1u);
        EXPECT_EQ(phone_->pushes[0], c.target);
        // The pushed copy is temporary: it has to be deleted from the phone again, at the very
        // path it was pushed to.
        EXPECT_EQ(phone_->removed.back(), c.target);
        EXPECT_EQ(phone_->installed, std::vector<std::wstring>{c.target});
        EXPECT_EQ(task->remotePath, c.target);
    }
}

TEST_F(TaskTransferTest, InstallFailuresAndTheirCodes) {
    auto refused = LocalPackage("org.sample.notes");
    phone_->connected = true;
    // The package reaches the phone and the phone refuses it. That counts as an install error, and
    // the phone's code is passed on unchanged.
    phone_->installCode = 7;
    EXPECT_FALSE(refused->Install());
    EXPECT_EQ(refused->GetState(), TASK_STATE_ERROR);
    EXPECT_EQ(refused->taskError, TASK_ERROR_INSTALL);
    EXPECT_EQ(refused->errorCode, 7);

    auto offline = LocalPackage("org.sample.notes");
    // The refusal code set above stays in place, yet this task must report an upload error with
    // the disconnected code: it fails before an install is tried.
    phone_->connected = false;
    EXPECT_FALSE(offline->Install());
    EXPECT_EQ(offline->taskError, TASK_ERROR_UPLOAD);
    EXPECT_EQ(offline->errorCode, ERROR_DISCONNECTED);

    auto guarded = LocalPackage("org.sample.notes");
    phone_->connected = true;
    // Here the phone is connected, but its guard turns the push down. The task reports this as an
    // upload error for lack of space.
    phone_->guardAllows = false;
    EXPECT_FALSE(guarded->Install());
    EXPECT_EQ(guarded->taskError, TASK_ERROR_UPLOAD);
    EXPECT_EQ(guarded->errorCode, UPLOAD_ERROR_NO_SPACE);
}

TEST_F(TaskTransferTest, AnUpgradeBringingAnotherAppStaysRefusedWhenItIsContinued) {
    auto upgrade = LocalPackage("org.other.app");
    // The task is meant to upgrade org.wanted.app while its APK contains org.other.app, so the
    // names differ from the start.
    upgrade->packageName = upgrade->upgradePackage = L"org.wanted.app";
    phone_->connected = true;
    // The second attempt matters because the first could leave traces. If it had put the APK's own
    // name into the task, the names would agree on the next try and the wrong app would be
    // installed.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        if (attempt > 0) {
            // "继续": the failed install waits again and is queued for the install thread.
            TaskManager::Instance()->ResumeTask(upgrade.get());
            ASSERT_EQ(upgrade->GetState(), TASK_STATE_WAIT_INSTALL);
        }
        EXPECT_FALSE(upgrade->Install());
        EXPECT_EQ(upgrade->GetState(), TASK_STATE_ERROR);
        EXPECT_EQ(upgrade->taskError, TASK_ERROR_INSTALL);
        EXPECT_EQ(upgrade->errorCode, INSTALL_ERROR_BAD_APK);
        // The mismatch is found on the PC, before a byte goes to the phone.
        EXPECT_TRUE(phone_->pushes.empty());
        EXPECT_TRUE(phone_->installed.empty());
        // The task still names the app it upgrades, so that the lists find its row.
        EXPECT_EQ(upgrade->packageName, L"org.wanted.app");
        EXPECT_EQ(upgrade->GetAppakg(), nullptr);
    }
    // The wanted app's own package installs.
    auto wanted = LocalPackage("org.wanted.app");
    wanted->packageName = wanted->upgradePackage = L"org.wanted.app";
    EXPECT_TRUE(wanted->Install());
    EXPECT_EQ(phone_->installed.size(), 1u);
}

TEST_F(TaskTransferTest, ProgressShowsWhatTheFileHoldsAfterACutAndAnErrorAnswer) {
    const std::string file = services_.Downloads().File(kApk);
    // The server announces the whole file, sends half and closes.
    services_.Faults().Set({Fault::kClose, kApk});
    auto task = Download(L"package", Address(kApk), "cut.apk.temp");
    EXPECT_FALSE(task->Download());
    // What is on disk is the measure for the rest of the test: size and percent have to describe
    // these bytes, not those the server announced.
    const std::string kept = ReadAll(LocalPath("cut.apk.temp"));
    ASSERT_FALSE(kept.empty());
    ASSERT_LT(kept.size(), file.size());
    EXPECT_EQ(task->localFileSize, kept.size());
    // Whole-number division against the announced length: 2000 bytes kept out of 4001 give 200000
    // / 4001 = 49.
    EXPECT_EQ(task->percent.load(), kept.size() * 100 / file.size());
    const std::uint8_t percent = task->percent.load();

    // The resume is answered with an error page: nothing of it counts, nothing of it is kept.
    services_.Faults().Set({Fault::kError500, kApk});
    // A failed task can't simply be run again. ResumeTask first takes it from the error state back
    // to waiting, as the next line checks.
    TaskManager::Instance()->ResumeTask(task.get());
    ASSERT_EQ(task->GetState(), TASK_STATE_WAIT_DOWNLOAD);
    EXPECT_FALSE(task->Download());
    EXPECT_EQ(task->GetState(), TASK_STATE_ERROR);
    // An error page has a length of its own. Counting it would move the percent and the size away
    // from what the file really holds.
    EXPECT_EQ(task->percent.load(), percent);
    EXPECT_EQ(task->localFileSize, kept.size());
    EXPECT_EQ(ReadAll(LocalPath("cut.apk.temp")), kept);
    services_.Faults().Clear();
}

TEST_F(TaskTransferTest, AResumeOfAWholeFileFinishesTheTask) {
    const std::string file = services_.Downloads().File(kApk);
    // The temp file is already complete, as after a break between the last byte and the renaming.
    // The resume then asks for a range that starts at the end of the file, and the server has
    // nothing to send for it.
    folders_.WriteFile("files/whole.apk.temp", file);
    auto task = Download(L"package", Address(kApk), "whole.apk.temp");
    ASSERT_TRUE(task->Download());
    EXPECT_EQ(services_.Log().Matching(kApk).size(), 1u);  // answered 416
    EXPECT_EQ(task->GetState(), TASK_STATE_WAIT_INSTALL);
    EXPECT_EQ(WideToUtf8(task->localFile), LocalPath("whole.apk"));
    EXPECT_TRUE(ReadAll(LocalPath("whole.apk")) == file);
    EXPECT_EQ(task->localFileSize, file.size());
    EXPECT_EQ(task->percent.load(), 100);

    // A file longer than the server's is no whole download.
    folders_.WriteFile("files/longer.apk.temp", file + "x");
    auto longer = Download(L"package", Address(kApk), "longer.apk.temp");
    // A range that starts beyond the end can't be satisfied either, so that answer alone is no
    // proof of success; the length of the local file has to equal the server's.
    EXPECT_FALSE(longer->Download());
    EXPECT_EQ(longer->GetState(), TASK_STATE_ERROR);
}

TEST_F(TaskTransferTest, AThemeRedirectedToPhoneStorageSaysSoFirst) {
    phone_->connected = true;
    // With this choice the theme goes to the phone's own storage, and the user has to be told
    // before the transfer gets under way. That is why the order of the first two events is
    // checked.
    phone_->storageChoice = 3;
    auto theme = LocalTheme(2048);
    EXPECT_TRUE(theme->Install());
    EXPECT_EQ(phone_->pushes, std::vector<std::wstring>{L"/mnt/sdcard/我的主题/水墨.theme"});
    const std::vector<int> events = observer_.EventsOf(theme.get());
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0], INSTALL_STARTED);
    EXPECT_EQ(events[1], UPLOAD_REDIRECTED_PHONE);
    EXPECT_EQ(theme->GetState(), TASK_STATE_COMPLETE);

    phone_->storageChoice = 2;
    auto nowhere = LocalTheme(10);
    EXPECT_FALSE(nowhere->Install());
    // Index 0 is the start of the install. at() throws if the second event is missing, which fails
    // the test instead of reading past the end.
    EXPECT_EQ(observer_.EventsOf(nowhere.get()).at(1), UPLOAD_NO_STORAGE);
    EXPECT_EQ(nowhere->GetState(), TASK_STATE_ERROR);
    EXPECT_EQ(nowhere->errorCode, UPLOAD_ERROR_NO_SPACE);
}

TEST_F(TaskTransferTest, PushProgressComesInTenPercentStepsAndNotForAnEmptyTotal) {
    phone_->connected = true;
    auto task = LocalTheme(10);
    EXPECT_TRUE(task->Install());
    int progress = 0;
    // The comparison adds 1 for a progress event and 0 for another.
    for (const int event : observer_.EventsOf(task.get()))
        progress += event == PROGRESS;
    EXPECT_EQ(progress, 2);  // 50 % and 100 %; 0 % is no change

    phone_->emptyPush = true;
    auto empty = LocalTheme(0);
    // Set to a value other than 0 so that the reset by the push can be seen. The total is 0 here,
    // so no percentage can be worked out and no progress may be announced.
    empty->percent = 50;
    EXPECT_TRUE(empty->Install());
    EXPECT_EQ(empty->percent.load(), 0);
    for (const int event : observer_.EventsOf(empty.get()))
        EXPECT_NE(event, PROGRESS);
}

TEST_F(TaskTransferTest, AStoppedPushPausesWithoutAWord) {
    phone_->connected = true;
    // The push is kept open so that Stop() meets it halfway. The test waits up to 5 seconds for it
    // to begin, because a stop before that would test something else.
    phone_->holdPush = true;
    auto task = LocalPackage("org.sample.notes");
    std::thread install([&] { task->Install(); });
    ASSERT_TRUE(phone_->pushStarted.Wait(5000));
    // Drops the events of the start, so whatever is recorded from here on was caused by the stop.
    observer_.Clear();
    EXPECT_TRUE(task->Stop());
    install.join();
    EXPECT_EQ(task->GetState(), TASK_STATE_INSTALL_PAUSED);
    EXPECT_TRUE(observer_.EventsOf(task.get()).empty());
    // A stopped push must not run on into the install of a half-copied package.
    EXPECT_TRUE(phone_->installed.empty());
}

TEST_F(TaskTransferTest, FirmwareIsFetchedWithTheMakersPageAsReferer) {
    const std::string path = "/store/firmware/Z1.zip";
    services_.Downloads().AddFile(path, std::string(5000, 'f'));
    auto firmware = Download(L"firmware", Address(path), "Z1.zip.temp");
    ASSERT_TRUE(firmware->Download());
    EXPECT_EQ(services_.Log().Matching(path).at(0).Header("referer"),
              services_.BaseAddress() + "/");
    auto package = Download(L"package", Address(kApk), "plain.apk.temp");
    ASSERT_TRUE(package->Download());
    EXPECT_EQ(services_.Log().Matching(kApk).at(0).Header("referer"), "");
}

TEST_F(TaskTransferTest, FirmwareCompletesAtOnce) {
    auto firmware =
        Download(L"firmware", Address("/d/files/mobivane/firmware/update.zip"), "update.zip");
    // Nothing was downloaded and the phone is offline, as SetUp left it. Completing all the same
    // shows that this step needs neither the file nor a phone.
    EXPECT_TRUE(firmware->Install());
    EXPECT_EQ(firmware->GetState(), TASK_STATE_COMPLETE);
}

}  // namespace
}  // namespace vexa::task::test
