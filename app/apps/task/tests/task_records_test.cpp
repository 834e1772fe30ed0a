// Task records: the factories' rules, the display texts and the APK description.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "app/apps/task/task_factory.h"
#include "app/apps/task/task_kinds.h"
#include "app/apps/task/task_texts.h"
#include "outside/apsis/tools/png_image.h"
#include "outside/apsis/tools/test_apk.h"
#include "platform/base/text_convert.h"
#include "testsupport/temp_folders.h"

namespace vexa::task {
namespace {

using text::Utf8ToWide;

class TaskRecordsTest : public test::TempFoldersTest {
  protected:
    // Fills the file with the given number of bytes, all 'x'. Its length is therefore known, and
    // its content is no valid APK.
    std::wstring LocalFile(const std::string& name, std::size_t bytes) {
        return Utf8ToWide(folders_.WriteFile(name, std::string(bytes, 'x')));
    }
};

// Type names must match exactly, case included. Anything else, even an empty or null name, gives a
// null factory and not a default one.
TEST_F(TaskRecordsTest, FactoriesExistOnlyForTheFourExactTypeNames) {
    const struct {
        const wchar_t* type;
        int taskType;  // 0: no factory
    } cases[] = {
        {L"package", TASK_TYPE_PACKAGE},
        {L"theme", TASK_TYPE_THEME},
        {L"wallpaper", TASK_TYPE_WALLPAPER},
        {L"firmware", TASK_TYPE_FIRMWARE},
        {L"Package", 0},
        {L"THEME", 0},
        {L"ebook", 0},
        {L"", 0},
        {nullptr, 0},
    };
    for (const auto& c : cases) {
        auto factory = CreateTaskFactory(c.type);
        ASSERT_EQ(factory != nullptr, c.taskType != 0) << (c.type ? c.type : L"(null)");
        if (!factory)
            continue;
        // An internet address is set for every type because firmware cannot be created from a
        // local file. It also means that the path below need not exist.
        factory->SetInternetUri(L"http://127.0.0.1/x");
        factory->SetLocalFile(L"/tmp/x.bin.temp");
        EXPECT_EQ(factory->CreateTask()->GetType(), c.taskType);
    }
}

TEST_F(TaskRecordsTest, AnInternetTaskWaitsForItsDownloadWithTheGivenValues) {
    auto factory = CreateTaskFactory(L"package");
    factory->SetInternetUri(L"http://127.0.0.1/a.apk");
    // With no name given, the task takes it from the local file: the folder is dropped and the
    // rest is cut at the first dot, so "微信.v8.apk.temp" becomes "微信".
    factory->SetName(nullptr);
    factory->SetLocalFile(L"/home/u/下载/微信.v8.apk.temp");
    factory->SetUpgradePackage(L"com.tencent.mm");
    factory->SetSize(5'000'000'000ULL);  // past 4 GiB
    auto task = factory->CreateTask();
    ASSERT_TRUE(task);
    EXPECT_EQ(task->GetState(), TASK_STATE_WAIT_DOWNLOAD);
    EXPECT_EQ(task->name, L"微信");
    EXPECT_EQ(task->internetUri, L"http://127.0.0.1/a.apk");
    EXPECT_EQ(task->localFileSize, 5'000'000'000ULL);
    EXPECT_EQ(task->GetCompleteTime(), L"1970-01-01 00:00:00");
    // The cast is good only because the "package" factory makes a TaskPackage, the type that holds
    // the upgrade name.
    EXPECT_EQ(static_cast<TaskPackage&>(*task).GetUpgradePackage(), L"com.tencent.mm");
}

TEST_F(TaskRecordsTest, ALocalTaskNeedsAReadableFileAndTakesItsLength) {
    const std::wstring file = LocalFile("themes/秋天.zip", 1234);
    // Firmware is left out of this loop because it has no local form, as the end of the test
    // shows.
    for (const wchar_t* type : {L"package", L"theme", L"wallpaper"}) {
        auto factory = CreateTaskFactory(type);
        factory->SetLocalFile(file.c_str());
        factory->SetName(L"Autumn");
        factory->SetUpgradePackage(L"com.ignored");
        auto task = factory->CreateTask();
        ASSERT_TRUE(task) << type;
        EXPECT_EQ(task->GetState(), TASK_STATE_WAIT_INSTALL);
        EXPECT_EQ(task->localFileSize, 1234u);
        EXPECT_EQ(task->name, L"Autumn");
        // The file is no APK and yet the task is created: the factory does not check the content.
        // Neither that file nor the upgrade name fills in the package name.
        if (auto* package = dynamic_cast<TaskPackage*>(task.get())) {
            EXPECT_EQ(package->packageName, L"");
        }

        // The factory can be used again after a task was made. The new path replaces the old one,
        // and a file that cannot be read gives null instead of an empty task.
        factory->SetLocalFile((file + L".missing").c_str());
        EXPECT_FALSE(factory->CreateTask()) << type;
    }
    // The file is readable, so the refusal comes from the type alone.
    auto firmware = CreateTaskFactory(L"firmware");
    firmware->SetLocalFile(file.c_str());
    EXPECT_FALSE(firmware->CreateTask());
}

TEST(TaskTextsTest, SizesStatesTypesAndErrorsReadAsTheTablesSay) {
    // A unit is left at 1000 of it, but the division is by 1024. So 1000 bytes read as "0 KB",
    // with the fraction cut off, and 1024000 bytes are 1000 KB, shown as 1024000 / 1048576 = 0.98
    // MB.
    const std::pair<std::uint64_t, const wchar_t*> sizes[] = {
        {0, L"0 B"},          {999, L"999 B"},       {1000, L"0 KB"},
        {1023999, L"999 KB"}, {1024000, L"0.98 MB"}, {5'000'000'000ULL, L"4768.37 MB"},
    };
    for (const auto& [bytes, expected] : sizes)
        EXPECT_EQ(TaskSizeText(bytes), expected) << bytes;

    EXPECT_EQ(TaskTypeText(TASK_TYPE_FIRMWARE), L"固件");
    EXPECT_EQ(TaskTypeText(TASK_TYPE_EBOOK), L"未知类型");
    // The second argument changes the words for the same state: a waiting task reads as ready to
    // install with true and as ready to upload with false.
    EXPECT_EQ(TaskStateText(TASK_STATE_WAIT_INSTALL, true), L"准备安装");
    EXPECT_EQ(TaskStateText(TASK_STATE_WAIT_INSTALL, false), L"准备上传");
    EXPECT_EQ(TaskStateText(TASK_STATE_INSTALLING, false), L"上传中");
    EXPECT_EQ(TaskStateText(TASK_STATE_INSTALL_PAUSED, false), L"安装暂停");
    EXPECT_EQ(TaskStateText(6, true), L"未知状态");

    // The state comes first: outside ERROR the text is empty even with an error and code set. In
    // ERROR a code with its own entry gives a specific text, such as 104 for a lost phone in an
    // upload or an install, and other codes fall back to the general text for that kind of error.
    const struct {
        int state, error, code;
        const wchar_t* text;
    } errors[] = {
        {TASK_STATE_DOWNLOADING, TASK_ERROR_INSTALL, 105, L""},
        {TASK_STATE_ERROR, TASK_ERROR_NONE, 0, L"未知错误"},
        {TASK_STATE_ERROR, TASK_ERROR_DOWNLOAD, 7, L"下载失败"},
        {TASK_STATE_ERROR, TASK_ERROR_UPLOAD, 0, L"上传失败"},
        {TASK_STATE_ERROR, TASK_ERROR_UPLOAD, 100, L"手机存储空间不足"},
        {TASK_STATE_ERROR, TASK_ERROR_UPLOAD, 104, L"已断开手机连接"},
        {TASK_STATE_ERROR, TASK_ERROR_INSTALL, 1, L"安装失败"},
        {TASK_STATE_ERROR, TASK_ERROR_INSTALL, 3, L"无效的APK"},
        {TASK_STATE_ERROR, TASK_ERROR_INSTALL, 105, L"无效的APK"},
        {TASK_STATE_ERROR, TASK_ERROR_INSTALL, 17, L"包含的本机代码不兼容CPU_ABI"},
        {TASK_STATE_ERROR, TASK_ERROR_INSTALL, 22, L"系统问题导致安装失败"},
        {TASK_STATE_ERROR, TASK_ERROR_INSTALL, 23, L"安装失败"},
        {TASK_STATE_ERROR, TASK_ERROR_INSTALL, 104, L"已断开手机连接"},
    };
    for (const auto& e : errors)
        EXPECT_EQ(TaskErrorText(e.state, e.error, e.code), e.text) << e.error << "/" << e.code;
}

TEST(TaskStateTest, OnlyARealChangeCountsAndCompletionIsStampedOnce) {
    TaskTheme task;
    // WriteState puts the task in its starting state. SetState is the call under test: it returns
    // whether the state changed, and stamps the time on reaching COMPLETE.
    task.WriteState(TASK_STATE_INSTALLING);
    EXPECT_FALSE(task.SetState(TASK_STATE_INSTALLING));
    EXPECT_EQ(task.GetCompleteTime(), kNeverCompleted);
    ASSERT_TRUE(task.SetState(TASK_STATE_COMPLETE));
    const std::wstring stamp = task.GetCompleteTime();
    // The stamp has the form "1970-01-01 00:00:00", which is 19 characters long.
    EXPECT_EQ(stamp.size(), 19u);
    EXPECT_NE(stamp, kNeverCompleted);
    EXPECT_EQ(task.GetStateText(), L"完成");
    EXPECT_FALSE(task.SetState(TASK_STATE_COMPLETE));
    EXPECT_EQ(task.GetCompleteTime(), stamp);

    // SetError also moves the task to ERROR, even from COMPLETE, so no separate state change is
    // needed.
    task.SetError(TASK_ERROR_UPLOAD, ERROR_DISCONNECTED);
    EXPECT_EQ(task.GetState(), TASK_STATE_ERROR);
    EXPECT_EQ(task.GetErrorText(), L"已断开手机连接");
}

TEST(TaskStateTest, StopWaitsOnlyForARunningTransfer) {
    TaskWallpaper idle;
    idle.WriteState(TASK_STATE_WAIT_INSTALL);
    EXPECT_FALSE(idle.Stop());
    // Waiting for zero time only polls the event. An idle Stop must leave no request behind, or
    // the next transfer would take it as meant for itself and stop at once.
    EXPECT_FALSE(idle.stopRequestEvent.Wait(0));

    TaskWallpaper running;
    running.WriteState(TASK_STATE_INSTALLING);
    running.stoppedEvent.Reset();  // a push is under way
    // Plays the transfer's part: it waits for the request and then reports that it has stopped. It
    // needs its own thread because Stop blocks until that report.
    std::thread transfer([&running] {
        running.stopRequestEvent.Wait();
        running.stoppedEvent.Set();
    });
    EXPECT_TRUE(running.Stop());
    transfer.join();
}

TEST_F(TaskRecordsTest, ApkInfoComesFromTheApkAndAMissingOrBrokenFileGivesFalse) {
    const std::string png = apsis::SolidPng(8, 8, 0x3366CCFF);
    const std::string apk = folders_.root() + "/记事本.apk";
    ASSERT_TRUE(apsis::WriteTestApk(apk, "com.example.notes", 42, "2.1.0", "记事本",
                                    {"android.permission.INTERNET", "android.permission.CAMERA"},
                                    png));
    TaskPackage task;
    task.localFile = Utf8ToWide(apk);
    // An older name is set first to show that the APK's own name replaces it.
    task.packageName = L"com.old.name";
    ASSERT_TRUE(task.LoadApkInfo());
    EXPECT_EQ(task.packageName, L"com.example.notes");
    EXPECT_EQ(task.appVersion, L"2.1.0");
    EXPECT_EQ(task.GetVersion(), L"2.1.0");
    // The size is asserted before the bytes are compared, because the next line reads png.size()
    // bytes from a bare pointer.
    ASSERT_EQ(task.GetIconSize(), png.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(task.GetIcon()), png.size()), png);
    const Appakg* description = task.GetAppakg();
    ASSERT_TRUE(description);
    EXPECT_STREQ(description->GetName(), L"记事本");
    EXPECT_EQ(description->GetVersionCode(), 42);
    EXPECT_EQ(description->GetType(), Appakg::kUser);
    // The permissions are joined with semicolons in the order in which they were written to the
    // APK.
    EXPECT_STREQ(description->GetPermissions(),
                 L"android.permission.INTERNET;android.permission.CAMERA");
    EXPECT_EQ(description->GetDate().wHour, 0);
    // Opened at its end, the file gives its length as the read position.
    std::ifstream file(apk, std::ios::binary | std::ios::ate);
    EXPECT_EQ(description->GetSize(), static_cast<std::uint32_t>(file.tellg()));

    TaskPackage missing;
    missing.localFile = Utf8ToWide(apk + ".gone");
    EXPECT_FALSE(missing.LoadApkInfo());
    // Without APK information the version reads as a dash, not as an empty text.
    EXPECT_EQ(missing.GetVersion(), L"-");
    TaskPackage broken;
    // This file exists and can be read but is no APK, so the failure comes from its content. No
    // half-filled description is left behind.
    broken.localFile = LocalFile("broken.apk", 300);
    EXPECT_FALSE(broken.LoadApkInfo());
    EXPECT_EQ(broken.GetAppakg(), nullptr);
}

}  // namespace
}  // namespace vexa::task
