// The pictures tab end to end, in this process on the offscreen screen: the main window with
// Debian's adb server and a whole simulated phone attached, the task centre, and the service
// simulator standing in for the online wallpaper site. The tab's album list fills from the
// phone, an album shows its thumbnails, and a picture clicked on the site becomes one
// wallpaper task while the site stays where it was.
#include <QApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/apps/task/task_manager.h"
#include "app/pictures/picture_model.h"
#include "app/pictures/ui/picture_page.h"
#include "app/shell/phone_data_state.h"
#include "app/shell/startup_action_handlers.h"
#include "app/shell/task_phone_link.h"
#include "app/shell/tests/main_frame_session_fixture.h"
#include "app/ui/action_manager.h"
#include "app/ui/action_params.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/message_box.h"
#include "app/ui/tests/box_driver.h"
#include "common/vm_messages.h"
#include "platform/base/text_convert.h"
#include "platform/ui/tests/artifacts.h"
#include "platform/web/remote_html_view.h"
#include "platform/web/script_wait.h"
#include "platform/web/tests/page_input.h"
#include "servicesim/service_simulator.h"

namespace vexa::shell {
namespace {

using pictures::PictureModel;
using task::TaskManager;
namespace skin = pictures::page_skin;

constexpr const char* kCompanionAddress = "127.0.0.229";
constexpr int kConnectWaitMs = 60000;

QVariant RunScript(web::RemoteHtmlView& view, const QString& script) {
    QVariant result;
    vexa::web::RunScriptAndWait(*view.page(), script, result);
    return result;
}

void Save(CWnd& window, const char* name) {
    QApplication::processEvents();
    ui::test::SaveArtifact(window.GetWidget()->grab().toImage(), QString::fromLatin1(name));
}

class PicturesTabSessionTest : public MainFrameSessionTest {
  protected:
    PicturesTabSessionTest() : MainFrameSessionTest(kCompanionAddress) {}

    void SetUp() override {
        BridgeTest::SetUp();
        ASSERT_TRUE(services_.Start());
        siteUrl_ = services_.BaseAddress() + "/wallpaper/";
        folders_.WriteFile("program/Mobivane.ini",
                           "[config]\nEverConnectedToPhone=1\nWallpaperSiteUrl=" + siteUrl_ +
                               "\n[download]\nWallpaperPath=" + folders_.homeFolder() +
                               "/wallpapers\n");
        PrepareMainFrame();
        std::filesystem::copy_file(std::string(std::getenv("VEXA_BIN_DIR")) + "/ActionMap.xml",
                                   folders_.programFolder() + "/ActionMap.xml");
        // The program's start-up: the actions, the photo list lock and the task centre.
        RegisterStartupActionHandlers();
        PictureModel::UsePhotoListLock(&ThePhoneDataLocks().photos);
        ASSERT_TRUE(InitActionManager());
        TaskManager::Links links;
        links.phone = ProgramTaskPhone();
        TaskManager::Load(std::move(links));
    }
    void TearDown() override {
        MainFrameSessionTest::TearDown();
        TaskManager::Shutdown();
        g_pActionManager.Reset();
        PictureModel::UsePhotoListLock(nullptr);
        services_.Stop();
    }

    std::vector<std::wstring> TaskAddresses() {
        std::vector<std::wstring> addresses;
        TaskManager* tasks = TaskManager::Instance();
        tasks->LockTasks();
        std::vector<task::TaskBase*> all;
        tasks->GetDoingTasks(all);
        tasks->GetCompleteTasks(all);
        for (task::TaskBase* entry : all) {
            addresses.push_back(entry->internetUri);
        }
        tasks->UnlockTasks();
        return addresses;
    }

    // Ends every message box that opens with OK and keeps its text.
    void AnswerMessageBoxes() {
        QObject::connect(&boxPoll_, &QTimer::timeout, [this] {
            if (CVexaMessageBoxImpl* box = app::test::OpenBox()) {
                boxTexts_.push_back(box->m_strText);
                box->EndDialog(IDOK);
            }
        });
        boxPoll_.start(5);
    }

    servicesim::ServiceSimulator services_;
    std::string siteUrl_;
    QTimer boxPoll_;
    std::vector<std::wstring> boxTexts_;
    DeviceGuardState guard_;
};

TEST_F(PicturesTabSessionTest, AlbumsThumbnailsAndAWallpaperTaskFromTheSite) {
    AnswerMessageBoxes();
    OpenFrame();
    AttachPhone();
    ASSERT_TRUE(QTest::qWaitFor([this] { return frame_->IsDeviceConnected(); }, kConnectWaitMs));

    // The tab: the album list fills from the phone's photo list.
    frame_->SendMessage(VM_SELECT_TAB, static_cast<WPARAM>(Tab::Pictures), 0);
    auto* page = dynamic_cast<CPicturePage*>(frame_->Page(Tab::Pictures));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(frame_->CurrentPage(), page);
    std::shared_ptr<pictures::Album> album;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto model = PictureModel::Existing();
            album = model && model->GetAlbumCount() > 0 ? model->GetAlbumAt(0) : nullptr;
            return album && page->AlbumList().EntryOf(album->GetHandle()) != nullptr;
        },
        kConnectWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->IsLayoutShown(skin::kOnlineLayout); }, 60000));

    // An album: the grid with its thumbnails.
    page->AlbumList().ChooseEntry(page->AlbumList().EntryOf(album->GetHandle()));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return page->IsLayoutShown(skin::kListLayout) && page->Grid()->IsWindowVisible(); },
        60000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const int shown = std::min(album->GetCount(), 15);
            for (int i = 0; i < shown; ++i) {
                const auto photo = album->GetAt(i);
                if (!photo || !photo->GetThumbnail()) {
                    return false;
                }
            }
            return true;
        },
        60000));
    QTest::qWait(300);
    Save(*frame_, "pictures_tab");

    // A picture previewed, the tab left and shown again: back to the album's list.
    // The sample phone's photo list names files its file tree lacks: the first gets one.
    const std::filesystem::path file =
        Phone().Companion().Files().HostRoot() /
        std::filesystem::path(text::WideToUtf8(album->GetAt(0)->GetPath())).relative_path();
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << servicesim::WallpaperSiteService::SamplePicture();
    ActionParams preview;
    preview.SetInt64("preview_UiPhoto", static_cast<std::int64_t>(album->GetAt(0)->GetHandle()));
    g_pActionManager.Post("preview_picture", &preview);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->IsLayoutShown(skin::kPreviewLayout); }, 60000));
    frame_->SendMessage(VM_SELECT_TAB, static_cast<WPARAM>(Tab::Home), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->IsLayoutShown(skin::kListLayout); }, 60000));
    frame_->SendMessage(VM_SELECT_TAB, static_cast<WPARAM>(Tab::Pictures), 0);
    EXPECT_TRUE(page->IsLayoutShown(skin::kListLayout));
    EXPECT_EQ(PictureModel::Existing()->GetCurrentAlbum()->GetPath(), album->GetPath());

    // "安卓壁纸": the site; the sea picture becomes one wallpaper task.
    page->AlbumList().ChooseEntry(page->AlbumList().WallpaperEntry());
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->IsLayoutShown(skin::kOnlineLayout); }, 60000));
    web::RemoteHtmlView* view = page->OnlinePage().View();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return view->title() == QStringLiteral("安卓壁纸"); }, 60000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return RunScript(*view, QStringLiteral("Array.from(document.images).every("
                                                   "i => i.complete && i.naturalWidth > 0)"))
                .toBool();
        },
        60000));
    QTest::qWait(200);
    Save(page->OnlinePage(), "wallpaper_site");
    // The user clicks the picture (a click of the page's own script downloads nothing).
    ASSERT_TRUE(web::test::ClickElement(*view, QStringLiteral("sea")));
    const std::wstring sea =
        text::Utf8ToWide(services_.BaseAddress() + "/wallpaper?imgid=12&name=sea&ext=jpg");
    ASSERT_TRUE(QTest::qWaitFor([&] { return TaskAddresses().size() == 1; }, 60000));
    EXPECT_EQ(TaskAddresses().front(), sea);
    QTest::qWait(300);
    EXPECT_EQ(TaskAddresses().size(), 1u);
    EXPECT_EQ(view->url().toString().toStdString(), siteUrl_);
    EXPECT_TRUE(page->IsLayoutShown(skin::kOnlineLayout));
    EXPECT_TRUE(boxTexts_.empty()) << text::WideToUtf8(boxTexts_.front());
}

}  // namespace
}  // namespace vexa::shell
