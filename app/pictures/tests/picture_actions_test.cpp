// The picture actions posted on a real action bus read from the program's "ActionMap.xml",
// as the windows post them, with the simulated phone's store checked after each.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "app/pictures/picture_actions.h"
#include "app/pictures/tests/pictures_phone.h"
#include "app/ui/action_manager.h"
#include "app/ui/action_params.h"
#include "app/ui/data_load_complete_handler.h"

namespace vexa::pictures::test {
namespace {

// The file name filter is checked alone: case is ignored, and only the last extension counts, so
// "x.jpg.txt" is no picture. The other tests send actions through Post, which builds a bus on the
// fixture's registry_, and then read model_, events_ and the phone's files. The long test is one
// running story in which later steps rely on the albums, names and counts left by earlier ones, so
// its order matters. VEXA_BIN_DIR must name the folder that holds ActionMap.xml.
TEST(PictureFileNameTest, KnownExtensionsInAnyCase) {
    const struct {
        const wchar_t* name;
        bool picture;
    } cases[] = {{L"Photo.JPEG", true},  {L"a.jpg", true}, {L"b.PNG", true},
                 {L"c.gif", true},       {L"d.Bmp", true}, {L"photo.jpe", false},
                 {L"photo.tiff", false}, {L"jpg", false},  {L"", false},
                 {L"x.jpg.txt", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(IsPictureFileName(c.name), c.picture) << vexa::text::WideToUtf8(c.name);
    }
}

class PictureActionsTest : public PicturesPhoneTest {
  protected:
    PictureActionsTest() : PicturesPhoneTest("127.0.66.5") {}
    void SetUp() override {
        PicturesPhoneTest::SetUp();
        // The handlers go in once for each test; each bus that Post makes works from this same
        // registry.
        RegisterPictureActionHandlers(registry_);
        REGISTER_ACTION_HANDLER(registry_, DataLoadCompleteHandler);
    }
    // Posts one action and waits until it has run, as the bus runs it.
    void Post(std::string_view action, const ActionParams& params) {
        // The bus lives only for this call. The tests check results as soon as Post returns, so
        // the action must have run by then.
        ActionManagerImpl bus(registry_);
        const char* bin = std::getenv("VEXA_BIN_DIR");
        // An ASSERT in a helper ends only the helper; the test body goes on and fails at its next
        // check.
        ASSERT_NE(bin, nullptr);
        ASSERT_TRUE(bus.Load(vexa::text::Utf8ToWide(std::string(bin) + "/ActionMap.xml")));
        bus.Post(action, &params);
    }
    void LoadThroughTheBus() {
        {
            // Held for the listing only and released before the action is posted.
            std::lock_guard guard(photoListLock_);
            ASSERT_TRUE(session_->GetPhotoSystem()->ListAll());
        }
        ActionParams done;
        done.SetInt("page_model", 4);
        done.SetInt("data_load_result", 1);
        Post("Load_data_Over", done);
    }
    // The index is a position in the current album at this moment, so it must be asked again after
    // a deletion. It must be in range, as the result is used without a null check.
    std::uint64_t HandleAt(int index) {
        return model_->GetCurrentAlbum()->GetAt(index)->GetHandle();
    }
    static ActionParams With(std::string_view key, std::int64_t handle) {
        ActionParams params;
        params.SetInt64(key, static_cast<std::int64_t>(handle));
        return params;
    }

    ActionHandlerRegistry registry_;
};

TEST_F(PictureActionsTest, EveryActionOfThePageReachesTheModelAndThePhone) {
    UsePictures({"/mnt/sdcard/one/a.jpg", "/mnt/sdcard/one/b.jpg", "/mnt/sdcard/one/c.jpg",
                 "/mnt/sdcard/two/d.jpg"});
    LoadThroughTheBus();
    ASSERT_EQ(model_->GetAlbumCount(), 2);
    // Albums are ordered by descending name, so "two" is current after the load and "one" has to
    // be chosen.
    ActionParams change;
    change.SetString("current_category", L"/mnt/sdcard/one");
    Post("pic_album_change", change);
    ASSERT_EQ(model_->GetCurrentAlbum()->GetPath(), L"/mnt/sdcard/one");

    // Selection: 2 does nothing, 1 selects, the select-all of 0 unselects.
    ActionParams neither = With("select_UiPhoto", HandleAt(0));
    neither.SetInt("select_or_not", 2);
    events_.Clear();
    Post("select_one_picture", neither);
    EXPECT_TRUE(events_.Codes().empty());
    ActionParams select = With("select_UiPhoto", HandleAt(0));
    select.SetInt("select_or_not", 1);
    Post("select_one_picture", select);
    EXPECT_EQ(model_->GetCurrentAlbum()->GetSelectedCount(), 1);
    // No value is given, so it reads as 0 and the picture selected above is dropped.
    Post("select_all_pictures", ActionParams());
    EXPECT_EQ(model_->GetCurrentAlbum()->GetSelectedCount(), 0);
    // Leaves b.jpg as the whole selection, which the delete below then works on.
    Post("exclude_select_picture", With("select_UiPhoto", HandleAt(1)));
    EXPECT_TRUE(model_->GetCurrentAlbum()->GetAt(1)->IsSelected());

    // "delete_picture" without a picture deletes the selection.
    Post("delete_picture", ActionParams());
    EXPECT_FALSE(PhotoOnPhone("/mnt/sdcard/one/b.jpg"));
    EXPECT_EQ(FileNames(*model_->GetCurrentAlbum()),
              (std::vector<std::wstring>{L"a.jpg", L"c.jpg"}));
    // With b.jpg gone, index 1 is now c.jpg.
    Post("delete_picture", With("delete_UiPhoto", HandleAt(1)));
    EXPECT_FALSE(PhotoOnPhone("/mnt/sdcard/one/c.jpg"));

    // One path imports one file; the same key set twice imports the list.
    const std::string first = folders_.root() + "/new1.jpg";
    const std::string second = folders_.root() + "/new2.jpg";
    std::ofstream(first, std::ios::binary) << JpegOf(10, 10);
    std::ofstream(second, std::ios::binary) << JpegOf(10, 10);
    ActionParams one;
    one.SetString("add_pics_path", vexa::text::Utf8ToWide(first));
    Post("add_picture", one);
    EXPECT_TRUE(PhotoOnPhone("/mnt/sdcard/one/new1.jpg"));
    ActionParams two;
    two.SetString("add_pics_path", vexa::text::Utf8ToWide(second));
    two.SetString("add_pics_path", vexa::text::Utf8ToWide(first));
    Post("add_picture", two);
    EXPECT_TRUE(PhotoOnPhone("/mnt/sdcard/one/new2.jpg"));
    // new1.jpg is already on the phone from the single import, so the second import of it takes
    // the name new1_1.jpg.
    EXPECT_TRUE(PhotoOnPhone("/mnt/sdcard/one/new1_1.jpg"));
    // a.jpg is the only picture left of the first three; new1.jpg, new2.jpg and new1_1.jpg make
    // four.
    EXPECT_EQ(model_->GetCurrentAlbum()->GetCount(), 4);

    ActionParams search;
    search.SetString("search_keyword", L"NEW");
    Post("search_picture", search);
    EXPECT_EQ(model_->GetCurrentAlbum()->GetPath(), L"search_album");
    // Case is ignored: "NEW" finds the three imported files and leaves out a.jpg.
    EXPECT_EQ(model_->GetCurrentAlbum()->GetCount(), 3);

    ActionParams album;
    album.SetInt("save_to_sdcard_or_no", 1);
    album.SetString("new_album_name", L"Trips");
    Post("add_album", album);
    EXPECT_EQ(model_->GetCurrentAlbum()->GetPath(), L"/mnt/sdcard/external_sd/Trips");
    // Making an album also leaves the search, whose album is dropped.
    EXPECT_EQ(AlbumAt(L"search_album"), nullptr);

    // A picture handle that no longer names a picture is ignored.
    const std::uint64_t stale = AlbumAt(L"/mnt/sdcard/two")->GetAt(0)->GetHandle();
    // The reload gives every picture a new handle, so the old one is stale although d.jpg is still
    // on the phone.
    LoadThroughTheBus();
    events_.Clear();
    Post("delete_picture", With("delete_UiPhoto", stale));
    Post("set_wallpaper", With("wallpaper_UiPhoto", stale));
    EXPECT_TRUE(PhotoOnPhone("/mnt/sdcard/two/d.jpg"));
    // The delete reports nothing, but the wallpaper action still sends its done event, so a window
    // waiting for it is released.
    EXPECT_EQ(events_.Codes(), std::vector<int>{PIC_EVENT_WALLPAPER_DONE});
}

TEST_F(PictureActionsTest, DeviceOnAndOffLine) {
    ActionParams online;
    online.SetInt("OnOrOffline", 1);
    Post("device_on_off_line", online);
    EXPECT_EQ(events_.Codes(), std::vector<int>{PIC_EVENT_DEVICE_ONLINE});
    events_.Clear();
    // A missing OnOrOffline reads as 0, which means offline.
    Post("device_on_off_line", ActionParams());
    EXPECT_EQ(events_.Codes(), (std::vector<int>{PIC_EVENT_DEVICE_OFFLINE, PIC_EVENT_SHOW_ONLINE}));
    events_.Clear();
    Post("Android_Wallpaper", ActionParams());
    EXPECT_EQ(events_.Codes(), std::vector<int>{PIC_EVENT_SHOW_ONLINE});
    EXPECT_EQ(model_->GetViewMode(), 3);

    // A refresh that needs no reload only reports the albums as they are.
    {
        // The list is filled directly, without the Load_data_Over action that LoadThroughTheBus
        // posts.
        std::lock_guard guard(photoListLock_);
        ASSERT_TRUE(session_->GetPhotoSystem()->ListAll());
    }
    events_.Clear();
    Post("refresh_picture", ActionParams());
    EXPECT_EQ(events_.Codes(), std::vector<int>{PIC_EVENT_RELOADED});
}

}  // namespace
}  // namespace vexa::pictures::test
