// The preview tool bar and the picture preview over the sample phone: the thumbnail strip as
// a table of slots, keyboard stepping and its refusals, the local copy in the preview's own
// folder (quick up to 512000 bytes, behind the wait dialog above), cropping and its
// refusals, the saved crop added to the album, deleting, and the window-life rules.
#include <QApplication>

#include <gtest/gtest.h>

#include <filesystem>

#include "app/pictures/ui/picture_preview.h"
#include "app/pictures/ui/preview_tool_bar.h"
#include "app/pictures/ui/tests/pictures_windows.h"
#include "app/ui/small_animate_dialog.h"
#include "app/ui/tests/window_driver.h"
#include "platform/ui/tests/recording_window.h"

namespace vexa::pictures::test {
namespace {

using vexa::ui::test::RecordingWindow;

// Checks the strip arithmetic as a plain function first, then the tool bar alone, then the whole
// preview over a simulated phone. The tool bar sends its commands to a recording window, so a step
// can be judged by the slots it leaves and by the message it sends. The preview tests put photos
// into the phone's store, load the model and post a picture's handle to the window. From there the
// work runs through the event loop, so its results are awaited with Until, while effects of
// SendMessage are mostly checked as soon as the call returns.
TEST(PreviewStripTest, SlotsFollowTheCountAndTheIndex) {
    struct Case {
        int n, index, first, last, highlighted, firstPhoto;
    } cases[] = {
        {7, 3, 1, 5, 3, 1}, {7, 5, 1, 5, 4, 2}, {7, 6, 1, 5, 5, 2}, {7, 0, 1, 5, 1, 0},
        {7, 1, 1, 5, 2, 0}, {3, 0, 2, 4, 2, 0}, {3, 2, 2, 4, 4, 0}, {2, 1, 1, 2, 2, 0},
        {1, 0, 3, 3, 3, 0}, {4, 3, 1, 4, 4, 0}, {5, 2, 1, 5, 3, 0},
    };
    for (const Case& c : cases) {
        // In each row the highlighted slot shows the current photo: firstPhoto + highlighted -
        // firstSlot equals index. For seven photos at index 5 that is 2 + 4 - 1 = 5. Near either
        // end the window of slots stops and the highlight moves instead, so indexes 5 and 6 both
        // start at photo 2.
        const StripSlots s = StripFor(c.n, c.index, 3);
        EXPECT_EQ(s.firstSlot, c.first) << c.n << "/" << c.index;
        EXPECT_EQ(s.lastSlot, c.last) << c.n << "/" << c.index;
        EXPECT_EQ(s.highlighted, c.highlighted) << c.n << "/" << c.index;
        EXPECT_EQ(s.firstPhoto, c.firstPhoto) << c.n << "/" << c.index;
    }
    EXPECT_EQ(StripFor(0, 0, 4).highlighted, 4);  // nothing shown, highlight kept
    EXPECT_EQ(StripFor(0, 0, 4).firstSlot, 0);
}

// Drives the bar without a preview behind it. The receiver is both its parent and the target of
// its commands, and it must exist before the bar is created.
class ToolBarTest : public vexa::app::test::ProductSkinTest {
  protected:
    void SetUp() override {
        ProductSkinTest::SetUp();
        ASSERT_TRUE(receiver_.CreateEx(0, L"receiver", L"", WS_POPUP | WS_VISIBLE,
                                       RECT{0, 0, 620, 100}, nullptr, 0));
        ASSERT_TRUE(bar_.Create(&receiver_, 3));
        bar_.MoveWindow(0, 0, 620, 100);
        bar_.ShowWindow(SW_SHOW);
        // The message numbers are matched by position, so swapping two would cross two commands.
        // The test relies on 1029 for End, 1028 for a step back, 1037 for Delete and 1040 for the
        // scale button.
        bar_.SetReceiver(receiver_.GetSafeHwnd(),
                         {1026, 1025, 1027, 1028, 1029, 1038, 1039, 1037, 1040, 1041, 1035});
    }
    void TearDown() override { receiver_.DestroyWindow(); }
    BOOL Key(WPARAM key) {
        // The key goes straight into PreTranslateMessage without a message loop, and the return
        // value tells whether the bar took the key.
        MSG msg{bar_.GetSafeHwnd(), WM_KEYDOWN, key, 0, 0, {}};
        return bar_.PreTranslateMessage(&msg);
    }

    RecordingWindow receiver_;
    CToolBarOfPicPreviewWnd bar_;
};

TEST_F(ToolBarTest, StripsShowTheirPhotosStepAndRefuseWhatTheyMust) {
    // The photos are not known to any model: every slot shows the placeholder picture, found
    // beside the skin whatever the current folder.
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path("/");
    bar_.SetPhotos({11, 12, 13, 14, 15, 16, 17}, 3);
    // The current folder belongs to the whole process, so it is restored before the first check
    // and cannot leak into later tests.
    std::filesystem::current_path(cwd);
    EXPECT_EQ(bar_.Highlighted(), 3);
    // Seven photos at index 3 put photos 1 to 5 into slots 1 to 5, hence id 12 in the first slot
    // and id 16 in the last.
    EXPECT_EQ(bar_.SlotPhoto(1), 12u);
    EXPECT_EQ(bar_.SlotPhoto(5), 16u);
    EXPECT_TRUE(bar_.SlotFramed(3));
    EXPECT_FALSE(bar_.SlotFramed(2));
    EXPECT_TRUE(bar_.SlotShowsPlaceholder(1));

    EXPECT_TRUE(Key(VK_END));
    EXPECT_EQ(bar_.Highlighted(), 5);
    ASSERT_NE(receiver_.Last(1029), nullptr);
    // The message carries the zero-based index of the new picture: the last of seven is 6.
    EXPECT_EQ(receiver_.Last(1029)->wParam, 6u);
    EXPECT_TRUE(Key(VK_LEFT));
    EXPECT_EQ(bar_.Highlighted(), 4);
    // Stepping back from index 6 to 5 moves the highlight from slot 5 to slot 4. The strip itself
    // stays put and still begins at photo 2, id 13.
    EXPECT_EQ(bar_.SlotPhoto(1), 13u);
    EXPECT_TRUE(Key(VK_HOME));
    EXPECT_EQ(bar_.CurrentIndex(), 0);
    // Cleared so that the count below covers the refused step and not the messages of the stepping
    // before it.
    receiver_.received.clear();
    EXPECT_TRUE(Key(VK_LEFT));  // at the first picture nothing is sent
    EXPECT_EQ(receiver_.Count(1028), 0u);
    bar_.SelectSlot(3);  // two on from the highlighted first slot
    EXPECT_EQ(bar_.CurrentIndex(), 2);

    bar_.SetPhotos({21, 22, 23}, 0);
    // Three photos take slots 2 to 4, and a slot without a photo answers id 0. Photo ids used here
    // therefore have to be nonzero.
    EXPECT_EQ(bar_.SlotPhoto(1), 0u);
    EXPECT_EQ(bar_.SlotPhoto(2), 21u);
    EXPECT_EQ(bar_.SlotPhoto(4), 23u);
    bar_.SetPhotos({31, 32}, 1);
    // Two photos take slots 1 and 2 and leave the middle slot empty, while a single photo sits in
    // slot 3.
    EXPECT_EQ(bar_.SlotPhoto(1), 31u);
    EXPECT_EQ(bar_.SlotPhoto(3), 0u);
    EXPECT_EQ(bar_.Highlighted(), 2);
    bar_.SetPhotos({41}, 0);
    EXPECT_EQ(bar_.SlotPhoto(3), 41u);
    EXPECT_EQ(bar_.SlotPhoto(1), 0u);

    // While cropping the bar is busy: Delete does nothing.
    bar_.SetPhotos({51, 52}, 0);
    bar_.SetBusy(true);
    receiver_.received.clear();
    EXPECT_FALSE(Key(VK_DELETE));
    EXPECT_EQ(bar_.Photos().size(), 2u);
    EXPECT_EQ(receiver_.Count(1037), 0u);
    EXPECT_NE(bar_.Button(tool_bar_skin::kCut)->IsDisabled(), 0);
    bar_.SetBusy(false);
    // The scale button toggles its tip.
    RECT scale{};
    bar_.Button(tool_bar_skin::kScale)->GetRect(&scale);
    const POINT inside{(scale.left + scale.right) / 2, (scale.top + scale.bottom) / 2};
    EXPECT_EQ(bar_.TipAt(inside), L"按实际大小显示");
    // One toggle turns the tip from "actual size" into "window size" and sends 1040 once. The
    // messages were last cleared before the Delete key, so nothing older is in that count.
    bar_.ToggleScale();
    EXPECT_EQ(bar_.TipAt(inside), L"按窗口大小显示");
    EXPECT_EQ(receiver_.Count(1040), 1u);
}

// A JPEG of the size in bytes: a picture padded after its end, which readers ignore.
std::string JpegOfSize(std::size_t bytes) {
    std::string jpeg = JpegOf(300, 200);
    // Growing the string pads it with zero bytes. Resize would also shorten it, so the size asked
    // for has to be at least that of the encoded picture, or the picture itself is cut.
    jpeg.resize(bytes, '\0');
    return jpeg;
}

// Stores the picture twice under one path: as a file on the phone, which a download reads, and as
// an entry of the photo section, which the library lists. The lock is held until the function
// returns.
void PutPhoto(phonesim::PhoneSimulator& phone, const std::string& path, const std::string& bytes,
              int width, int height) {
    WritePhoneFileOf(phone, path, bytes);
    auto lock = phone.Store().Lock();
    phonesim::PhonePhoto photo;
    photo.path = path;
    photo.width = width;
    photo.height = height;
    photo.format = phonesim::kPhotoFormatJpeg;
    photo.bytes = bytes;
    phone.Store().Section<phonesim::PhotoSection>().Add(std::move(photo));
}

// Gives the preview a host window, a fixed clock and a responder for message boxes. The host
// records messages and is the parent, so it is created first and destroyed last.
class PreviewTest : public PicturesWindowTest {
  protected:
    PreviewTest() : PicturesWindowTest("127.0.72.4") {}
    void SetUp() override {
        PicturesWindowTest::SetUp();
        // A failed ASSERT in the base SetUp leaves that function alone, so this one has to stop by
        // itself before it uses a phone or skin that is not there.
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(host_.CreateEx(0, L"host", L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 620, 470},
                                   nullptr, 0));
        ASSERT_TRUE(preview_.Create(RECT{0, 0, 620, 470}, &host_, 105));
        // The crop's file name contains the time, so the clock is fixed. The month counts from
        // zero: tm_mon 1 is February, which gives "02-01 09-05-03" in the name checked below.
        preview_.m_desktop.now = [] {
            std::tm t{};
            t.tm_mon = 1;
            t.tm_mday = 1;
            t.tm_hour = 9;
            t.tm_min = 5;
            t.tm_sec = 3;
            return t;
        };
    }
    void TearDown() override {
        // The windows go before the base class takes away the action bus and the phone they work
        // with.
        preview_.DestroyWindow();
        host_.DestroyWindow();
        PicturesWindowTest::TearDown();
    }
    void UsePhotos(const std::vector<std::tuple<std::string, std::string, int, int>>& photos) {
        {
            // The inner scope releases the lock before PutPhoto takes it again for each picture.
            auto lock = phone_.Store().Lock();
            phone_.Store().Section<phonesim::PhotoSection>().photos.clear();
        }
        for (const auto& [path, bytes, w, h] : photos) {
            PutPhoto(phone_, path, bytes, w, h);
        }
        Load();
    }
    // Shows the picture as the model's preview report does.
    void Preview(int index) {
        const auto photo = model_->GetCurrentAlbum()->GetAt(index);
        preview_.PostMessage(CPicturePreviewWnd::PVM_EVT_PREVIEW, 0,
                             static_cast<LPARAM>(photo->GetHandle()));
        // The request was posted, so nothing has happened yet when this wait begins. It includes
        // the local copy because WorkFiles and several checks take their folder from its path.
        ASSERT_TRUE(Until([&] {
            return preview_.IsWindowVisible() && preview_.View().IsWindowVisible() &&
                   preview_.CurrentIndex() == index && !preview_.LocalCopy().empty();
        }));
    }
    std::vector<std::string> WorkFiles() {
        std::vector<std::string> names;
        // The folder is derived from the current local copy, so a picture has to be shown before
        // this is called.
        const auto folder =
            std::filesystem::path(vexa::text::WideToUtf8(preview_.LocalCopy())).parent_path();
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        // A directory is listed in no particular order, so the names are sorted to make them
        // comparable with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

    RecordingWindow host_;
    CPicturePreviewWnd preview_;
    // Works from a timer, so a modal box opened inside a SendMessage or DeleteCurrent call is
    // answered while that call is still running. Without it such a test would hang.
    BoxResponder boxes_;
};

TEST_F(PreviewTest, OneLocalCopyInAPrivateFolderQuickUpTo512000Bytes) {
    // The first two sizes lie on both sides of the limit: 512000 bytes leaves the count of waited
    // downloads at 0, and 512001 raises it to 1.
    UsePhotos({{"/mnt/sdcard/one/a.jpg", JpegOfSize(512000), 300, 200},
               {"/mnt/sdcard/one/b.jpg", JpegOfSize(512001), 300, 200},
               {"/mnt/sdcard/two/a.jpg", JpegOf(300, 200), 300, 200}});
    model_->ChangeAlbum(model_->FindAlbumByPath(L"/mnt/sdcard/one")->GetHandle());
    Preview(0);
    EXPECT_EQ(preview_.WaitedDownloads(), 0);
    const std::filesystem::path copy(vexa::text::WideToUtf8(preview_.LocalCopy()));
    EXPECT_EQ(copy.filename(), "a.jpg");
    EXPECT_NE(copy.parent_path(), std::filesystem::temp_directory_path());
    // Masks the permissions down to those of other users, who must have none; the group's bits are
    // not part of this check.
    EXPECT_EQ(std::filesystem::status(copy.parent_path()).permissions() &
                  std::filesystem::perms::others_all,
              std::filesystem::perms::none);
    EXPECT_EQ(preview_.View().Working().size(), QSize(300, 200));
    EXPECT_EQ(preview_.ToolBar().Photos().size(), 2u);

    preview_.ToolBar().GoNext();
    ASSERT_TRUE(Until([&] { return preview_.LocalCopy().find(L"b.jpg") != std::wstring::npos; }));
    EXPECT_EQ(preview_.WaitedDownloads(), 1);
    // Comparing the whole folder rather than looking for b.jpg also proves that the copy of a.jpg
    // was removed.
    EXPECT_EQ(WorkFiles(), std::vector<std::string>{"b.jpg"});

    // The same name in another album takes the same copy name; one copy at a time.
    model_->ChangeAlbum(model_->FindAlbumByPath(L"/mnt/sdcard/two")->GetHandle());
    // The album change hides the preview by itself. Its arrival is awaited here so that it cannot
    // hide the picture requested next.
    ASSERT_TRUE(Until([&] { return !preview_.IsWindowVisible(); }));
    Preview(0);
    EXPECT_EQ(WorkFiles(), std::vector<std::string>{"a.jpg"});
    const std::string folder = copy.parent_path().string();
    preview_.DestroyWindow();
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST_F(PreviewTest, ASamplePictureWithItsStripAndInCropMode) {
    {
        // The sample pictures as files of the phone, for the download.
        auto lock = phone_.Store().Lock();
        for (const auto& photo : phone_.Store().Section<phonesim::PhotoSection>().photos) {
            WritePhoneFileOf(phone_, photo.path, photo.bytes);
        }
    }
    Load();
    const auto album = model_->GetCurrentAlbum();
    // With index 2 in slot 3 the strip runs from photo 0 to photo 4. Waiting for the thumbnail of
    // photo 4 covers the far end before the window is saved as an image.
    ASSERT_TRUE(Until([&] { return album->GetAt(4) && album->GetAt(4)->GetThumbnail(); }));
    Preview(2);
    EXPECT_EQ(preview_.ToolBar().Highlighted(), 3);
    EXPECT_FALSE(preview_.ToolBar().SlotShowsPlaceholder(1));
    Save(host_, "picture_preview");
    preview_.SendMessage(CPicturePreviewWnd::PVM_ROTATE_RIGHT);
    preview_.SendMessage(CPicturePreviewWnd::PVM_CROP);
    ASSERT_NE(preview_.GetCropTool(), nullptr);
    Save(host_, "picture_preview_crop");
    preview_.GetCropTool()->Close();
    // Closing the crop tool reaches the preview through a message, so the bar may still be busy
    // when Close returns.
    EXPECT_TRUE(Until([&] { return !preview_.ToolBar().IsBusy(); }));
}

TEST_F(PreviewTest, CropsAreRefusedForGifsAndSmallPicturesAndSavedIntoTheAlbum) {
    // The .GIF file holds JPEG data, so its upper-case suffix alone can cause the refusal. The
    // third picture is 59 wide and 80 high, so one side just under 60 is enough to refuse it.
    UsePhotos({{"/mnt/sdcard/one/a.jpg", JpegOf(900, 600), 900, 600},
               {"/mnt/sdcard/one/b.GIF", JpegOf(300, 200), 300, 200},
               {"/mnt/sdcard/one/c.jpg", JpegOf(59, 80), 59, 80}});
    ReadPicturesFromFilesOf(phone_);
    Preview(1);
    preview_.ToolBar().SendMessage(WM_PLUGIN_EVENT, 0, 0);  // no node: nothing
    preview_.SendMessage(CPicturePreviewWnd::PVM_CROP);
    // The count is asserted, not just expected, because the next line indexes into the texts.
    ASSERT_EQ(boxes_.texts.size(), 1u);
    EXPECT_EQ(boxes_.texts[0], Text(1111));
    EXPECT_EQ(preview_.GetCropTool(), nullptr);
    preview_.ToolBar().GoNext();
    // The view can still hold the previous picture after a step. The three pictures have different
    // widths, 900, 300 and 59, so the width tells which one has arrived.
    ASSERT_TRUE(Until(
        [&] { return preview_.View().HasPicture() && preview_.View().Working().width() == 59; }));
    preview_.SendMessage(CPicturePreviewWnd::PVM_CROP);
    ASSERT_EQ(boxes_.texts.size(), 2u);
    EXPECT_EQ(boxes_.texts[1], Text(1112));
    EXPECT_FALSE(preview_.ToolBar().IsBusy());

    preview_.ToolBar().GoFirst();
    ASSERT_TRUE(Until([&] { return preview_.View().Working().width() == 900; }));
    IPlugin* cut = preview_.ToolBar().Button(tool_bar_skin::kCut);
    // Clicks the real button, so the way from the node through the bar's command to the preview is
    // covered too, unlike the direct messages above.
    vexa::app::test::ClickNode(preview_.ToolBar(), cut);
    ASSERT_NE(preview_.GetCropTool(), nullptr);
    EXPECT_TRUE(preview_.ToolBar().IsBusy());
    EXPECT_TRUE(preview_.View().m_bCropMode);

    // Cleared so that exactly one add_picture can be attributed to the save.
    bus_->Clear();
    preview_.SendMessage(CPicturePreviewWnd::PVM_CROP_SAVE);
    EXPECT_EQ(preview_.GetCropTool(), nullptr);
    EXPECT_FALSE(preview_.View().m_bCropMode);
    const std::filesystem::path crop(vexa::text::WideToUtf8(preview_.CropFile()));
    EXPECT_EQ(crop.filename().string(), "a副本(02-01 09-05-03).jpg");
    EXPECT_EQ(bus_->Count("add_picture"), 1);
    EXPECT_EQ(boxes_.texts.back(), Text(829));
    ASSERT_TRUE(Until([&] { return PhotoOnPhone("/mnt/sdcard/one/a副本(02-01 09-05-03).jpg"); }));
    // The three pictures of the album and the crop make four. The list grows after the model has
    // reported back, later than the file appears on the phone.
    ASSERT_TRUE(Until([&] { return preview_.Pictures().size() == 4u; }));
    // The temporary crop file is removed once it has been used; its path was taken before that and
    // serves here to see it go.
    EXPECT_TRUE(Until([&] { return !std::filesystem::exists(crop); }));
}

TEST_F(PreviewTest, CroppingEndsWithAnAlbumChangeAndTheOnlineViewKeepsThePreviewHidden) {
    UsePhotos({{"/mnt/sdcard/one/a.jpg", JpegOf(900, 600), 900, 600},
               {"/mnt/sdcard/two/b.jpg", JpegOf(900, 600), 900, 600}});
    Preview(0);
    preview_.SendMessage(CPicturePreviewWnd::PVM_CROP);
    ASSERT_NE(preview_.GetCropTool(), nullptr);
    preview_.CloseButton();  // the album change ends cropping and takes the crop bar away
    ASSERT_TRUE(Until([&] { return !preview_.IsWindowVisible(); }));
    EXPECT_EQ(preview_.GetCropTool(), nullptr);
    EXPECT_FALSE(preview_.View().m_bCropMode);
    EXPECT_FALSE(preview_.ToolBar().IsBusy());

    Preview(0);
    preview_.SendMessage(CPicturePreviewWnd::PVM_CROP);
    ASSERT_NE(preview_.GetCropTool(), nullptr);
    model_->ShowOnline();
    ASSERT_TRUE(Until([&] { return !preview_.IsWindowVisible(); }));
    // A fixed wait, because the check is that nothing changes: a condition that already holds
    // would end Until at once.
    QTest::qWait(100);  // the crop bar's cancel arrives after the preview was hidden
    EXPECT_FALSE(preview_.IsWindowVisible());
    EXPECT_EQ(preview_.GetCropTool(), nullptr);
}

TEST_F(PreviewTest, DeletingShowsTheNewLastPictureAndTheOnlyOneReturnsToTheAlbums) {
    UsePhotos({{"/mnt/sdcard/one/a.jpg", JpegOf(300, 200), 300, 200},
               {"/mnt/sdcard/one/b.jpg", JpegOf(300, 200), 300, 200},
               {"/mnt/sdcard/two/c.jpg", JpegOf(300, 200), 300, 200}});
    model_->ChangeAlbum(model_->FindAlbumByPath(L"/mnt/sdcard/one")->GetHandle());
    Preview(1);
    // Returns after the confirmation box was answered with OK by the responder. The deletion then
    // shows up in steps: on the phone, in the preview's list, and in the local copy of the picture
    // now shown.
    preview_.ToolBar().DeleteCurrent();
    EXPECT_EQ(boxes_.texts.back(), L"确定要删除选中的1幅图片吗？");
    ASSERT_TRUE(Until([&] { return !PhotoOnPhone("/mnt/sdcard/one/b.jpg"); }));
    ASSERT_TRUE(Until([&] { return preview_.Pictures().size() == 1u; }));
    EXPECT_TRUE(Until([&] { return preview_.LocalCopy().find(L"a.jpg") != std::wstring::npos; }));
    EXPECT_EQ(preview_.CurrentIndex(), 0);

    // Now the album holds one picture. Deleting it leaves nothing to show, so the window hides and
    // asks for the album change, counted from here.
    bus_->Clear();
    preview_.ToolBar().DeleteCurrent();
    ASSERT_TRUE(Until([&] { return !preview_.IsWindowVisible(); }));
    EXPECT_EQ(bus_->Count("pic_album_change"), 1);
}

TEST_F(PreviewTest, TheWallpaperResultClosesItsWaitDialogAlsoAfterTheOnlineViewHidTheWindow) {
    UsePhotos({{"/mnt/sdcard/one/a.jpg", JpegOf(300, 200), 300, 200}});
    Preview(0);
    // Actions are recorded but not carried out, so the phone never answers and the test itself
    // decides when the result arrives.
    bus_->forward = false;
    bool closed = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* wait = dynamic_cast<CAnimateDialogNoCaption*>(
                CWnd::FromHandle(vexa::ui::bridge::WindowHandleOf(widget)));
            // The poll fires every 5 ms while the dialog is open; the flag makes the first hit the
            // one that counts, so one result is posted.
            if (wait && widget->isVisible() && !closed) {
                closed = true;
                model_->ShowOnline();  // the phone went: the online view hides the preview
                // The delay lets the online view hide the preview first, so that the result
                // reaches a window already hidden.
                QTimer::singleShot(100, [&] {
                    preview_.PostMessage(CPicturePreviewWnd::PVM_EVT_WALLPAPER_DONE, 0, 0);
                });
            }
        }
    });
    // Must start before the next call, which stays in the dialog's own loop until this timer has
    // led to its closing.
    poll.start(5);
    preview_.SendMessage(CPicturePreviewWnd::PVM_SET_WALLPAPER);  // returns once it closed
    EXPECT_TRUE(closed);
    EXPECT_FALSE(preview_.IsWindowVisible());
    const std::vector<PostedAction> posted = bus_->Posted();
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted.back().name, "set_wallpaper");
    EXPECT_EQ(std::wstring(posted.back().params.GetString("wallpaper_local_path")),
              preview_.LocalCopy());
    // The result closes the dialog but brings no message box over the hidden window.
    EXPECT_TRUE(boxes_.texts.empty());
}

}  // namespace
}  // namespace vexa::pictures::test
