// The transfer queues: the rewrite after "keep both" as tables, and building and executing
// queues against the phone simulator's sample phone through a real Wi-Fi session.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/files/tests/files_fixture.h"
#include "app/files/tests/transfer_support.h"
#include "platform/base/text_convert.h"

namespace {

namespace fs = std::filesystem;
using files_test::AddNode;

// Follows transfers from a selection to the bytes on disk. The model flattens the selected items
// into a queue in which a folder's entry precedes its contents, and RunQueue or single item calls
// then carry the entries out. Results are checked on the phone's host folder, in the PC folder, in
// the tree and in the reported error codes. The rename tests need no phone: they rewrite hand-made
// queues and compare the paths.
std::wstring Wide(const std::string& utf8) {
    return vexa::text::Utf8ToWide(utf8);
}

// Contents are queued with full paths before a name clash is settled. When the top folder gets a
// new name, the entries below it would still lead to the old one, so they are rewritten as well.
TEST(TransferQueueRename, TransportQueueRewritesFromTheFirstMatchUpToTheFirstOther) {
    // Fills in only the direction and the phone path, the fields an import rewrite is checked on
    // here.
    const auto importOf = [](std::vector<std::wstring> paths) {
        TransportQueue queue;
        for (const std::wstring& path : paths) {
            tagTransportWork entry;
            entry.direction = kTransferImport;
            entry.phonePath = path;
            queue.push_back(entry);
        }
        return queue;
    };
    struct Case {
        std::vector<std::wstring> before;
        std::wstring oldPath;
        std::vector<std::wstring> after;
    };
    // The old path is matched without regard to case and only its last part is replaced: with
    // /SDCARD/photos, the entry /sdcard/Photos/a/b.png becomes /sdcard/复件1_Photos/a/b.png. An
    // empty old path changes nothing.
    const Case cases[] = {
        {{L"/sdcard/Photos", L"/sdcard/Photos/IMG_0001.JPG", L"/sdcard/Photos/a/b.png"},
         L"/SDCARD/photos",
         {L"/sdcard/复件1_Photos", L"/sdcard/复件1_Photos/IMG_0001.JPG",
          L"/sdcard/复件1_Photos/a/b.png"}},
        // Entries before the first match stay; the first entry elsewhere ends the rewrite.
        {{L"/sdcard/x.txt", L"/sdcard/Photos", L"/sdcard/Photos/1.jpg", L"/sdcard/y.txt",
          L"/sdcard/Photos/2.jpg"},
         L"/sdcard/Photos",
         {L"/sdcard/x.txt", L"/sdcard/复件1_Photos", L"/sdcard/复件1_Photos/1.jpg",
          L"/sdcard/y.txt", L"/sdcard/Photos/2.jpg"}},
        // A sibling whose name merely begins like the old one is not below it.
        {{L"/sdcard/Photos", L"/sdcard/Photos2/1.jpg"},
         L"/sdcard/Photos",
         {L"/sdcard/复件1_Photos", L"/sdcard/Photos2/1.jpg"}},
        {{L"/sdcard/Photos"}, L"", {L"/sdcard/Photos"}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        TransportQueue queue = importOf(cases[i].before);
        RenameInTransportQueue(queue, kTransferImport, cases[i].oldPath, L"复件1_Photos");
        std::vector<std::wstring> after;
        for (const auto& entry : queue)
            after.push_back(entry.phonePath);
        EXPECT_EQ(after, cases[i].after);
    }

    // Exports rewrite the local paths.
    TransportQueue exportQueue(2);
    exportQueue[0].pcPath = L"/home/u/Out/Photos";
    exportQueue[1].pcPath = L"/home/u/Out/Photos/IMG.JPG";
    exportQueue[1].phonePath = L"/sdcard/Photos/IMG.JPG";
    // The direction argument decides which path is rewritten. The phone path has to stay, because
    // it names the source that is still to be read.
    RenameInTransportQueue(exportQueue, kTransferExport, L"/home/u/out/photos", L"Photos(1)");
    EXPECT_EQ(exportQueue[0].pcPath, L"/home/u/Out/Photos(1)");
    EXPECT_EQ(exportQueue[1].pcPath, L"/home/u/Out/Photos(1)/IMG.JPG");
    EXPECT_EQ(exportQueue[1].phonePath, L"/sdcard/Photos/IMG.JPG");
}

// These entries keep the target folder and the name apart, so a match is sought in the two joined.
// For the renamed item itself the name changes; for everything below it the target folder changes
// and the name stays.
TEST(TransferQueueRename, PastQueueSplitsTheRewrittenPath) {
    PastQueue queue(4);
    // The node pointers are null because the rewrite works on the path texts alone.
    queue[0] = {nullptr, nullptr, nullptr, L"/sdcard/Target", 0, 1, L"Photos"};
    queue[1] = {nullptr, nullptr, nullptr, L"/sdcard/Target/Photos", 10, 0, L"IMG_0001.JPG"};
    queue[2] = {nullptr, nullptr, nullptr, L"/sdcard/Target/Photos/Sub", 10, 0, L"b.png"};
    queue[3] = {nullptr, nullptr, nullptr, L"/sdcard/Target", 10, 0, L"other.txt"};
    RenameInPastQueue(L"/sdcard/target/PHOTOS", L"复件1_Photos", queue);
    EXPECT_EQ(queue[0].targetPath, L"/sdcard/Target");
    EXPECT_EQ(queue[0].name, L"复件1_Photos");
    EXPECT_EQ(queue[1].targetPath, L"/sdcard/Target/复件1_Photos");
    EXPECT_EQ(queue[1].name, L"IMG_0001.JPG");
    EXPECT_EQ(queue[2].targetPath, L"/sdcard/Target/复件1_Photos/Sub");
    // Same target folder as the first entry, but joined with its name it is
    // /sdcard/Target/other.txt, which is neither the old path nor below it.
    EXPECT_EQ(queue[3].targetPath, L"/sdcard/Target");
    EXPECT_EQ(queue[3].name, L"other.txt");
}

// Adds the PC side, a pc folder under the fixture's own root. Nothing here creates that folder, so
// a test that exports into it has to make it first.
class TransferQueueTest : public files_test::SampleFilesTest {
  protected:
    TransferQueueTest() : SampleFilesTest("127.0.61.2") {}

    fs::path Pc(const std::string& relative = "") const {
        const fs::path pc = fs::path(folders_.root()) / "pc";
        // Appending an empty path would leave a trailing slash, so the bare folder is returned as
        // it is.
        return relative.empty() ? pc : pc / relative;
    }
    std::wstring PcWide(const std::string& relative = "") const {
        return Wide(Pc(relative).string());
    }
    std::vector<int> ErrorCodes() const {
        std::vector<int> codes;
        for (const auto& [event, item] : observer_.events) {
            // Only error events carry a code. In other events the item is a node or a pointer that
            // must not be read as a number.
            if (event == kFsEventError)
                codes.push_back(FsErrorOf(item));
        }
        return codes;
    }
};

TEST_F(TransferQueueTest, UploadQueueHoldsAFolderBeforeItsContentsWithWholeSizes) {
    files_test::WritePattern(Pc("Music/a.mp3"), 100, 1);
    files_test::WritePattern(Pc("Music/Live/b.mp3"), 200, 2);
    { std::ofstream(Pc("big.iso")); }
    fs::resize_file(Pc("big.iso"), 5ull << 30);  // sparse
    FsItem* sdcard = Phone();
    TransportQueue queue;
    model_->BuildUploadQueue({PcWide("Music"), PcWide("big.iso")}, sdcard, queue);
    // Music, a.mp3, Live, b.mp3 and big.iso. The order of a.mp3 and Live is left open; what counts
    // is that a folder comes before its contents.
    ASSERT_EQ(queue.size(), 5u);
    EXPECT_EQ(queue[0].phonePath, L"/mnt/sdcard/Music");
    EXPECT_EQ(queue[0].isFolder, 1);
    // A folder entry copies no bytes, so its source path stays empty and only the destination is
    // set.
    EXPECT_TRUE(queue[0].pcPath.empty());
    EXPECT_EQ(queue[4].phonePath, L"/mnt/sdcard/big.iso");
    // The queue keeps the whole size, while a tree node holds only the low 32 bits.
    EXPECT_EQ(queue[4].size, 5ull << 30);
    const auto at = [&](const std::wstring& phonePath) {
        // Gives the index of an entry, or queue.size() when the path is absent. That is 5 here, so
        // the check against 4 below also fails if a.mp3 is missing.
        return std::find_if(queue.begin(), queue.end(),
                            [&](const auto& e) { return e.phonePath == phonePath; }) -
               queue.begin();
    };
    EXPECT_LT(at(L"/mnt/sdcard/Music/Live"), at(L"/mnt/sdcard/Music/Live/b.mp3"));
    EXPECT_LT(at(L"/mnt/sdcard/Music/a.mp3"), 4);
    for (const auto& entry : queue) {
        EXPECT_EQ(entry.direction, kTransferImport);
        // Nested entries name the selected target as well, since the folders they belong in have
        // no node yet.
        EXPECT_EQ(entry.destFolder, sdcard);
    }
}

TEST_F(TransferQueueTest, DownloadQueueHoldsChildFoldersWithTheirContentsBeforeFiles) {
    FsItem* documents = Folder(L"/mnt/sdcard/Documents");
    ASSERT_NE(documents, nullptr);
    documents->loaded = false;  // building lists what is not loaded
    model_->Expand(documents);
    TransportQueue queue;
    model_->BuildDownloadQueue({documents}, PcWide(), queue);
    // The subfolder Many alone brings 600 files.
    ASSERT_GT(queue.size(), 600u);
    EXPECT_EQ(queue[0].pcPath, PcWide("Documents"));
    EXPECT_EQ(queue[0].isFolder, 1);
    // The mirror image of an upload: here the phone path is the source, so it is the one left
    // empty for a folder.
    EXPECT_TRUE(queue[0].phonePath.empty());
    // Every file of Documents itself comes after every entry of its subfolders.
    const auto firstOwnFile = std::find_if(queue.begin(), queue.end(), [&](const auto& e) {
        // A file lies directly in Documents when its last slash stands at index 21, the length of
        // the folder's path. For a file in Many the last slash is at 26.
        return e.isFolder == 0 &&
               e.phonePath.rfind(L'/') == std::wstring(L"/mnt/sdcard/Documents").size();
    });
    ASSERT_NE(firstOwnFile, queue.end());
    EXPECT_TRUE(
        std::all_of(firstOwnFile, queue.end(), [](const auto& e) { return e.isFolder == 0; }));
    // The first check allows only files from here on; this one also rules out files that belong to
    // a subfolder.
    EXPECT_TRUE(std::all_of(firstOwnFile, queue.end(), [](const auto& e) {
        return e.phonePath.rfind(L'/') == std::wstring(L"/mnt/sdcard/Documents").size();
    }));
}

TEST_F(TransferQueueTest, ExportAndImportLandByteIdentical) {
    FsItem* documents = Folder(L"/mnt/sdcard/Documents");
    FsItem* download = Folder(L"/mnt/sdcard/Download");
    FsItem* many = Folder(L"/mnt/sdcard/Documents/Many");
    FsItem* camera = Folder(L"/mnt/sdcard/DCIM");
    ASSERT_TRUE(documents && download && many && camera);
    FsItem* photo = Child(documents, L"旅行 照片 一.jpeg");
    ASSERT_NE(photo, nullptr);
    fs::create_directories(Pc());
    TransportQueue exportQueue;
    // Whole folders and a single file go through one queue. The photo lands directly in the PC
    // folder, without its phone folder Documents.
    model_->BuildDownloadQueue({many, download, camera, photo}, PcWide(), exportQueue);
    // RunQueue returns how many entries failed.
    EXPECT_EQ(files_test::RunQueue(*model_, exportQueue), 0);
    EXPECT_EQ(files_test::TreeDifference(Host(L"/mnt/sdcard/Documents/Many"), Pc("Many")), "");
    EXPECT_EQ(files_test::TreeDifference(Host(L"/mnt/sdcard/Download"), Pc("Download")), "");
    EXPECT_EQ(files_test::TreeDifference(Host(L"/mnt/sdcard/DCIM"), Pc("DCIM")), "");
    EXPECT_EQ(files_test::ReadBytes(Pc("旅行 照片 一.jpeg")),
              files_test::ReadBytes(Host(photo->GetPath())));

    // A PC tree with Chinese names, spaces, an empty file and a larger one goes back in.
    files_test::WritePattern(Pc("导入 一/子 目录/数据.bin"), 3 << 20, 7);
    files_test::WritePattern(Pc("导入 一/a.txt"), 17, 8);
    files_test::WritePattern(Pc("导入 一/empty.dat"), 0, 9);
    FsItem* music = Folder(L"/mnt/sdcard/Music");
    ASSERT_NE(music, nullptr);
    observer_.events.clear();
    TransportQueue importQueue;
    model_->BuildUploadQueue({PcWide("导入 一")}, music, importQueue);
    EXPECT_EQ(files_test::RunQueue(*model_, importQueue), 0);
    EXPECT_EQ(files_test::TreeDifference(Pc("导入 一"), Host(L"/mnt/sdcard/Music/导入 一")), "");
    // The tree follows: the new folders (event 19) and files (event 17) are in place.
    FsItem* imported = Child(music, L"导入 一");
    ASSERT_NE(imported, nullptr);
    // The upload marks the new folder as loaded, so Child does not list it again and finds the
    // nodes the upload itself added.
    EXPECT_TRUE(imported->loaded);
    // Child returns null for a null folder, so a missing middle folder shows up at the assertion
    // below and not as a crash.
    FsItem* data = Child(Child(imported, L"子 目录"), L"数据.bin");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->size, 3u << 20);
    // The folder entry runs before its contents, so its event comes first.
    EXPECT_EQ(observer_.events.front().first, kFsEventFolderAdded);
    EXPECT_TRUE(ErrorCodes().empty());
}

TEST_F(TransferQueueTest, PhoneNamesNeverLeadAnExportOutOfTheChosenFolder) {
    // A phone name that is no plain local name, and a link planted in the PC folder.
    fs::create_directories(Host(L"/mnt/sdcard/Odd"));
    // On the host a backslash is an ordinary character, so this is one file inside Odd. Read as a
    // separator, the same name would climb out of the folder with its two dots.
    std::ofstream(Host(L"/mnt/sdcard/Odd/a\\..\\escape.txt")) << "odd";
    std::ofstream(Host(L"/mnt/sdcard/Odd/fine.txt")) << "fine";
    fs::create_directories(Pc("chosen"));
    fs::create_directories(Pc("elsewhere"));
    // The link has the name of an exported folder, so writing through it would put the file into
    // elsewhere.
    fs::create_directory_symlink(Pc("elsewhere"), Pc("chosen/Download"));

    TransportQueue queue;
    model_->BuildDownloadQueue({Folder(L"/mnt/sdcard/Odd"), Folder(L"/mnt/sdcard/Download")},
                               PcWide("chosen"), queue);
    observer_.events.clear();
    EXPECT_EQ(files_test::RunQueue(*model_, queue), 3)
        << "the odd name, the linked folder and the file in it";
    // Round brackets matter here: three copies of the code, not a list of two values.
    EXPECT_EQ(ErrorCodes(), std::vector<int>(3, kFsErrorDownload));
    // A failed entry does not stop the queue; the plain name beside it is still exported.
    EXPECT_EQ(files_test::ReadBytes(Pc("chosen/Odd/fine.txt")), "fine");
    EXPECT_TRUE(fs::is_empty(Pc("elsewhere")));
    // The iterator does not follow directory links by default, so the link counts as one entry,
    // and the empty braces stand for the end iterator.
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(Pc()), {}), 5)
        << "chosen, chosen/Odd, chosen/Odd/fine.txt, the link and elsewhere";
}

TEST_F(TransferQueueTest, PathsOver255CharactersFailWithCode8AndAreNeverCut) {
    FsItem* documents = Folder(L"/mnt/sdcard/Documents");
    FsItem* readme = Child(documents, L"readme.txt");
    ASSERT_NE(readme, nullptr);
    const std::wstring longName(260, L'n');
    observer_.events.clear();
    // The destination would have 21 + 1 + 260 = 282 characters.
    PastWork move{readme, documents, documents, L"/mnt/sdcard/Documents", 0, 0, longName};
    EXPECT_FALSE(model_->MoveItem(move, 0));
    EXPECT_FALSE(model_->CopyItem(move, 0));
    tagTransportWork upload;
    upload.direction = kTransferImport;
    upload.destFolder = Phone();
    upload.phonePath = L"/mnt/sdcard/" + longName;
    // No file x was made. That the upload still reports the path length shows that the length is
    // judged before the source is missed.
    upload.pcPath = PcWide("x");
    EXPECT_FALSE(model_->UploadItem(0, nullptr, upload));
    TransportQueue exportQueue;
    // 250 letters plus /readme.txt already make 261, so the limit is passed whatever the root of
    // the test folder is.
    model_->BuildDownloadQueue({readme}, PcWide(std::string(250, 'p')), exportQueue);
    ASSERT_EQ(exportQueue.size(), 1u);
    EXPECT_GT(exportQueue[0].pcPath.size(), 255u) << "the path is kept whole";
    EXPECT_FALSE(model_->DownloadItem(nullptr, exportQueue[0]));
    // One error for each of the four refused calls: move, copy, upload and download.
    EXPECT_EQ(ErrorCodes(), std::vector<int>(4, kFsErrorPathTooLong));
    EXPECT_TRUE(fs::exists(Host(L"/mnt/sdcard/Documents/readme.txt")));
    // A refused copy must not leave its path behind as pending.
    EXPECT_EQ(model_->pendingCopyPath, L"");
}

TEST_F(TransferQueueTest, MovesKeepTheNodeAndCopiesMakeOne) {
    FsItem* documents = Folder(L"/mnt/sdcard/Documents");
    FsItem* download = Folder(L"/mnt/sdcard/Download");
    FsItem* readme = Child(documents, L"readme.txt");
    ASSERT_TRUE(download && readme);
    // Download has to be loaded by now. Otherwise Child below could list it and add an event to a
    // record that must hold just the added file.
    model_->Expand(download);
    PastQueue copyQueue;
    model_->BuildPastQueue({readme}, download, copyQueue);
    ASSERT_EQ(copyQueue.size(), 1u);
    EXPECT_EQ(copyQueue[0].targetPath, L"/mnt/sdcard/Download");
    observer_.events.clear();
    ASSERT_TRUE(model_->CopyItem(copyQueue[0], 0));
    FsItem* copy = Child(download, L"readme.txt");
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, readme);
    EXPECT_EQ(copy->size, readme->size);
    EXPECT_EQ(copy->timeText, readme->timeText);
    EXPECT_EQ(observer_.Codes(), std::vector<int>{kFsEventFileAdded});

    observer_.events.clear();
    // The entry is reused under another name, because the copy made above already holds readme.txt
    // in Download.
    PastWork move = copyQueue[0];
    move.name = L"moved.txt";
    ASSERT_TRUE(model_->MoveItem(move, 0));
    // The leaving event comes first, then the added one.
    EXPECT_EQ(observer_.Codes(), (std::vector<int>{kFsEventFileLeaving, kFsEventFileAdded}));
    // The same node changes its parent and name, so pointers to it stay valid, unlike a copy,
    // which gets a node of its own.
    EXPECT_EQ(readme->parent, download);
    EXPECT_EQ(readme->name, L"moved.txt");
    EXPECT_FALSE(fs::exists(Host(L"/mnt/sdcard/Documents/readme.txt")));
    EXPECT_TRUE(fs::exists(Host(L"/mnt/sdcard/Download/moved.txt")));

    // A failed rename on the phone leaves the tree alone.
    observer_.events.clear();
    // The fault is armed with the path the file has now, the source of the move back.
    FailNextChange(L"/mnt/sdcard/Download/moved.txt");
    PastWork back{readme, download, documents, L"/mnt/sdcard/Documents", 0, 0, L"readme.txt"};
    EXPECT_FALSE(model_->MoveItem(back, 0));
    // A move within the phone is carried out as a rename, so it fails with the rename code.
    EXPECT_EQ(ErrorCodes(), std::vector<int>{kFsErrorRename});
    EXPECT_EQ(readme->parent, download);
}

TEST_F(TransferQueueTest, ReplaceMergesIntoAnExistingFolderAndReplacesFiles) {
    // The phone holds Music/Photos/keep.txt and Music/Photos/IMG_0001.JPG; the PC brings
    // Photos with a new IMG_0001.JPG.
    std::ofstream(Host(L"/mnt/sdcard/Music/old.txt")) << "x";
    fs::create_directories(Host(L"/mnt/sdcard/Music/Photos"));
    std::ofstream(Host(L"/mnt/sdcard/Music/Photos/keep.txt")) << "keep";
    std::ofstream(Host(L"/mnt/sdcard/Music/Photos/IMG_0001.JPG")) << "old picture";
    files_test::WritePattern(Pc("Photos/IMG_0001.JPG"), 5000, 3);
    FsItem* music = Folder(L"/mnt/sdcard/Music");
    ASSERT_NE(music, nullptr);
    TransportQueue queue;
    model_->BuildUploadQueue({PcWide("Photos")}, music, queue);
    ASSERT_EQ(queue.size(), 2u);
    observer_.events.clear();
    // The last argument is 1 here and left out in the plain runs; with it the existing picture is
    // replaced.
    EXPECT_EQ(files_test::RunQueue(*model_, queue, 1), 0);
    // The PC folder has no keep.txt. Its survival shows that the folders are merged and the old
    // one is not deleted first.
    EXPECT_EQ(files_test::ReadBytes(Host(L"/mnt/sdcard/Music/Photos/keep.txt")), "keep");
    // Comparing inside EXPECT_TRUE keeps 5000 bytes of pattern out of the failure message.
    EXPECT_TRUE(files_test::ReadBytes(Host(L"/mnt/sdcard/Music/Photos/IMG_0001.JPG")) ==
                files_test::ReadBytes(Pc("Photos/IMG_0001.JPG")));
    const std::vector<int> codes = observer_.Codes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), kFsEventFolderAdded), 0)
        << "the existing folder is used";

    // A file never takes the place of a folder.
    files_test::WritePattern(Pc("more/Photos"), 10, 4);
    TransportQueue fileOverFolder;
    model_->BuildUploadQueue({PcWide("more/Photos")}, music, fileOverFolder);
    observer_.events.clear();
    // One failure even with replacing switched on, and the folder stays.
    EXPECT_EQ(files_test::RunQueue(*model_, fileOverFolder, 1), 1);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{kFsErrorUpload});
    EXPECT_TRUE(fs::is_directory(Host(L"/mnt/sdcard/Music/Photos")));

    // An upload the phone refuses reports code 4 and adds no node.
    files_test::WritePattern(Pc("new.txt"), 10, 5);
    TransportQueue refused;
    model_->BuildUploadQueue({PcWide("new.txt")}, music, refused);
    // For an upload the fault is armed with the destination path, since that is where the phone
    // makes the change.
    FailNextChange(L"/mnt/sdcard/Music/new.txt");
    observer_.events.clear();
    EXPECT_EQ(files_test::RunQueue(*model_, refused), 1);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{kFsErrorUpload});
    // Music is already loaded, so this looks at the model's own nodes: one is added only when the
    // phone has taken the file.
    EXPECT_EQ(Child(music, L"new.txt"), nullptr);
}

TEST_F(TransferQueueTest, AFolderThatCannotBeMadeOnThePcStillLetsItsContentsTry) {
    fs::create_directories(Pc());
    std::ofstream(Pc("Download")) << "a file where the folder should go";
    TransportQueue queue;
    model_->BuildDownloadQueue({Folder(L"/mnt/sdcard/Download")}, PcWide(), queue);
    // The folder entry and the one file in it.
    ASSERT_EQ(queue.size(), 2u);
    observer_.events.clear();
    // The call returns true although it reports an error, so whoever runs the queue goes on to the
    // contents.
    EXPECT_TRUE(model_->DownloadItem(nullptr, queue[0]));
    // The file fails on its own account, because its parent path is a regular file.
    EXPECT_FALSE(model_->DownloadItem(nullptr, queue[1]));
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{kFsErrorDownload, kFsErrorDownload}));
}

}  // namespace
