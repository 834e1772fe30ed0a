// Import, export, delete, move, rename, new album and preview of the picture model's file
// operations against the simulated phone over a Wi-Fi session; the phone's store is checked
// after each.
#include <gtest/gtest.h>

#include <fstream>

#include "app/pictures/tests/pictures_phone.h"

namespace vexa::pictures::test {
namespace {

// Each test puts pictures on the phone with UsePictures, builds the albums with Load, runs file
// operations and compares the return value, last error, events, albums and phone files.
// RecordProgress gathers the progress calls here, and g_cancelAt3 turns it into a cancel request;
// both are globals that outlive a test, so SetUp resets them. The model forgets the callback when
// an operation ends, so a test sets it again before each operation it measures. A progress of {0,
// -1} closes an operation that failed.
std::vector<std::pair<int, int>> g_progress;
bool g_cancelAt3 = false;

// Returning false asks the model to stop. The call is recorded first, so the step that cancels
// still appears in the list.
bool RecordProgress(int done, int total) {
    g_progress.emplace_back(done, total);
    return !(g_cancelAt3 && done == 3);
}

class PictureFileOpsTest : public PicturesPhoneTest {
  protected:
    PictureFileOpsTest() : PicturesPhoneTest("127.0.66.2") {}
    void SetUp() override {
        PicturesPhoneTest::SetUp();
        g_progress.clear();
        g_cancelAt3 = false;
    }
    // The temporary stream is closed at the end of its statement, so the bytes are in the file
    // before its path is handed out.
    std::wstring PcFile(const std::string& name, const std::string& bytes) {
        const std::string path = folders_.root() + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return vexa::text::Utf8ToWide(path);
    }
    // The current album must hold at least count pictures, as GetAt is used without a null check.
    void SelectFirst(int count) {
        const auto album = model_->GetCurrentAlbum();
        for (int i = 0; i < count; ++i) {
            model_->SelectPhoto(album->GetAt(i)->GetHandle());
        }
    }
};

TEST_F(PictureFileOpsTest, ImportingAListGoesOnPastAFileThatCannotBeOpened) {
    UsePictures({"/mnt/sdcard/one/a.jpg"});
    Load();
    const std::wstring first = PcFile("p1.jpg", JpegOf(20, 10));
    // This file is never written, so opening it fails.
    const std::wstring missing = vexa::text::Utf8ToWide(folders_.root() + "/nothing.jpg");
    const std::wstring third = PcFile("p3.jpg", JpegOf(10, 20));
    events_.Clear();
    model_->SetProgressCallback(RecordProgress);
    // One failure makes the whole call false, although the other two files are imported.
    EXPECT_FALSE(model_->AddPhotos({first, missing, third}));

    // With one of three files failing, {3, 3} is never reached and {0, -1} ends the list.
    EXPECT_EQ(g_progress, (std::vector<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 3}, {0, -1}}));
    EXPECT_EQ(events_.Codes(),
              (std::vector<int>{PIC_EVENT_PHOTO_ADDED, PIC_EVENT_PHOTO_ADDED, PIC_EVENT_ERROR}));
    // A list import gathers the failed paths into one text, each followed by a comma and a line
    // break.
    EXPECT_EQ(events_.Events().back().text, missing + L",\n");
    EXPECT_EQ(model_->GetLastError(), PIC_ERR_UPLOAD_FAILED);
    EXPECT_EQ(FileNames(*model_->GetCurrentAlbum()),
              (std::vector<std::wstring>{L"a.jpg", L"p1.jpg", L"p3.jpg"}));
    EXPECT_TRUE(PhotoOnPhone("/mnt/sdcard/one/p1.jpg"));
    EXPECT_TRUE(PhotoOnPhone("/mnt/sdcard/one/p3.jpg"));
    // The callback is cleared at the end.
    g_progress.clear();
    model_->AddPhoto(first);
    EXPECT_TRUE(g_progress.empty());
}

TEST_F(PictureFileOpsTest, ImportingOneFileTakesAFreeNameAndReportsFailures) {
    UsePictures({"/mnt/sdcard/one/a.jpg"});
    Load();
    model_->SetProgressCallback(RecordProgress);
    // The album already has an a.jpg, so the import is stored as a_1.jpg instead of replacing it.
    ASSERT_TRUE(model_->AddPhoto(PcFile("a.jpg", JpegOf(12, 12))));
    EXPECT_EQ(g_progress, (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}}));
    EXPECT_EQ(FileNames(*model_->GetCurrentAlbum()),
              (std::vector<std::wstring>{L"a.jpg", L"a_1.jpg"}));
    EXPECT_TRUE(PhotoOnPhone("/mnt/sdcard/one/a_1.jpg"));

    const std::wstring missing = vexa::text::Utf8ToWide(folders_.root() + "/gone.jpg");
    g_progress.clear();
    model_->SetProgressCallback(RecordProgress);
    EXPECT_FALSE(model_->AddPhoto(missing));
    EXPECT_EQ(g_progress, (std::vector<std::pair<int, int>>{{0, 1}, {0, -1}}));
    // A single import has its own error code and reports the bare path, where the list import
    // gives PIC_ERR_UPLOAD_FAILED and a joined text.
    EXPECT_EQ(model_->GetLastError(), PIC_ERR_LOCAL_FILE);
    EXPECT_EQ(events_.Events().back().text, missing);
}

TEST_F(PictureFileOpsTest, DeletingTwentyFiveRaisesThreeRemovals) {
    std::vector<std::string> paths;
    for (int i = 0; i < 27; ++i) {
        // Numbering from 100 keeps three digits in each name, so the order by name is also the
        // order by number: p100 to p126.
        paths.push_back("/mnt/sdcard/many/p" + std::to_string(100 + i) + ".jpg");
    }
    UsePictures(paths);
    Load();
    SelectFirst(25);
    events_.Clear();
    model_->SetProgressCallback(RecordProgress);
    EXPECT_TRUE(model_->DeleteSelected());
    // Removals are reported in groups: 25 deletions raise three events, not 25, with two pauses of
    // 200 in all.
    EXPECT_EQ(events_.Count(PIC_EVENT_PHOTO_REMOVED), 3);
    EXPECT_EQ(Pauses(), (std::vector<int>{200, 200}));
    EXPECT_EQ(g_progress.front(), (std::pair<int, int>{0, 25}));
    EXPECT_EQ(g_progress.back(), (std::pair<int, int>{25, 25}));
    // The first 25 are p100 to p124, which leaves the last two of the 27.
    EXPECT_EQ(FileNames(*model_->GetCurrentAlbum()),
              (std::vector<std::wstring>{L"p125.jpg", L"p126.jpg"}));
    EXPECT_FALSE(PhotoOnPhone("/mnt/sdcard/many/p100.jpg"));
    EXPECT_TRUE(PhotoOnPhone("/mnt/sdcard/many/p126.jpg"));
}

TEST_F(PictureFileOpsTest, CancellingADeleteKeepsWhatWasDoneAndReportsIt) {
    std::vector<std::string> paths;
    for (int i = 0; i < 6; ++i) {
        paths.push_back("/mnt/sdcard/few/p" + std::to_string(i) + ".jpg");
    }
    UsePictures(paths);
    Load();
    SelectFirst(6);
    g_cancelAt3 = true;
    model_->SetProgressCallback(RecordProgress);
    // The callback refuses to go on at {3, 6}: three pictures are gone, three stay, and the
    // finished part is still reported by one removal event.
    EXPECT_FALSE(model_->DeleteSelected());
    EXPECT_EQ(model_->GetLastError(), PIC_ERR_CANCELLED);
    EXPECT_EQ(model_->GetCurrentAlbum()->GetCount(), 3);
    EXPECT_EQ(events_.Count(PIC_EVENT_PHOTO_REMOVED), 1);
    // A cancelled run stops at the step that cancelled it; no {0, -1} follows.
    EXPECT_EQ(g_progress.back(), (std::pair<int, int>{3, 6}));
}

TEST_F(PictureFileOpsTest, APictureThePhoneKeepsStaysInViewAndIsReported) {
    UsePictures({"/mnt/sdcard/one/a.jpg", "/mnt/sdcard/one/b.jpg", "/mnt/sdcard/one/c.jpg"});
    Load();
    const auto album = model_->GetCurrentAlbum();
    {
        // The block releases the store's lock before the model is used, since the phone works on
        // the same store when it answers the delete.
        auto lock = phone_.Store().Lock();
        phone_.Store().Section<phonesim::PhotoSection>().refuseNextDelete = "/mnt/sdcard/one/a.jpg";
    }
    model_->SetProgressCallback(RecordProgress);
    // The refused picture must stay in the album, because the phone still has it.
    model_->DeletePhoto(album->GetAt(0)->GetHandle());
    EXPECT_EQ(model_->GetLastError(), PIC_ERR_REMOVE_FAILED);
    EXPECT_EQ(album->GetCount(), 3);
    EXPECT_EQ(events_.Events().back().text, L"/mnt/sdcard/one/a.jpg");
    EXPECT_EQ(g_progress, (std::vector<std::pair<int, int>>{{0, 1}, {0, -1}}));
    EXPECT_TRUE(PhotoOnPhone("/mnt/sdcard/one/a.jpg"));

    {
        auto lock = phone_.Store().Lock();
        phone_.Store().Section<phonesim::PhotoSection>().refuseNextDelete = "/mnt/sdcard/one/b.jpg";
    }
    SelectFirst(3);
    EXPECT_FALSE(model_->DeleteSelected());
    // a.jpg and c.jpg are deleted and b.jpg is kept, so a refusal in the middle does not stop the
    // rest.
    EXPECT_EQ(FileNames(*album), (std::vector<std::wstring>{L"b.jpg"}));
    EXPECT_EQ(events_.Events().back().event, PIC_EVENT_ERROR);
    // Deleting a selection reports a joined text; the single delete above reported the bare path.
    EXPECT_EQ(events_.Events().back().text, L"/mnt/sdcard/one/b.jpg,\n");
    EXPECT_TRUE(PhotoOnPhone("/mnt/sdcard/one/b.jpg"));
    EXPECT_FALSE(PhotoOnPhone("/mnt/sdcard/one/c.jpg"));
}

TEST_F(PictureFileOpsTest, DeletingFromTheSearchAlbumRemovesFromTheRealAlbumToo) {
    UsePictures({"/mnt/sdcard/one/a.jpg", "/mnt/sdcard/one/b.jpg"});
    Load();
    model_->Search(L"b");
    // The search album is current here, so this handle comes from it; the same picture also
    // belongs to "one".
    const PhotoHandle b = model_->GetCurrentAlbum()->GetAt(0)->GetHandle();
    model_->DeletePhoto(b);
    EXPECT_EQ(model_->GetCurrentAlbum()->GetCount(), 0);
    EXPECT_EQ(AlbumAt(L"/mnt/sdcard/one")->GetCount(), 1);
    // Once deleted, the handle finds nothing, whichever album it was read from.
    EXPECT_EQ(model_->FindPhoto(b), nullptr);
}

TEST_F(PictureFileOpsTest, NewAlbumsAreMadeOrFoundAndBecomeCurrent) {
    UsePictures({"/mnt/sdcard/one/a.jpg"});
    Load();
    // false makes the folder in the phone's own storage; true, used below, makes it on the card
    // under external_sd.
    ASSERT_TRUE(model_->AddAlbum(false, L"Trips"));
    EXPECT_EQ(model_->GetCurrentAlbum()->GetPath(), L"/mnt/sdcard/Trips");
    EXPECT_TRUE(std::filesystem::is_directory(OnPhone("/mnt/sdcard/Trips")));
    // The new album is put in its sorted place: descending, "Trips" comes before "one".
    EXPECT_EQ(AlbumNames(), (std::vector<std::wstring>{L"Trips", L"one"}));

    // A folder that exists without pictures gives an empty album; the same name again
    // finds that album.
    std::filesystem::create_directories(OnPhone("/mnt/sdcard/external_sd/Kept"));
    ASSERT_TRUE(model_->AddAlbum(true, L"Kept"));
    EXPECT_EQ(model_->GetCurrentAlbum()->GetPath(), L"/mnt/sdcard/external_sd/Kept");
    EXPECT_EQ(model_->GetCurrentAlbum()->GetCount(), 0);
    ASSERT_TRUE(model_->AddAlbum(true, L"Kept"));
    // "one", "Trips" and "Kept"; the second call for "Kept" added nothing.
    EXPECT_EQ(model_->GetAlbumCount(), 3);

    // A name is one folder name.
    EXPECT_FALSE(model_->AddAlbum(false, L"../escape"));
    EXPECT_EQ(model_->GetLastError(), PIC_ERR_CREATE_FOLDER);
}

TEST_F(PictureFileOpsTest, OverWiFiPicturesArePreviewedExportedRenamedAndMoved) {
    UsePictures({"/mnt/sdcard/one/a.jpg", "/mnt/sdcard/one/b.jpg", "/mnt/sdcard/two/x.jpg"});
    Load();
    const auto one = AlbumAt(L"/mnt/sdcard/one");
    const auto two = AlbumAt(L"/mnt/sdcard/two");
    // "two" would be current after the load, and the selection and the move below work on the
    // current album.
    model_->ChangeAlbum(one->GetHandle());
    const PhotoHandle a = one->GetAt(0)->GetHandle();
    const std::wstring pc = vexa::text::Utf8ToWide(folders_.root());

    events_.Clear();
    model_->Preview(a);
    EXPECT_EQ(events_.Codes(), std::vector<int>{PIC_EVENT_PREVIEW});
    EXPECT_EQ(model_->GetViewMode(), 2);

    model_->SetProgressCallback(RecordProgress);
    ASSERT_TRUE(model_->ExportPhoto(a, pc));
    EXPECT_EQ(g_progress, (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}}));
    // The export keeps the phone's file name, and the bytes must match the phone's file exactly.
    EXPECT_EQ(folders_.ReadFile(folders_.root() + "/a.jpg"),
              folders_.ReadFile(OnPhone("/mnt/sdcard/one/a.jpg").string()));

    model_->SelectAll();
    ASSERT_TRUE(model_->MoveSelected(two->GetHandle()));
    EXPECT_EQ(one->GetCount(), 0);
    // x.jpg was there, and a.jpg and b.jpg join it. The album pointers taken before the move show
    // the new counts.
    EXPECT_EQ(two->GetCount(), 3);
    EXPECT_TRUE(std::filesystem::exists(OnPhone("/mnt/sdcard/two/a.jpg")));
    EXPECT_FALSE(std::filesystem::exists(OnPhone("/mnt/sdcard/one/a.jpg")));
    EXPECT_TRUE(PhotoOnPhone("/mnt/sdcard/two/b.jpg"));
    EXPECT_EQ(model_->GetLastError(), 0);

    model_->ChangeAlbum(two->GetHandle());
    // The picture is looked up by path because the move has changed the album; 0 stands for not
    // found.
    PhotoHandle x = 0;
    for (int i = 0; i < two->GetCount(); ++i) {
        if (two->GetAt(i)->GetPath() == L"/mnt/sdcard/two/x.jpg") {
            x = two->GetAt(i)->GetHandle();
        }
    }
    ASSERT_NE(x, 0u);
    ASSERT_TRUE(model_->RenamePhoto(x, L"renamed"));
    // The new name was given without an extension; the old one is kept, and so is the handle.
    EXPECT_EQ(model_->FindPhoto(x)->GetPath(), L"/mnt/sdcard/two/renamed.jpg");
    EXPECT_TRUE(PhotoOnPhone("/mnt/sdcard/two/renamed.jpg"));
}

TEST_F(PictureFileOpsTest, APictureGoneFromThePhoneCountsAsMissing) {
    UsePictures({"/mnt/sdcard/one/a.jpg", "/mnt/sdcard/two/b.jpg"});
    Load();
    const auto one = AlbumAt(L"/mnt/sdcard/one");
    model_->ChangeAlbum(one->GetHandle());
    const PhotoHandle a = one->GetAt(0)->GetHandle();
    const std::wstring pc = vexa::text::Utf8ToWide(folders_.root());
    // Only the file goes; the model is not told and still lists the picture.
    std::filesystem::remove(OnPhone("/mnt/sdcard/one/a.jpg"));

    model_->SetProgressCallback(RecordProgress);
    EXPECT_FALSE(model_->ExportPhoto(a, pc));
    EXPECT_EQ(model_->GetLastError(), PIC_ERR_NOT_FOUND);
    EXPECT_EQ(events_.Events().back().lparam2, a);
    // The missing file is noticed before the first {0, 1} would be sent, so the failure mark is
    // the only call.
    EXPECT_EQ(g_progress, (std::vector<std::pair<int, int>>{{0, -1}}));

    EXPECT_FALSE(model_->RenamePhoto(a, L"x"));
    EXPECT_EQ(model_->GetLastError(), PIC_ERR_NOT_FOUND);

    model_->SelectAll();
    EXPECT_FALSE(model_->MoveSelected(AlbumAt(L"/mnt/sdcard/two")->GetHandle()));
    // A move gives its own error code and a joined text even when the cause is a missing file, and
    // the picture stays in its album.
    EXPECT_EQ(model_->GetLastError(), PIC_ERR_MOVE_FAILED);
    EXPECT_EQ(events_.Events().back().text, L"/mnt/sdcard/one/a.jpg,\n");
    EXPECT_EQ(one->GetCount(), 1);
}

}  // namespace
}  // namespace vexa::pictures::test
