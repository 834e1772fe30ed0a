// Export, rename, move and the wallpaper setting through a real USB session: Debian's adb
// server with a whole simulated phone attached, whose picture files lie in its file tree.
#include <gtest/gtest.h>

#include <QImageReader>
#include <filesystem>
#include <memory>

#include "app/pictures/tests/pictures_phone.h"
#include "common/connection_manager.h"
#include "common/korlib.h"
#include "korlib/connect/tests/bridge_test_support.h"
#include "phonesim/device/simulated_device.h"
#include "phonesim/modules/media_section.h"

namespace vexa::pictures::test {
namespace {

namespace fs = std::filesystem;

// Runs the picture model against a simulated phone attached to an adb server. Tests act through
// the model and check the outcome in three places: the phone's file tree, its photo library and
// the recorded events.
class PicturesUsbTest : public korlib_test::BridgeTest {
  protected:
    void SetUp() override {
        BridgeTest::SetUp();
        // A fatal failure inside a helper would end just that helper, so the macro is needed to
        // stop SetUp as well.
        ASSERT_NO_FATAL_FAILURE(PrepareUsbSession());
        const fs::path phoneRoot = fs::path(folders_.root()) / "phone";
        fs::create_directories(phoneRoot);
        fs::create_directories(Pc());
        vexa::IConnectionManager* bridge = korInitialize();
        ASSERT_NE(bridge, nullptr);
        phonesim::SimulatedDeviceOptions options;
        // The phone's files live under this host folder, which lets the tests look at them
        // directly.
        options.fileRoot = phoneRoot;
        options.companionAddress = "127.0.66.4";
        device_ = std::make_unique<phonesim::SimulatedDevice>(options);
        ReadPicturesFromFilesOf(Phone());
        // The device must be attached before the session is opened, because the session is asked
        // for by the device's serial.
        ASSERT_TRUE(device_->AttachTo(server_.Endpoint()));
        // The start value of -1 shows in the failure text if OpenSession returns no session and
        // leaves the error unset.
        int error = -1;
        session_ = bridge->OpenSession(vexa::text::Utf8ToWide(device_->Serial()).c_str(), &error);
        ASSERT_NE(session_, nullptr) << error;
        // Makes sure the tests really take the USB path and do not pass over Wi-Fi unnoticed.
        ASSERT_FALSE(session_->IsWifi());
        ASSERT_TRUE(session_->GetFileSystem()->RefreshStorage());
        PictureModel::UsePhotoListLock(&photoListLock_);
        model_ = PictureModel::GetInstance();
        // Pauses return at once here and are not recorded.
        model_->SetPauseFunction([](std::chrono::milliseconds) {});
        model_->AddObserver(&events_);
    }
    // Takes things down from the user to the used: the model first, then the bridge with its
    // sessions, and the device last, so neither is left working with a phone that is gone.
    void TearDown() override {
        PictureModel::Release();
        PictureModel::UsePhotoListLock(nullptr);
        phonesim::RegisterPictureFileReader({});
        korCleanup();
        device_.reset();
    }

    phonesim::PhoneSimulator& Phone() { return device_->Companion(); }
    fs::path Pc() const { return fs::path(folders_.root()) / "pc"; }
    // Unlike the Wi-Fi fixture's Load, this one also replaces the phone's library and writes the
    // files before it lists them.
    void Load(const std::vector<std::string>& paths, int width = 40, int height = 30) {
        PutPictures(Phone(), paths, width, height);
        {
            std::lock_guard guard(photoListLock_);
            ASSERT_TRUE(session_->GetPhotoSystem()->ListAll());
        }
        ASSERT_TRUE(model_->OnDataLoaded(true));
    }
    // Looks at the file tree, while InLibrary below looks at the library entries. A move has to
    // change both, so the tests check them separately.
    bool OnPhone(const std::string& path) { return fs::exists(HostPathOf(Phone(), path)); }
    bool InLibrary(const std::string& path) {
        auto lock = Phone().Store().Lock();
        return Phone().Store().Section<phonesim::PhotoSection>().FindByPath(path) != nullptr;
    }
    std::string CurrentWallpaper() {
        auto lock = Phone().Store().Lock();
        return phonesim::MediaOf(Phone().Store()).currentWallpaper;
    }
    // Evaluated afresh on each call against the current album, which must hold at least one
    // picture.
    PhotoHandle First() { return model_->GetCurrentAlbum()->GetAt(0)->GetHandle(); }

    std::unique_ptr<phonesim::SimulatedDevice> device_;
    DeviceGuardState deviceGuard_;
    std::mutex photoListLock_;
    vexa::TSession* session_ = nullptr;
    PictureModel* model_ = nullptr;
    EventRecorder events_;
};

// The first export keeps the name a.jpg and the next two become a(1).jpg and a(2).jpg. Exporting
// the selection follows the same numbering and continues with a(3).jpg.
TEST_F(PicturesUsbTest, ExportsTakeFreeNamesInThePcFolder) {
    Load({"/mnt/sdcard/one/a.jpg"});
    const std::wstring pc = vexa::text::Utf8ToWide(Pc().string());
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(model_->ExportPhoto(First(), pc));
    }
    EXPECT_TRUE(fs::exists(Pc() / "a.jpg"));
    EXPECT_TRUE(fs::exists(Pc() / "a(1).jpg"));
    EXPECT_TRUE(fs::exists(Pc() / "a(2).jpg"));
    model_->SelectAll();
    ASSERT_TRUE(model_->ExportSelected(pc));
    EXPECT_TRUE(fs::exists(Pc() / "a(3).jpg"));
}

TEST_F(PicturesUsbTest, RenameRefusesNamesTheAlbumHasWithoutRegardToCase) {
    Load({"/mnt/sdcard/one/a.jpg", "/mnt/sdcard/one/b.jpg"});
    const PhotoHandle a = First();
    // Names are given without extension: "B" collides with b.jpg, and both "A" and "a" collide
    // with the picture's own present name.
    for (const wchar_t* taken : {L"B", L"A", L"a"}) {
        events_.Clear();
        EXPECT_FALSE(model_->RenamePhoto(a, taken)) << taken;
        EXPECT_EQ(model_->GetLastError(), PIC_ERR_NAME_EXISTS);
        EXPECT_EQ(events_.Codes(), (std::vector<int>{PIC_EVENT_RENAMED, PIC_EVENT_ERROR}));
    }
    events_.Clear();
    ASSERT_TRUE(model_->RenamePhoto(a, L"c"));
    // The handle survives the rename: it is reported in the event and now leads to the new path.
    // The extension is kept, so "c" becomes c.jpg.
    EXPECT_EQ(events_.Events().back().lparam2, a);
    EXPECT_EQ(model_->FindPhoto(a)->GetPath(), L"/mnt/sdcard/one/c.jpg");
    EXPECT_TRUE(InLibrary("/mnt/sdcard/one/c.jpg"));
}

// The card's path lies below /mnt/sdcard, yet external_sd is a storage of its own. The move from
// one to two stays on a single storage, and the move to card crosses over.
TEST_F(PicturesUsbTest, MovesRenameOnOneStorageAndCopyAcrossStorages) {
    Load({"/mnt/sdcard/one/a.jpg", "/mnt/sdcard/one/b.jpg", "/mnt/sdcard/two/x.jpg",
          "/mnt/sdcard/external_sd/card/y.jpg"});
    const auto one = model_->FindAlbumByPath(L"/mnt/sdcard/one");
    const auto two = model_->FindAlbumByPath(L"/mnt/sdcard/two");
    const auto card = model_->FindAlbumByPath(L"/mnt/sdcard/external_sd/card");
    // The album is made current before its picture is selected, since the move works on the
    // selection.
    model_->ChangeAlbum(one->GetHandle());
    model_->SelectPhoto(one->GetAt(0)->GetHandle());
    ASSERT_TRUE(model_->MoveSelected(two->GetHandle()));
    EXPECT_FALSE(OnPhone("/mnt/sdcard/one/a.jpg"));
    EXPECT_TRUE(OnPhone("/mnt/sdcard/two/a.jpg"));
    EXPECT_TRUE(InLibrary("/mnt/sdcard/two/a.jpg"));
    // Album one keeps b.jpg, and two now holds x.jpg and a.jpg. The album pointers fetched before
    // the move show the new counts.
    EXPECT_EQ(one->GetCount(), 1);
    EXPECT_EQ(two->GetCount(), 2);
    EXPECT_EQ(events_.Codes().back(), PIC_EVENT_PHOTO_ADDED);

    // Album one is still current, so this selects its last picture, b.jpg.
    model_->SelectAll();
    ASSERT_TRUE(model_->MoveSelected(card->GetHandle()));
    EXPECT_TRUE(OnPhone("/mnt/sdcard/external_sd/card/b.jpg"));
    EXPECT_TRUE(InLibrary("/mnt/sdcard/external_sd/card/b.jpg"));
    EXPECT_FALSE(InLibrary("/mnt/sdcard/one/b.jpg"));
    EXPECT_EQ(card->GetCount(), 2);
}

TEST_F(PicturesUsbTest, APictureThePhoneTakesIsSetAsItIs) {
    Load({"/mnt/sdcard/one/fits.jpg"}, 480, 600);
    ASSERT_TRUE(model_->SetWallpaper(First(), L""));
    EXPECT_EQ(CurrentWallpaper(), "/mnt/sdcard/one/fits.jpg");
    EXPECT_TRUE(model_->WorkFolderPath().empty());  // nothing was downloaded
    EXPECT_EQ(events_.Events().back().event, PIC_EVENT_WALLPAPER_DONE);
    EXPECT_EQ(events_.Events().back().lparam2, First());
}

TEST_F(PicturesUsbTest, ARefusedPictureIsShrunkSetAndCleanedUp) {
    Load({"/mnt/sdcard/one/tall.jpg"}, 1000, 4000);
    // Remembered so that the check below can show that the original was not overwritten by its
    // shrunk version.
    const std::uintmax_t size = fs::file_size(HostPathOf(Phone(), "/mnt/sdcard/one/tall.jpg"));
    ASSERT_TRUE(model_->SetWallpaper(First(), L""));
    EXPECT_EQ(CurrentWallpaper(), "/mnt/sdcard/one/tall_1.jpg");
    EXPECT_FALSE(OnPhone("/mnt/sdcard/one/tall_1.jpg"));
    EXPECT_EQ(fs::file_size(HostPathOf(Phone(), "/mnt/sdcard/one/tall.jpg")), size);
    const std::wstring work = model_->WorkFolderPath();
    ASSERT_FALSE(work.empty());
    // The work folder itself remains after the download and the shrinking, but nothing may be left
    // in it.
    EXPECT_TRUE(fs::is_empty(vexa::text::WideToUtf8(work)));
    EXPECT_EQ(events_.Events().back().lparam2, First());

    // A PC copy the window holds: the shrunk copy goes beside it and is removed again.
    const fs::path copy = Pc() / "tall.jpg";
    fs::copy_file(HostPathOf(Phone(), "/mnt/sdcard/one/tall.jpg"), copy);
    // A path as second argument names a copy already on the PC, where the empty string above made
    // the model use its work folder. The caller's copy must survive.
    ASSERT_TRUE(model_->SetWallpaper(First(), vexa::text::Utf8ToWide(copy.string())));
    EXPECT_TRUE(fs::exists(copy));
    EXPECT_FALSE(fs::exists(Pc() / "tall_tmp.jpg"));
}

TEST_F(PicturesUsbTest, WithoutAScreenSizeNothingIsGuessed) {
    {
        auto lock = Phone().Store().Lock();
        Phone().Store().device.screenSize.clear();
    }
    // The session from SetUp was opened while the phone still reported a screen size. It is ended
    // here and a new one is opened on the same device, so session_ has to be replaced before its
    // next use.
    korCleanup();
    vexa::IConnectionManager* bridge = korInitialize();
    int error = -1;
    session_ = bridge->OpenSession(vexa::text::Utf8ToWide(device_->Serial()).c_str(), &error);
    ASSERT_NE(session_, nullptr) << error;
    ASSERT_TRUE(session_->GetFileSystem()->RefreshStorage());
    // This size was refused and shrunk in the test before. Shrinking needs the screen size as its
    // bound, so without one the call fails and the wallpaper stays unset.
    Load({"/mnt/sdcard/one/tall.jpg"}, 1000, 4000);
    EXPECT_FALSE(model_->SetWallpaper(First(), L""));
    EXPECT_EQ(model_->GetLastError(), PIC_ERR_NO_DEVICE);
    EXPECT_EQ(CurrentWallpaper(), "");
}

}  // namespace
}  // namespace vexa::pictures::test
