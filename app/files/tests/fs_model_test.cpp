// The model over the phone simulator's sample phone through a real Wi-Fi session: lazy
// listing of the storage roots and folders, the path limits, renames, removals before a
// replace, new folders and the free space of a node's storage.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/files/tests/files_fixture.h"
#include "common/file_system.h"

namespace {

using files_test::RecordingObserver;

// Runs the folder tree against a simulated phone and compares three things: the nodes in the tree,
// the events the observer recorded, and the files in the simulator's host folder. Each test starts
// with both roots loaded but not yet listed, then reaches a node through Folder, Child or Expand.
// Those lookups can record events of their own, so tests that check events after such a lookup
// clear the record just before the step they check. Failures are provoked in the simulator, and
// the tests then check that tree and phone still agree.
class FsModelTest : public files_test::SampleFilesTest {
  protected:
    FsModelTest() : SampleFilesTest("127.0.61.1") {}

    // Reads only what the model already holds and lists nothing itself, so expand the folder
    // first. The folder must not be null.
    static std::vector<std::wstring> Names(FsItem* folder) {
        std::vector<std::wstring> names;
        for (FsItem* child : folder->RebuildChildList())
            names.push_back(child->name);
        return names;
    }
    // The comparison is case sensitive, which is what lets a test tell External_SD from
    // external_sd.
    static bool Has(const std::vector<std::wstring>& names, const std::wstring& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    }
    // The sample folder whose path has 250 characters.
    FsItem* LongFolder() {
        FsItem* folder = Folder(L"/mnt/sdcard/Documents/Deep");
        // Follows the first subfolder at each level. Expand has to come first because a folder's
        // subfolders are unknown until it is listed. The loop ends at 250 characters or more, or
        // with null when the chain runs out, so callers check both the pointer and the exact
        // length.
        while (folder && folder->GetPath().size() < 250) {
            model_->Expand(folder);
            folder = folder->folders.empty() ? nullptr : folder->folders.front();
        }
        return folder;
    }
};

TEST_F(FsModelTest, RootsListLazilyWithoutTheCardsOwnRootOrHiddenEntries) {
    // Only the exact name is the card's own root.
    std::filesystem::create_directories(Host(L"/mnt/sdcard/External_SD"));
    EXPECT_EQ(Phone()->name, L"/mnt/sdcard");
    EXPECT_EQ(Card()->name, L"/mnt/sdcard/external_sd");
    EXPECT_EQ(Phone()->attributes, kFsFolder);
    EXPECT_TRUE(Phone()->children.empty()) << "nothing is listed before it is needed";

    model_->Expand(Phone());
    // SetUp registers the observer only after LoadRoots, so this one listing is the whole record.
    ASSERT_EQ(observer_.Codes(), std::vector<int>{kFsEventFolderListed});
    EXPECT_EQ(observer_.events[0].second, Phone());
    const std::vector<std::wstring> names = Names(Phone());
    EXPECT_FALSE(Has(names, L"external_sd"));
    EXPECT_TRUE(Has(names, L"External_SD"));
    EXPECT_FALSE(Has(names, L".nomedia"));
    EXPECT_TRUE(Has(names, L"Documents"));
    // Folders come before files in the derived list.
    EXPECT_TRUE(std::all_of(Phone()->children.begin(),
                            Phone()->children.begin() + Phone()->folders.size(),
                            [](FsItem* item) { return item->IsFolder(); }));

    model_->Expand(Phone());
    EXPECT_EQ(observer_.events.size(), 1u) << "a loaded folder is not listed again";

    FsItem* documents = Folder(L"/mnt/sdcard/Documents");
    ASSERT_NE(documents, nullptr);
    model_->Expand(documents);
    EXPECT_TRUE(Has(Names(documents), L"external_sd")) << "the name is hidden only at a root";
}

TEST_F(FsModelTest, EntriesCarryTheirFigures) {
    std::filesystem::create_directories(Host(L"/mnt/sdcard/Large"));
    { std::ofstream(Host(L"/mnt/sdcard/Large/big.bin")); }
    std::filesystem::resize_file(Host(L"/mnt/sdcard/Large/big.bin"), 5ull << 30);  // sparse
    FsItem* large = Folder(L"/mnt/sdcard/Large");
    ASSERT_NE(large, nullptr);
    model_->Expand(large);
    FsItem* big = Child(large, L"big.bin");
    ASSERT_NE(big, nullptr);
    // 5 GiB is 5 x 2^30 and a 32-bit size wraps at 4 x 2^30, which leaves 1 x 2^30 = 1073741824.
    EXPECT_EQ(big->size, 1u << 30) << "the low 32 bits of a 5 GiB file";
    EXPECT_EQ(big->attributes, kFsArchive) << "never read-only";

    FsItem* documents = Folder(L"/mnt/sdcard/Documents");
    ASSERT_NE(documents, nullptr);
    model_->Expand(documents);
    FsItem* photo = Child(documents, L"旅行 照片 一.jpeg");
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->GetTypeText(), L"JPEG文件");
    EXPECT_EQ(photo->size, std::filesystem::file_size(Host(photo->GetPath())));
    // Only the shape is checked, 16 characters with a dash at index 4 and a colon at index 13 as
    // in yyyy-mm-dd hh:mm, so the result does not hang on the file's actual time.
    ASSERT_EQ(photo->timeText.size(), 16u);
    EXPECT_EQ(photo->timeText[4], L'-');
    EXPECT_EQ(photo->timeText[13], L':');

    FsItem* many = Folder(L"/mnt/sdcard/Documents/Many");
    ASSERT_NE(many, nullptr);
    model_->Expand(many);
    EXPECT_EQ(many->files.size(), 600u);
}

TEST_F(FsModelTest, ChildrenWhosePathsPass255CharactersAreLeftOut) {
    FsItem* deep = LongFolder();
    ASSERT_NE(deep, nullptr);
    // LongFolder may stop beyond 250, and the arithmetic below holds only for exactly 250.
    ASSERT_EQ(deep->GetPath().size(), 250u);
    model_->Expand(deep);
    // A child's path is 250 characters, one slash and the name. With abcd that makes 255, which is
    // still kept; a fifth letter would make 256.
    EXPECT_EQ(Names(deep), std::vector<std::wstring>{L"abcd"});
}

TEST_F(FsModelTest, AFailedListingReportsCode1AndLeavesTheFolderEmpty) {
    // The root is listed and Documents found while the connection still works; once the fault is
    // set, a listing gets no reply.
    model_->Expand(Phone());
    FsItem* documents = Child(Phone(), L"Documents");
    ASSERT_NE(documents, nullptr);
    observer_.events.clear();
    vexa::phonesim::FaultSwitches faults;
    faults.end = vexa::phonesim::ConnectionEnd::kCloseBeforeReply;
    phone_.SetFaults(faults);
    model_->Expand(documents);
    // The fault is lifted right after the one call, so later traffic on the session is not hit by
    // it.
    phone_.SetFaults({});
    FsItem* gone = documents;
    ASSERT_EQ(observer_.Codes(), std::vector<int>{kFsEventError});
    // In an error event the item argument carries an error code, read through FsErrorOf, and not a
    // tree node.
    EXPECT_EQ(FsErrorOf(observer_.events[0].second), kFsErrorList);
    // Expand skips a loaded folder, so the flag has to stay false for the listing to be tried
    // again.
    EXPECT_FALSE(gone->loaded);
    EXPECT_TRUE(gone->children.empty());
}

TEST_F(FsModelTest, FindFolderIgnoresCase) {
    FsItem* documents = model_->FindFolder(Phone(), L"/MNT/SDCARD/documents");
    ASSERT_NE(documents, nullptr);
    // The node keeps the phone's spelling, not that of the path searched for.
    EXPECT_EQ(documents->name, L"Documents");
    EXPECT_EQ(model_->FindFolder(Phone(), L"/mnt/sdcard/Nowhere"), nullptr);
    FsItem* file = files_test::AddNode(Phone(), L"plain.txt", kFsArchive);
    // The search must start at a folder. Starting at a file gives null even when the path is the
    // file's own.
    EXPECT_EQ(model_->FindFolder(file, L"/mnt/sdcard/plain.txt"), nullptr);
}

TEST_F(FsModelTest, CreateFolderKeepsTheNewFolderPathWithin254Characters) {
    std::vector<std::wstring> shown;
    model_->SetMessageBox([&](const std::wstring& text) { shown.push_back(text); });
    FsItem* deep = LongFolder();
    ASSERT_NE(deep, nullptr);
    model_->Expand(deep);
    observer_.events.clear();

    // 250 + 1 for the slash + 3 = 254, the longest path a new folder may have.
    FsItem* made = model_->CreateFolder(deep, L"abc");  // 254 characters
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(std::filesystem::is_directory(Host(made->GetPath())));
    // The new node is appended at the end of the subfolders, not sorted in.
    EXPECT_EQ(deep->folders.back(), made);
    EXPECT_TRUE(observer_.events.empty()) << "the caller puts the new folder in place";
    EXPECT_TRUE(shown.empty());

    // 250 + 1 + 4 = 255 is refused, although a listing accepts a path of that length: creation is
    // stricter by one character.
    EXPECT_EQ(model_->CreateFolder(deep, L"abce"), nullptr);  // 255 characters
    EXPECT_EQ(shown, std::vector<std::wstring>{L"路径名过长！"});
    EXPECT_FALSE(std::filesystem::exists(Host(deep->GetPath() + L"/abce")));
}

TEST_F(FsModelTest, RenameItemRenamesOnThePhoneAndInTheTree) {
    FsItem* documents = Folder(L"/mnt/sdcard/Documents");
    ASSERT_NE(documents, nullptr);
    model_->Expand(documents);
    FsItem* readme = Child(documents, L"readme.txt");
    ASSERT_NE(readme, nullptr);
    observer_.events.clear();
    ASSERT_TRUE(model_->RenameItem(readme, L"说明 一.txt"));
    EXPECT_EQ(observer_.Codes(), std::vector<int>{kFsEventItemRenamed});
    EXPECT_TRUE(std::filesystem::exists(Host(L"/mnt/sdcard/Documents/说明 一.txt")));
    EXPECT_EQ(readme->name, L"说明 一.txt");

    observer_.events.clear();
    ASSERT_TRUE(model_->RenameItem(documents, L"Docs"));
    // A folder reports two events, the folder's own first and then the one a file also gets.
    EXPECT_EQ(observer_.Codes(), (std::vector<int>{kFsEventFolderRenamed, kFsEventItemRenamed}));
    // The file was not touched by this rename. Its path follows because it is put together from
    // the names of its parents.
    EXPECT_EQ(readme->GetPath(), L"/mnt/sdcard/Docs/说明 一.txt");

    observer_.events.clear();
    // The fault is armed with the item's present path, not with the new name.
    FailNextChange(L"/mnt/sdcard/Docs/说明 一.txt");
    EXPECT_FALSE(model_->RenameItem(readme, L"other.txt"));
    ASSERT_EQ(observer_.Codes(), std::vector<int>{kFsEventError});
    EXPECT_EQ(FsErrorOf(observer_.events[0].second), kFsErrorRename);
    EXPECT_EQ(readme->name, L"说明 一.txt");
}

TEST_F(FsModelTest, RemoveExistingReportsInOrderAndKeepsWhatCouldNotBeDeleted) {
    FsItem* phone = Phone();
    model_->Expand(phone);
    FsItem* pictures = Child(phone, L"Pictures");
    ASSERT_NE(pictures, nullptr);

    // A failed delete of a folder: the error, then its row goes; the node stays.
    FailNextChange(L"/mnt/sdcard/Pictures");
    observer_.events.clear();
    // The name is matched without regard to case: pictures finds the node Pictures.
    model_->RemoveExisting(L"pictures", phone);
    ASSERT_EQ(observer_.Codes(), (std::vector<int>{kFsEventError, kFsEventItemRemoved}));
    EXPECT_EQ(FsErrorOf(observer_.events[0].second), kFsErrorDelete);
    EXPECT_EQ(Child(phone, L"Pictures"), pictures);

    observer_.events.clear();
    // The armed fault covered one change only, so this second attempt reaches the phone and
    // succeeds.
    model_->RemoveExisting(L"PICTURES", phone);
    ASSERT_EQ(observer_.Codes(), (std::vector<int>{kFsEventFolderRemoved, kFsEventItemRemoved}));
    // Only the pointer value is compared. The model has dropped the node by now, so it must not be
    // dereferenced.
    EXPECT_EQ(observer_.events[0].second, pictures);
    EXPECT_EQ(Child(phone, L"Pictures"), nullptr);
    EXPECT_FALSE(std::filesystem::exists(Host(L"/mnt/sdcard/Pictures")));

    FsItem* documents = Folder(L"/mnt/sdcard/Documents");
    model_->Expand(documents);
    observer_.events.clear();
    model_->RemoveExisting(L"readme.txt", documents);
    // A file gives the item event alone, without the folder event before it.
    EXPECT_EQ(observer_.Codes(), std::vector<int>{kFsEventItemRemoved});
    EXPECT_FALSE(std::filesystem::exists(Host(L"/mnt/sdcard/Documents/readme.txt")));

    observer_.events.clear();
    model_->RemoveExisting(L"absent.txt", documents);
    // A name that is not there is no error: nothing is reported at all.
    EXPECT_TRUE(observer_.events.empty());
}

TEST_F(FsModelTest, FreeSpaceComesFromTheStorageWithTheLongerMatchingRoot) {
    phone_.Files().SetTotal(vexa::phonesim::StorageKind::kPhoneStorage, 900'000'000);
    phone_.Files().SetTotal(vexa::phonesim::StorageKind::kSdCard, 300'000'000);
    const auto freeOf = [&](vexa::phonesim::StorageKind kind) {
        return static_cast<std::uint64_t>(phone_.Files().Report(kind).figures[1]);
    };
    model_->Expand(Card());
    ASSERT_FALSE(Card()->folders.empty());
    // A path below /mnt/sdcard/external_sd also begins with /mnt/sdcard, so both roots match and
    // the longer one has to win.
    EXPECT_EQ(Card()->folders.front()->GetStorageFreeSpace(),
              freeOf(vexa::phonesim::StorageKind::kSdCard));
    FsItem* documents = Folder(L"/mnt/sdcard/Documents");
    ASSERT_NE(documents, nullptr);
    EXPECT_EQ(documents->GetStorageFreeSpace(), freeOf(vexa::phonesim::StorageKind::kPhoneStorage));
}

}  // namespace
