// The phone's files through a real USB session: Debian's adb server with a whole simulated
// phone attached. Tree requests go to the companion app through the forwarded port,
// transfers through the debug bridge's file sync, and both reach the same file tree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/connection_manager.h"
#include "common/file_system.h"
#include "common/korlib.h"
#include "common/session.h"
#include "korlib/connect/tests/bridge_test_support.h"
#include "korlib/data/tests/file_test_support.h"
#include "outside/apsis/tools/companion_apk.h"
#include "phonesim/device/simulated_device.h"
#include "platform/base/text_convert.h"
#include "testsupport/free_port.h"

namespace {

using file_test::Progress;
using file_test::RecordProgress;
using vexa::phonesim::SimulatedDevice;
using vexa::phonesim::SimulatedDeviceOptions;
namespace fs = std::filesystem;

constexpr const char* kCompanionAddress = "127.0.0.172";

std::wstring Wide(const std::string& utf8) {
    return vexa::text::Utf8ToWide(utf8);
}

class FileSystemUsbTest : public korlib_test::BridgeTest {
  protected:
    void SetUp() override {
        BridgeTest::SetUp();
        WriteLinkSettings("[phone]\nChannelPort=" + std::to_string(vexa::test::FreeTcpPort()) +
                          "\n[handoff]\nPort=" + std::to_string(vexa::test::FreeTcpPort()) + "\n");
        const char* bin = std::getenv("VEXA_BIN_DIR");
        ASSERT_NE(bin, nullptr);
        for (const char* file :
             {vexa::apsis::kCompanionApkFile, vexa::apsis::kCompanionSdkApkFile}) {
            fs::copy_file(std::string(bin) + "/" + file, folders_.programFolder() + "/" + file);
        }
        fs::create_directories(PhoneRoot());
        fs::create_directories(Local());
        // The manager first, as the program makes it: then the phone arrives.
        vexa::IConnectionManager* bridge = korInitialize();
        ASSERT_NE(bridge, nullptr);
        SimulatedDeviceOptions options;
        options.fileRoot = PhoneRoot();
        options.companionAddress = kCompanionAddress;
        device_ = std::make_unique<SimulatedDevice>(options);
        device_->Companion().Store().UseSamplePhone(2);
        ASSERT_TRUE(device_->AttachTo(static_cast<std::uint16_t>(server_.Port())));

        int error = -1;
        vexa::TSession* session = bridge->OpenSession(Wide(device_->Serial()).c_str(), &error);
        ASSERT_NE(session, nullptr) << error;
        ASSERT_FALSE(session->IsWifi());
        files_ = session->GetFileSystem();
        ASSERT_NE(files_, nullptr);
    }
    void TearDown() override {
        korCleanup();
        device_.reset();
    }

    fs::path PhoneRoot() const { return fs::path(folders_.root()) / "phone"; }
    fs::path Local() const { return fs::path(folders_.root()) / "local"; }
    fs::path OnPhone(const std::string& phonePath) const {
        return PhoneRoot() / fs::path(phonePath).relative_path();
    }

    std::unique_ptr<SimulatedDevice> device_;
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
