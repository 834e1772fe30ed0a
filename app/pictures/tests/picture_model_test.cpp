// The picture model's albums, current album, top row, selection, search, thumbnails, reload
// and task centre events against the simulated phone over a Wi-Fi session.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "app/apps/task/task_kinds.h"
#include "app/apps/task/task_types.h"
#include "app/pictures/tests/pictures_phone.h"
#include "common/photo.h"

namespace vexa::pictures::test {
namespace {

// These tests look at the model's own state: how a load turns the phone's list into albums, and
// how selection, search, top row and device changes are reported. Load lists the phone's pictures
// and rebuilds the albums, after which the checks read model_ and the events gathered in events_.
// Those events pile up during a test, so they are cleared before a step whose exact list matters.
// Handles are good only until the next successful load. The observer test alone uses a bare
// PictureModel, without a phone.
class PictureModelTest : public PicturesPhoneTest {
  protected:
    PictureModelTest() : PicturesPhoneTest("127.0.66.1") {}
};

// A window that goes away removes itself from the observers; a report being delivered to it
// on another thread at that moment finishes first, so the window is never called once gone.
TEST(PictureModelObservers, RemovingAnObserverWaitsForTheReportBeingDelivered) {
    // entered is set on the way in and done on the way out, with a sleep between them, so a
    // removal that does not wait finds done still false. Both are atomic because the test thread
    // reads them while the reporter writes.
    struct Slow : IPictureObserver {
        void OnPictureEvent(PictureModel*, int, std::uint64_t, std::uint64_t,
                            const wchar_t*) override {
            entered = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            done = true;
        }
        std::atomic<bool> entered{false};
        std::atomic<bool> done{false};
    };
    PictureModel model;
    auto observer = std::make_unique<Slow>();
    model.AddObserver(observer.get());
    std::thread reporter([&] { model.Notify(PIC_EVENT_SELECTION_CHANGED); });
    // Waits until the report is inside the observer; otherwise the removal could come first and
    // done would stay false.
    while (!observer->entered) {
        std::this_thread::yield();
    }
    model.RemoveObserver(observer.get());
    EXPECT_TRUE(observer->done);
    // Destroyed before the reporter is joined, as a closing window would be: the model must not
    // touch the observer after the removal, even while Notify is still returning.
    observer.reset();
    reporter.join();
    model.Notify(PIC_EVENT_SELECTION_CHANGED);  // reaches no one
}

TEST_F(PictureModelTest, SampleAlbumsAreFoldersOrderedDescendingWithPicturesAscending) {
    Load();
    EXPECT_EQ(events_.Codes(), std::vector<int>{PIC_EVENT_RELOADED});
    // Six folders of drawn JPEGs; two of them are named Camera.
    ASSERT_EQ(model_->GetAlbumCount(), 6);
    const std::vector<std::wstring> names = AlbumNames();
    for (std::size_t i = 1; i < names.size(); ++i) {
        // Equal names are allowed, since two folders are called Camera; the pictures inside an
        // album are compared strictly.
        EXPECT_GE(LowerText(names[i - 1]), LowerText(names[i]));
    }
    int total = 0;
    for (int i = 0; i < model_->GetAlbumCount(); ++i) {
        const auto album = model_->GetAlbumAt(i);
        total += album->GetCount();
        for (int k = 1; k < album->GetCount(); ++k) {
            EXPECT_LT(LowerText(album->GetAt(k - 1)->GetPath()),
                      LowerText(album->GetAt(k)->GetPath()));
        }
    }
    // The albums together hold as many pictures as the phone listed, so none is dropped or counted
    // twice.
    EXPECT_EQ(total, session_->GetPhotoSystem()->GetCount());
    EXPECT_EQ(model_->GetCurrentAlbum(), model_->GetAlbumAt(0));
    EXPECT_EQ(model_->GetTopRow(), 0);
    // The last valid index is 5; an index past either end gives null.
    EXPECT_EQ(model_->GetAlbumAt(6), nullptr);
    EXPECT_EQ(model_->GetAlbumAt(-1), nullptr);
}

TEST_F(PictureModelTest, FoldersAreMatchedExactlyAndSortedByLowerCaseNames) {
    // Camera and camera are two folders, so they give two albums. Sorting by lower-case name puts
    // Screenshots above album, as s follows a; compared as written, the capital S would fall below
    // it.
    UsePictures({"/mnt/sdcard/DCIM/Camera/b.jpg", "/mnt/sdcard/DCIM/Camera/A.jpg",
                 "/mnt/sdcard/DCIM/Camera/c.JPG", "/mnt/sdcard/DCIM/camera/x.jpg",
                 "/mnt/sdcard/album/y.jpg", "/mnt/sdcard/Screenshots/z.jpg", "/mnt/sdcard/root.jpg",
                 "/mnt/sdcard/external_sd/card.jpg"});
    Load();
    // Code units compared: the Chinese storage names come before the Latin ones.
    EXPECT_EQ(AlbumNames(), (std::vector<std::wstring>{L"手机存储", L"存储卡", L"Screenshots",
                                                       L"Camera", L"camera", L"album"}));
    const auto camera = AlbumAt(L"/mnt/sdcard/DCIM/Camera");
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(FileNames(*camera), (std::vector<std::wstring>{L"A.jpg", L"b.jpg", L"c.JPG"}));
    EXPECT_EQ(AlbumAt(L"/mnt/sdcard/DCIM/camera")->GetCount(), 1);
    // The storage root shows a fixed label instead of its folder name "sdcard".
    EXPECT_EQ(AlbumAt(L"/mnt/sdcard")->GetName(), L"手机存储");
}

TEST_F(PictureModelTest, EmptyPhoneGivesNoAlbumAndOneReload) {
    UsePictures({});
    Load();
    EXPECT_EQ(model_->GetAlbumCount(), 0);
    EXPECT_EQ(model_->GetCurrentAlbum(), nullptr);
    // With no current album the top row still reads 0.
    EXPECT_EQ(model_->GetTopRow(), 0);
    EXPECT_EQ(events_.Codes(), std::vector<int>{PIC_EVENT_RELOADED});
}

TEST_F(PictureModelTest, TopRowIsClampedToTheRowsOfTheCurrentAlbum) {
    std::vector<std::string> paths;
    for (int i = 0; i < 23; ++i) {
        paths.push_back("/mnt/sdcard/big/p" + std::to_string(100 + i) + ".jpg");
    }
    for (int i = 0; i < 7; ++i) {
        paths.push_back("/mnt/sdcard/small/p" + std::to_string(i) + ".jpg");
    }
    UsePictures(paths);
    Load();
    // Seven pictures allow only row 0, while 23 allow rows 0 to 2: asking for 9 gives 2, and
    // asking for -4 gives 0.
    const struct {
        const wchar_t* album;
        int asked;
        int expected;
    } cases[] = {{L"/mnt/sdcard/small", 1, 0},
                 {L"/mnt/sdcard/small", 5, 0},
                 {L"/mnt/sdcard/big", 1, 1},
                 {L"/mnt/sdcard/big", 9, 2},
                 {L"/mnt/sdcard/big", -4, 0}};
    for (const auto& c : cases) {
        // The limit depends on the current album, so the album is chosen before the row is set.
        model_->ChangeAlbum(AlbumAt(c.album)->GetHandle());
        model_->SetTopRow(c.asked);
        EXPECT_EQ(model_->GetTopRow(), c.expected) << c.asked;
    }
    events_.Clear();
    // The last case left the row at 0, so the first call changes it and the second, with the same
    // row, reports nothing.
    model_->SetTopRow(2);
    model_->SetTopRow(2);
    EXPECT_EQ(events_.Count(PIC_EVENT_TOP_ROW_CHANGED), 1);
}

TEST_F(PictureModelTest, SearchListsMatchesAndGoesAwayOnAlbumChange) {
    UsePictures({"/mnt/sdcard/one/a.jpg", "/mnt/sdcard/one/b.png", "/mnt/sdcard/two/c.JPG"});
    Load();
    const int albums = model_->GetAlbumCount();
    // Gives the search a selection to clear, which is checked further down.
    model_->SelectAll();
    ASSERT_TRUE(model_->Search(L"JPG"));
    auto search = model_->GetCurrentAlbum();
    EXPECT_EQ(search->GetPath(), L"search_album");
    EXPECT_EQ(model_->GetAlbumCount(), albums + 1);
    // Case is ignored and b.png is left out. The matches follow the album order, so the picture
    // from "two" comes before the one from "one".
    EXPECT_EQ(FileNames(*search), (std::vector<std::wstring>{L"c.JPG", L"a.jpg"}));
    EXPECT_EQ(events_.Codes().back(), PIC_EVENT_SEARCH_DONE);

    // An empty text matches all three pictures. The new search replaces the old search album, so
    // the count stays one above the real albums.
    ASSERT_TRUE(model_->Search(L""));
    EXPECT_EQ(model_->GetAlbumCount(), albums + 1);
    EXPECT_EQ(model_->GetCurrentAlbum()->GetCount(), 3);
    for (int i = 0; i < albums; ++i) {
        EXPECT_EQ(model_->GetAlbumAt(i)->GetSelectedCount(), 0);
    }
    // Choosing a real album ends the search, and its album goes away.
    model_->ChangeAlbum(AlbumAt(L"/mnt/sdcard/one")->GetHandle());
    EXPECT_EQ(model_->GetAlbumCount(), albums);
    EXPECT_EQ(AlbumAt(L"search_album"), nullptr);
    EXPECT_EQ(model_->GetViewMode(), 1);
    // The pictures the search album showed still belong to their albums.
    EXPECT_EQ(model_->GetCurrentAlbum()->GetCount(), 2);
}

TEST_F(PictureModelTest, SelectionOperations) {
    UsePictures({"/mnt/sdcard/one/a.jpg", "/mnt/sdcard/one/b.jpg", "/mnt/sdcard/one/c.jpg"});
    Load();
    const auto album = model_->GetCurrentAlbum();
    const PhotoHandle b = album->GetAt(1)->GetHandle();
    events_.Clear();
    model_->SelectPhoto(b);
    model_->SelectPhoto(b);  // already selected: nothing
    EXPECT_EQ(events_.Count(PIC_EVENT_SELECTION_CHANGED), 1);
    EXPECT_EQ(events_.Events().back().lparam2, b);
    model_->SelectAll();
    EXPECT_EQ(album->GetSelectedCount(), 3);
    // Selecting one picture exclusively drops the others: three selected become one.
    model_->SelectExclusive(b);
    EXPECT_EQ(album->GetSelectedCount(), 1);
    EXPECT_TRUE(album->GetAt(1)->IsSelected());
    model_->UnselectPhoto(b);
    model_->SelectNone();
    EXPECT_EQ(album->GetSelectedCount(), 0);
    // An event about the whole selection carries 0 where a single change carries the picture's
    // handle.
    EXPECT_EQ(events_.Events().back().lparam2, 0u);

    model_->ChangeAlbum(0);  // no such album: none is current
    EXPECT_EQ(model_->GetCurrentAlbum(), nullptr);
    EXPECT_EQ(events_.Codes().back(), PIC_EVENT_ALBUM_CHANGED);
    // Without a current album there is nothing to select, so the call reports an error instead of
    // being ignored.
    model_->SelectAll();
    EXPECT_EQ(model_->GetLastError(), PIC_ERR_NO_ALBUM);
    EXPECT_EQ(events_.Codes().back(), PIC_EVENT_ERROR);
}

TEST_F(PictureModelTest, ThumbnailsArriveForTheCurrentAlbumOnly) {
    Load();
    const auto album = model_->GetCurrentAlbum();
    // Thumbnails arrive after the load returns, so this waits up to 200 times 50 ms, ten seconds,
    // and stops as soon as enough have come.
    for (int waited = 0;
         waited < 200 && events_.Count(PIC_EVENT_THUMBNAIL_READY) < album->GetCount(); ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(events_.Count(PIC_EVENT_THUMBNAIL_READY), album->GetCount());
    for (const RecordedEvent& e : events_.AllEvents()) {
        if (e.event == PIC_EVENT_THUMBNAIL_READY) {
            const auto photo = model_->FindPhoto(e.lparam2);
            ASSERT_NE(photo, nullptr);
            // The count alone could be met by pictures of other albums, so each reported handle is
            // traced back to its album.
            EXPECT_EQ(model_->FindAlbumOfPhoto(e.lparam2), album);
            EXPECT_NE(photo->GetPhoto()->GetThumbData(), nullptr);
        }
    }
}

TEST_F(PictureModelTest, AFailedLoadKeepsTheAlbumsAndAReloadDropsOldHandles) {
    Load();
    const PhotoHandle old = model_->GetCurrentAlbum()->GetAt(0)->GetHandle();
    events_.Clear();
    EXPECT_FALSE(model_->OnDataLoaded(false));
    // The windows first hear of the reload and then, after a pause of 100, of the error.
    EXPECT_EQ(events_.Codes(), (std::vector<int>{PIC_EVENT_RELOADED, PIC_EVENT_ERROR}));
    EXPECT_EQ(model_->GetLastError(), PIC_ERR_LOAD_FAILED);
    EXPECT_EQ(Pauses(), std::vector<int>{100});
    // The failed load left the albums and their handles as they were.
    EXPECT_NE(model_->FindPhoto(old), nullptr);

    // Holding the pointer keeps the picture object alive across the reload, though its handle is
    // dropped.
    const auto kept = model_->FindPhoto(old);
    Load();
    EXPECT_EQ(model_->FindPhoto(old), nullptr);
    EXPECT_EQ(kept->GetPhoto(), nullptr);  // a held picture no longer reaches freed records
    model_->SelectPhoto(old);              // a stale handle is ignored
    model_->DeletePhoto(old);
    // Deleting through a stale handle must not touch a picture of the new list.
    EXPECT_EQ(events_.Count(PIC_EVENT_PHOTO_REMOVED), 0);
}

TEST_F(PictureModelTest, ACompletedWallpaperTaskAddsItsPicture) {
    UsePictures({"/mnt/sdcard/one/a.jpg"});
    Load();
    // The files are put on the phone without telling the model, so it still has one album until a
    // task reports them.
    WritePhoneFile("/mnt/sdcard/我的图片/w.jpg", JpegOf(20, 20));
    WritePhoneFile("/mnt/sdcard/one/w2.jpg", JpegOf(20, 20));
    vexa::task::TaskWallpaper task;
    task.remotePath = L"/mnt/sdcard/我的图片/w.jpg";
    model_->OnTaskEvent(vexa::task::TASK_COMPLETED, &task);  // not complete yet: nothing
    EXPECT_EQ(model_->GetAlbumCount(), 1);
    // The event alone is not enough; the task's own state must be complete as well.
    task.SetState(vexa::task::TASK_STATE_COMPLETE);
    model_->OnTaskEvent(vexa::task::TASK_COMPLETED, &task);
    ASSERT_EQ(model_->GetAlbumCount(), 2);
    EXPECT_EQ(model_->GetAlbumAt(1)->GetName(), L"我的图片");  // at the end, not sorted
    const RecordedEvent added = events_.Events().back();
    EXPECT_EQ(added.event, PIC_EVENT_PHOTO_ADDED);
    // The event names the album as well, so a window can find the one that was just added.
    EXPECT_EQ(added.lparam, model_->GetAlbumAt(1)->GetHandle());

    task.remotePath = L"/mnt/sdcard/one/w2.jpg";
    model_->OnTaskEvent(vexa::task::TASK_COMPLETED, &task);
    // A picture whose folder already has an album joins it: a.jpg and w2.jpg make two, and no
    // album is added.
    EXPECT_EQ(AlbumAt(L"/mnt/sdcard/one")->GetCount(), 2);
    EXPECT_TRUE(PhotoOnPhone("/mnt/sdcard/one/w2.jpg"));
}

// While a disconnect is under way the guard refuses new phone operations: the model then
// behaves as without a phone instead of reaching a session about to be released.
TEST_F(PictureModelTest, AnOperationTheGuardRefusesSeesNoPhone) {
    Load();
    events_.Clear();
    deviceGuard_.ForbidOperations();
    // A forced refresh has to ask the phone, so the refusal shows up as a missing device; the
    // error comes before the reload event here.
    model_->Refresh(true);
    EXPECT_EQ(events_.Codes(), (std::vector<int>{PIC_EVENT_ERROR, PIC_EVENT_RELOADED}));
    EXPECT_EQ(model_->GetLastError(), PIC_ERR_NO_DEVICE);
    deviceGuard_.AllowOperations();
    events_.Clear();
    model_->Refresh(false);
    EXPECT_EQ(events_.Codes(), std::vector<int>{PIC_EVENT_RELOADED});
    // A refresh that works clears the error left by the refused one.
    EXPECT_EQ(model_->GetLastError(), 0);
}

TEST_F(PictureModelTest, GoingOfflineShowsTheOnlinePageOnce) {
    model_->OnDeviceOffline();
    EXPECT_EQ(model_->GetViewMode(), 3);
    model_->OnDeviceOffline();
    // The second call finds the online page already shown, so it repeats only the offline event,
    // without the page change or its pause.
    EXPECT_EQ(events_.Codes(), (std::vector<int>{PIC_EVENT_DEVICE_OFFLINE, PIC_EVENT_SHOW_ONLINE,
                                                 PIC_EVENT_DEVICE_OFFLINE}));
    EXPECT_EQ(Pauses(), std::vector<int>{100});
}

}  // namespace
}  // namespace vexa::pictures::test
