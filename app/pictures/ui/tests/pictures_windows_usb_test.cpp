// The pictures windows end to end through the action bus with a whole simulated phone
// attached to Debian's adb server as a USB phone: a picture previewed from the grid, stepped,
// cropped and saved into its album, one deleted and one set as the phone's wallpaper.
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/pictures/picture_actions.h"
#include "app/pictures/tests/pictures_phone.h"
#include "app/pictures/ui/picture_grid.h"
#include "app/pictures/ui/picture_preview.h"
#include "app/pictures/ui/tests/pictures_windows.h"
#include "common/connection_manager.h"
#include "common/korlib.h"
#include "korlib/connect/tests/bridge_test_support.h"
#include "phonesim/device/simulated_device.h"
#include "phonesim/modules/media_section.h"
#include "platform/ui/tests/recording_window.h"

namespace vexa::pictures::test {
namespace {

namespace fs = std::filesystem;

// Runs the grid and the preview against a simulated phone attached to an adb server, with the
// actions carried out by the real bus behind the recording one. SetUp builds from the bottom up:
// device, session, model, skin, bus and windows; TearDown starts with the windows and ends with
// the device. The single test is one chain in which each step works on what the one before left,
// so the picture counts go from 3 to 4 and back to 3. Work on the phone finishes later, and Until
// waits for it while serving events.
class PicturesWindowsUsbTest : public korlib_test::BridgeTest {
  protected:
    void SetUp() override {
        BridgeTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(PrepareUsbSession());
        const fs::path phoneRoot = fs::path(folders_.root()) / "phone";
        fs::create_directories(phoneRoot);
        ASSERT_NE(korInitialize(), nullptr);
        phonesim::SimulatedDeviceOptions options;
        options.fileRoot = phoneRoot;
        options.companionAddress = "127.0.72.9";
        device_ = std::make_unique<phonesim::SimulatedDevice>(options);
        ReadPicturesFromFilesOf(Phone());
        // The phone has to be attached before the session is opened, because the session is found
        // by its serial number.
        ASSERT_TRUE(device_->AttachTo(server_.Endpoint()));
        int error = -1;
        session_ =
            korGetBridge()->OpenSession(vexa::text::Utf8ToWide(device_->Serial()).c_str(), &error);
        ASSERT_NE(session_, nullptr) << error;
        ASSERT_TRUE(session_->GetFileSystem()->RefreshStorage());
        // The model gets the lock before its instance is fetched, and TearDown takes it back after
        // releasing the model, so the model does not outlive the mutex it uses.
        PictureModel::UsePhotoListLock(&photoListLock_);
        model_ = PictureModel::GetInstance();
        // The model's pauses return at once, so they cost the test no time.
        model_->SetPauseFunction([](std::chrono::milliseconds) {});

        ASSERT_TRUE(vexa::app::LoadAppSkin(vexa::app::test::ProductSkinPath()));
        RegisterPictureActionHandlers(registry_);
        auto real = std::make_unique<ActionManagerImpl>(registry_);
        ASSERT_TRUE(real->Load(
            vexa::text::Utf8ToWide(std::string(std::getenv("VEXA_BIN_DIR")) + "/ActionMap.xml")));
        auto bus = std::make_unique<RecordingBus>(std::move(real));
        // The pointer is taken before ownership moves to the global manager. It is valid until
        // TearDown resets that manager.
        bus_ = bus.get();
        g_pActionManager.Reset(std::move(bus));

        ASSERT_TRUE(host_.CreateEx(0, L"host", L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 620, 470},
                                   nullptr, 0));
        ASSERT_TRUE(grid_.Create(RECT{0, 0, 620, 470}, &host_, 101));
        ASSERT_TRUE(preview_.Create(RECT{0, 0, 620, 470}, &host_, 105));
    }
    void TearDown() override {
        // The child windows go before their host, and all three before the bus and the model they
        // use.
        preview_.DestroyWindow();
        grid_.DestroyWindow();
        host_.DestroyWindow();
        g_pActionManager.Reset();
        PictureModel::Release();
        PictureModel::UsePhotoListLock(nullptr);
        phonesim::RegisterPictureFileReader({});
        korCleanup();
        device_.reset();
    }

    phonesim::PhoneSimulator& Phone() { return device_->Companion(); }
    bool InLibrary(const std::string& path) {
        auto lock = Phone().Store().Lock();
        // Turned into a yes or no while the lock is held, so no pointer into the store leaves the
        // function.
        return Phone().Store().Section<phonesim::PhotoSection>().FindByPath(path) != nullptr;
    }
    std::string CurrentWallpaper() {
        auto lock = Phone().Store().Lock();
        return phonesim::MediaOf(Phone().Store()).currentWallpaper;
    }
    static bool Until(const std::function<bool()>& condition, int ms = 60000) {
        return QTest::qWaitFor(condition, ms);
    }

    std::unique_ptr<phonesim::SimulatedDevice> device_;
    DeviceGuardState deviceGuard_;
    std::mutex photoListLock_;
    vexa::TSession* session_ = nullptr;
    PictureModel* model_ = nullptr;
    ActionHandlerRegistry registry_;
    RecordingBus* bus_ = nullptr;
    vexa::ui::test::RecordingWindow host_;
    CPicGridList grid_;
    CPicturePreviewWnd preview_;
    BoxResponder boxes_;
};

TEST_F(PicturesWindowsUsbTest, PreviewStepCropDeleteAndWallpaperThroughTheActions) {
    PutPictures(Phone(),
                {"/mnt/sdcard/one/a.jpg", "/mnt/sdcard/one/b.jpg", "/mnt/sdcard/one/c.jpg"}, 300,
                200);
    {
        // The model shares this lock, and a std::mutex cannot be taken twice by one thread, so the
        // inner scope ends before the model is told that the data is loaded.
        std::lock_guard guard(photoListLock_);
        ASSERT_TRUE(session_->GetPhotoSystem()->ListAll());
    }
    ASSERT_TRUE(model_->OnDataLoaded(true));
    // Cell 2 is the last of the three pictures, so the grid is filled when it appears.
    ASSERT_TRUE(Until([&] { return grid_.IsCellShown(2); }));

    // A double click previews the picture: the model checks it on the phone and reports.
    grid_.DoubleClickCell(0);
    ASSERT_TRUE(Until([&] { return preview_.IsWindowVisible() && !preview_.LocalCopy().empty(); }));
    EXPECT_FALSE(grid_.SearchBox().IsWindowVisible());
    preview_.ToolBar().GoNext();
    ASSERT_TRUE(Until([&] {
        return preview_.LocalCopy().find(L"b.jpg") != std::wstring::npos &&
               preview_.View().IsWindowVisible();
    }));

    // Crop and save: the cut-out lands in the album on the phone.
    preview_.SendMessage(CPicturePreviewWnd::PVM_CROP);
    ASSERT_NE(preview_.GetCropTool(), nullptr);
    preview_.SendMessage(CPicturePreviewWnd::PVM_CROP_SAVE);
    // The clock is not fixed here as it is in the preview test, so the name is read from the
    // window instead of being spelled out.
    const std::string cropName =
        fs::path(vexa::text::WideToUtf8(preview_.CropFile())).filename().string();
    // An empty name would turn the path looked up next into that of the folder.
    ASSERT_FALSE(cropName.empty());
    EXPECT_TRUE(Until([&] { return InLibrary("/mnt/sdcard/one/" + cropName); })) << cropName;
    EXPECT_TRUE(Until([&] { return preview_.Pictures().size() == 4u; }));

    // Export the shown picture into a folder of the PC.
    const fs::path pc = fs::path(folders_.root()) / "pc";
    fs::create_directories(pc);
    // Stands in for the folder dialog and reports a folder as chosen. It refers to a local
    // variable, so it must not be called after the test body has ended.
    preview_.m_desktop.chooseExportFolder = [&](CWnd*, std::wstring& folder) {
        folder = vexa::text::Utf8ToWide(pc.string());
        return true;
    };
    preview_.SendMessage(CPicturePreviewWnd::PVM_EXPORT);
    EXPECT_TRUE(Until([&] { return fs::exists(pc / "b.jpg"); }));

    // Delete the shown picture.
    preview_.ToolBar().DeleteCurrent();
    EXPECT_TRUE(Until([&] { return !InLibrary("/mnt/sdcard/one/b.jpg"); }));
    ASSERT_TRUE(Until([&] { return preview_.Pictures().size() == 3u; }));

    // Set the picture now shown as the wallpaper.
    const std::wstring shown =
        model_->FindPhoto(preview_.Pictures()[preview_.CurrentIndex()])->GetPath();
    // Drops the texts of the crop and delete boxes, so that the search below sees new ones.
    boxes_.texts.clear();
    // The wallpaper is set from the local copy, which may still be on its way for the picture that
    // has just moved up.
    ASSERT_TRUE(Until([&] { return !preview_.LocalCopy().empty(); }));
    preview_.SendMessage(CPicturePreviewWnd::PVM_SET_WALLPAPER);
    // Checked without waiting: the message returns once the wait dialog has closed, and by then
    // the phone has its new wallpaper.
    EXPECT_EQ(CurrentWallpaper(), vexa::text::WideToUtf8(shown));
    EXPECT_TRUE(Until([&] {
        return std::find(boxes_.texts.begin(), boxes_.texts.end(), L"设置壁纸成功！") !=
               boxes_.texts.end();
    }));
}

}  // namespace
}  // namespace vexa::pictures::test
