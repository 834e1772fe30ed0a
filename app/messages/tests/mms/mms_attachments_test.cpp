// Saving an MMS's pictures and sounds into a chosen folder: numbered names that never
// overwrite, picture before sound, names from the message kept inside the folder.
#include "app/messages/mms_attachments.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/messages/mms_file_choosers.h"
#include "app/messages/tests/mms/mms_test_support.h"

namespace vexa::messages::test {
namespace {

namespace fs = std::filesystem;

class MmsAttachmentsTest : public MmsWindowTest {
  protected:
    void SetUp() override {
        MmsWindowTest::SetUp();
        target_ = folders_.root() + "/saved";
        fs::create_directories(target_);
        SetMmsFolderChooser([this](HWND, const std::wstring& title, std::wstring& folder) {
            ++folderDialogs_;
            folderTitle_ = title;
            folder = W(target_);
            return true;
        });
    }
    void TearDown() override {
        SetMmsFolderChooser(nullptr);
        MmsWindowTest::TearDown();
    }
    std::vector<std::string> Saved() const { return SortedNames(target_); }

    std::string target_;
    int folderDialogs_ = 0;
    std::wstring folderTitle_;
};

TEST_F(MmsAttachmentsTest, TextOnlyMessageSaysSoWithoutFolderDialog) {
    MessagePtr message = NewMessage({SlideContent{L"", L"", L"只有文字"}});
    int flag = 1;
    std::wstring boxText;
    AnswerNextBox(&boxText);
    EXPECT_FALSE(SaveMmsAttachments(nullptr, message.get(), flag));
    EXPECT_EQ(boxText, L"该彩信中无可保存的附件");
    EXPECT_EQ(folderDialogs_, 0);
    EXPECT_EQ(flag, 1);
}

TEST_F(MmsAttachmentsTest, SavesPictureBeforeSoundAndNumbersAgainOnSecondSave) {
    const std::wstring photo = W(folders_.WriteFile("in/photo.jpg", "jpeg bytes"));
    const std::wstring sound = W(folders_.WriteFile("in/tune.mid", "midi bytes"));
    const std::wstring stretched = W(folders_.WriteFile("work/stretch_0001.jpg", "stretched"));
    MessagePtr message =
        NewMessage({SlideContent{photo, sound, L""}, SlideContent{stretched, L"", L"x"},
                    SlideContent{W(folders_.root() + "/gone.jpg"), L"", L""}});
    for (int round = 0; round < 2; ++round) {
        int flag = 1;
        std::wstring boxText;
        AnswerNextBox(&boxText);
        EXPECT_TRUE(SaveMmsAttachments(nullptr, message.get(), flag));
        EXPECT_EQ(flag, 0);
        EXPECT_EQ(boxText, L"保存附件完成");
    }
    EXPECT_EQ(folderTitle_, L"请选择附件保存的位置");
    EXPECT_EQ(Saved(), (std::vector<std::string>{"0photo.jpg", "0stretch_0001.jpg", "0tune.mid",
                                                 "1photo.jpg", "1stretch_0001.jpg", "1tune.mid"}));
    EXPECT_EQ(ReadText(target_ + "/1photo.jpg"), "jpeg bytes");
    // Picture before sound: the picture's copy is made first.
    EXPECT_LE(fs::last_write_time(target_ + "/0photo.jpg"),
              fs::last_write_time(target_ + "/0tune.mid"));
}

TEST_F(MmsAttachmentsTest, CopyKeepsInsideFolderAndNeverOverwrites) {
    const std::wstring folder = W(target_);
    // A name from a message with a Windows path and parent steps: only its last part counts.
    const std::wstring source = W(folders_.WriteFile("in/..\\..\\evil.jpg", "data"));
    EXPECT_TRUE(CopyAttachmentToFolder(source, folder));
    EXPECT_EQ(Saved(), std::vector<std::string>{"0evil.jpg"});

    // A link planted under the next free name is skipped, never written through.
    fs::create_symlink(folders_.root() + "/outside.txt", target_ + "/1evil.jpg");
    EXPECT_TRUE(CopyAttachmentToFolder(source, folder));
    EXPECT_FALSE(fs::exists(folders_.root() + "/outside.txt"));
    EXPECT_TRUE(fs::exists(target_ + "/2evil.jpg"));

    EXPECT_FALSE(CopyAttachmentToFolder(L"", folder));
    EXPECT_FALSE(CopyAttachmentToFolder(W(folders_.root() + "/missing.jpg"), folder));
    EXPECT_FALSE(CopyAttachmentToFolder(source, W(folders_.root() + "/no-such-folder")));
    // No usable name: nothing to copy, and that is no failure.
    EXPECT_TRUE(CopyAttachmentToFolder(L"C:\\pictures\\", folder));
    EXPECT_EQ(FileNameOfPath(L"C:\\a\\b.jpg"), L"b.jpg");
    EXPECT_EQ(FileNameOfPath(L"/tmp/x/c.png"), L"c.png");
    EXPECT_EQ(FileNameOfPath(L"plain"), L"plain");
}

TEST_F(MmsAttachmentsTest, NumberingIsBounded) {
    const std::wstring source = W(folders_.WriteFile("in/a.jpg", "a"));
    // A folder where every numbered name is taken: the copy gives up.
    for (int n = 0; n <= kMaxAttachmentNumber; ++n) {
        std::ofstream(target_ + "/" + std::to_string(n) + "a.jpg") << "x";
    }
    EXPECT_FALSE(CopyAttachmentToFolder(source, W(target_)));
}

}  // namespace
}  // namespace vexa::messages::test
