// The transfer queues through a real USB session: Debian's adb server with a whole simulated
// phone attached; folders are listed through the companion's forwarded port, files travel
// through the debug bridge's file sync.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app/files/model/fs_model.h"
#include "app/files/tests/files_fixture.h"
#include "app/files/tests/transfer_support.h"
#include "common/connection_manager.h"
#include "common/file_system.h"
#include "common/korlib.h"
#include "common/session.h"
#include "korlib/data/tests/usb_session_test.h"
#include "platform/base/text_convert.h"

namespace {

namespace fs = std::filesystem;

std::wstring Wide(const std::string& utf8) {
    return vexa::text::Utf8ToWide(utf8);
}

// Layers a folder for the PC side and a model over the USB session of the base fixture, so a test
// can compare files on the simulated phone and on disk directly.
class TransferUsbTest : public vexa::test::UsbSessionTest {
  protected:
    TransferUsbTest() : UsbSessionTest("127.0.61.3") {}

    void SetUp() override {
        UsbSessionTest::SetUp();
        // A fatal assertion in the base SetUp ends only that function, so without this check the
        // lines below would go on with a session that was not set up.
        if (HasFatalFailure()) {
            return;
        }
        fs::create_directories(Pc());
        ASSERT_TRUE(session_->GetFileSystem()->RefreshStorage());
        files_test::UseProgramTexts();
        model_ = std::make_unique<FsModel>();
        model_->SetSession(session_);
        ASSERT_TRUE(model_->LoadRoots());
    }
    void TearDown() override {
        // The model was given the base fixture's session, so it goes before the base takes its own
        // state down.
        model_.reset();
        UsbSessionTest::TearDown();
    }

    fs::path Pc() const { return fs::path(folders_.root()) / "pc"; }

    std::unique_ptr<FsModel> model_;
};

TEST_F(TransferUsbTest, ExportAndImportLandByteIdentical) {
    FsItem* documents = model_->FindFolder(model_->phoneStorageRoot, L"/mnt/sdcard/Documents");
    FsItem* camera = model_->FindFolder(model_->phoneStorageRoot, L"/mnt/sdcard/DCIM");
    ASSERT_TRUE(documents && camera);
    // The loop below reads documents->files, so this folder is expanded first. The camera folder
    // joins the selection as a folder, so the queue has to cover its contents as well as single
    // files.
    model_->Expand(documents);
    std::vector<FsItem*> selection = {camera};
    for (FsItem* file : documents->files)
        selection.push_back(file);  // the Chinese name too
    TransportQueue exportQueue;
    model_->BuildDownloadQueue(selection, Wide(Pc().string()), exportQueue);
    // RunQueue counts failed entries, so an empty queue also gives 0; the byte comparisons that
    // follow show that the files really arrived.
    EXPECT_EQ(files_test::RunQueue(*model_, exportQueue), 0);
    EXPECT_EQ(files_test::TreeDifference(OnPhone("/mnt/sdcard/DCIM"), Pc() / "DCIM"), "");
    for (FsItem* file : documents->files) {
        const std::string name = vexa::text::WideToUtf8(file->name);
        // Comparing inside EXPECT_TRUE makes a failure print the file's name instead of both
        // files' whole contents.
        EXPECT_TRUE(files_test::ReadBytes(Pc() / name) ==
                    files_test::ReadBytes(OnPhone("/mnt/sdcard/Documents/" + name)))
            << name;
    }

    // 2 << 20 is 2,097,152 bytes; the second file has only 99. The names mix spaces with Chinese
    // characters, and the different seeds keep the contents apart.
    files_test::WritePattern(Pc() / "导入 二/子 目录/数据.bin", 2 << 20, 11);
    files_test::WritePattern(Pc() / "导入 二/a b.txt", 99, 12);
    FsItem* music = model_->FindFolder(model_->phoneStorageRoot, L"/mnt/sdcard/Music");
    ASSERT_NE(music, nullptr);
    TransportQueue importQueue;
    model_->BuildUploadQueue({Wide((Pc() / "导入 二").string())}, music, importQueue);
    EXPECT_EQ(files_test::RunQueue(*model_, importQueue), 0);
    // The source folder itself must appear under Music, with its nested subfolder.
    EXPECT_EQ(files_test::TreeDifference(Pc() / "导入 二", OnPhone("/mnt/sdcard/Music/导入 二")),
              "");
}

}  // namespace
