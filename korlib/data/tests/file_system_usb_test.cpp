// The phone's files through a real USB session: Debian's adb server with a whole simulated
// phone attached. Tree requests go to the companion app through the forwarded port,
// transfers through the debug bridge's file sync, and both reach the same file tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/connection_manager.h"
#include "common/file_system.h"
#include "common/korlib.h"
#include "common/session.h"
#include "korlib/data/tests/file_test_support.h"
#include "korlib/data/tests/usb_session_test.h"
#include "platform/base/text_convert.h"

namespace {

using file_test::Progress;
using file_test::RecordProgress;
namespace fs = std::filesystem;

constexpr const char* kCompanionAddress = "127.0.0.172";

std::wstring Wide(const std::string& utf8) {
    return vexa::text::Utf8ToWide(utf8);
}

class FileSystemUsbTest : public vexa::test::UsbSessionTest {
  protected:
    FileSystemUsbTest() : UsbSessionTest(kCompanionAddress) {}

    void SetUp() override {
        UsbSessionTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        fs::create_directories(Local());
        files_ = session_->GetFileSystem();
        ASSERT_NE(files_, nullptr);
    }

    fs::path Local() const { return fs::path(folders_.root()) / "local"; }

    vexa::TFileSystem* files_ = nullptr;
};

TEST_F(FileSystemUsbTest, LargeRoundTripWithAChineseNameAndSpaces) {
    const std::string name = "大文件 测试 two.bin";
    const fs::path local = Local() / name;
    file_test::WritePatternFile(local, file_test::kRoundTripBytes, 2);
    std::ofstream(OnPhone("/mnt/sdcard/Download/" + name)) << "already there";

    // The name is taken: the push goes to a free one, which the listing then shows.
    std::wstring phonePath = Wide("/mnt/sdcard/Download/" + name);
    Progress sent;
    ASSERT_TRUE(files_->UploadFile(Wide(local.string()).c_str(), phonePath, RecordProgress, &sent));
    const std::wstring expected = L"/mnt/sdcard/Download/大文件 测试 two_1.bin";
    EXPECT_EQ(phonePath, expected);
    EXPECT_EQ(sent.done, static_cast<std::int64_t>(file_test::kRoundTripBytes));
    EXPECT_TRUE(files_->PhoneFileExists(phonePath.c_str()));
    EXPECT_EQ(file_test::ListedFileSize(*files_, L"/mnt/sdcard/Download", expected),
              file_test::kRoundTripBytes);

    const fs::path back = Local() / "back" / name;
    fs::create_directories(back.parent_path());
    Progress received;
    ASSERT_TRUE(files_->DownloadFile(phonePath.c_str(), Wide(back.string()).c_str(), RecordProgress,
                                     &received));
    EXPECT_TRUE(file_test::SameBytes(local, back));
    EXPECT_EQ(received.done, static_cast<std::int64_t>(file_test::kRoundTripBytes));
    EXPECT_EQ(fs::status(back).permissions(), file_test::UserFileMode());  // as on the other path
}

TEST_F(FileSystemUsbTest, TreeChangesAndTransfersMeetInOneTree) {
    ASSERT_TRUE(files_->CreateFolder(L"/mnt/sdcard/共享 folder"));
    EXPECT_TRUE(files_->PhoneFileExists(L"/mnt/sdcard/共享 folder"));
    EXPECT_FALSE(files_->PhoneFileExists(L"/mnt/sdcard/nothing here"));

    const fs::path local = Local() / "note.txt";
    std::ofstream(local) << "over the bridge";
    std::wstring phonePath = L"/mnt/sdcard/共享 folder/note.txt";
    ASSERT_TRUE(files_->UploadFile(Wide(local.string()).c_str(), phonePath, nullptr, nullptr));
    ASSERT_TRUE(files_->CopyFile(phonePath.c_str(), L"/mnt/sdcard/共享 folder/copy.txt"));
    EXPECT_EQ(file_test::ReadAll(OnPhone("/mnt/sdcard/共享 folder/copy.txt")), "over the bridge");

    // A stopped pull, and one of a missing file, leave nothing under the local name.
    file_test::WritePatternFile(OnPhone("/mnt/sdcard/Download/four.bin"), 4 << 20);
    const fs::path target = Local() / "four.bin";
    Progress stop;
    stop.stopAt = 1;
    EXPECT_FALSE(files_->DownloadFile(L"/mnt/sdcard/Download/four.bin",
                                      Wide(target.string()).c_str(), RecordProgress, &stop));
    EXPECT_FALSE(files_->DownloadFile(L"/mnt/sdcard/Download/none.bin",
                                      Wide(target.string()).c_str(), nullptr, nullptr));
    EXPECT_FALSE(fs::exists(target));

    ASSERT_TRUE(files_->DeleteFile(L"/mnt/sdcard/共享 folder"));
    EXPECT_FALSE(files_->PhoneFileExists(L"/mnt/sdcard/共享 folder"));
}

}  // namespace
