// The full-screen view against the simulated phone over a real Wi-Fi session, on a 1280 x 800
// offscreen screen: it covers the screen, plays live, follows the phone's orientation, shows
// its bars near the edges, takes screenshots, and closes on Esc or when the phone is gone. A
// picture of the view with both bars is left as a test artefact.
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QTest>

#include <gtest/gtest.h>

#include "app/shell/full_screen_demonstrate_dlg.h"
#include "app/shell/phone_player.h"
#include "app/shell/screenshot_save_helper.h"
#include "app/shell/tests/phone_screen_test_support.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/skin_objects.h"
#include "app/ui/tests/box_driver.h"
#include "app/ui/tests/popup_driver.h"
#include "app/ui/tests/test_skins.h"
#include "phonesim/phone_screen.h"
#include "platform/base/text_convert.h"
#include "testsupport/simulated_wifi_session.h"

namespace vexa::shell {
namespace {

using app::test::ClickNode;
using app::test::SaveWindow;
using app::test::WhenBoxOpens;
using app::test::WhenOpen;
using ui::test::FlushDeletes;
using ui::test::WaitFor;
using Bitmap = CImagePlayerForScreenshot::Bitmap;
using View = CFullScreenDemonstrateDlg;
namespace skin = full_screen_skin;

// Drives the modal view from inside its own message loop. Run registers a script for the moment
// the view opens and then calls DoModal, which returns once the script has closed the view or the
// view has ended by itself. The scripts send commands, keys and clicks, push orientation notices
// from the phone, and read back the displayed bitmap, the bars' nodes and the saved images.
// Screenshot paths come from a fixed chooser that the fixture installs for each test, so a test
// sets the choice before it sends a save.
class FixedChooser final : public IScreenshotFileChooser {
  public:
    // Both arguments are ignored. While no test has set a choice, the result is an empty optional,
    // not a default path.
    std::optional<ScreenshotSaveChoice> ChooseSavePath(const std::wstring&,
                                                       const std::wstring&) override {
        return choice;
    }
    std::optional<ScreenshotSaveChoice> choice;
};

// The left and top lie one pixel outside the screen, while right and bottom are the screen size
// plus 2: 1920 x 1080 gives 1922 and 1082.
TEST(FullScreenGeometry, TheViewReachesPastEveryEdge) {
    const RECT r = FullScreenRect(1920, 1080);
    EXPECT_EQ((std::array{r.left, r.top, r.right, r.bottom}),
              (std::array<LONG, 4>{-1, -1, 1922, 1082}));
}

class FullScreenTest : public vexa::test::SimulatedWifiSessionTest {
  protected:
    FullScreenTest() : SimulatedWifiSessionTest("127.0.0.234") {}
    void SetUp() override {
        SimulatedWifiSessionTest::SetUp();
        ASSERT_TRUE(app::LoadAppSkin(app::test::ProductSkinPath()));
        // The helper is handed the address of a fixture member, so TearDown must take it back
        // before the fixture is destroyed.
        CScreenshotSaveHelper::SetFileChooser(&chooser_);
    }
    void TearDown() override {
        CScreenshotSaveHelper::SetFileChooser(nullptr);
        FlushDeletes();
        SimulatedWifiSessionTest::TearDown();
    }
    // Runs the view with the script, which must close it.
    void Run(const std::function<void(View&)>& script, int modelShell = 0) {
        // Registered before DoModal because that call blocks: the callback runs within the modal
        // loop. Waiting for a non-null bitmap first gives each script a picture to compare or
        // save.
        WhenOpen<View>([&](View& view) {
            ASSERT_TRUE(WaitFor([&] { return !Shown(view).isNull(); }, 60000)) << "a first frame";
            script(view);
        });
        View view(modelShell);
        view.DoModal();
    }
    // Null until a frame has arrived. The display bitmap is the picture as turned, so a quarter
    // turn swaps its width and height.
    static QImage Shown(View& view) { return view.ImageWindow().CopyBitmap(Bitmap::kDisplay); }
    // Reads the node's own visibility and not the bar window's, so it can be true while the bar is
    // hidden. A missing node counts as not visible.
    static bool Visible(CWnd& bar, const wchar_t* node) {
        IPlugin* root = GetPluginByName(bar.GetSafeHwnd(), node);
        return root && Plugin_IsVisible(root);
    }
    static IPlugin* BarNode(CWnd& bar, const wchar_t* node) {
        return GetPluginByName(bar.GetSafeHwnd(), node);
    }
    // The y is in the image window's client coordinates. The x stays fixed, as the bars are tested
    // by height alone; the short wait lets them settle before a check.
    static void PointerAt(View& view, int y) {
        view.ImageWindow().SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(400, y));
        QTest::qWait(20);
    }
    std::string Path(const std::string& name) { return folders_.programFolder() + "/" + name; }

    DeviceGuardState guard_;
    FixedChooser chooser_;
};

TEST_F(FullScreenTest, CoversTheScreenPlaysLiveAndClosesOnEscOnly) {
    Run([&](View& view) {
        RECT r{};
        view.GetWindowRect(&r);
        EXPECT_EQ((std::array{r.left, r.top, r.right, r.bottom}),
                  (std::array<LONG, 4>{-1, -1, 1282, 802}));
        EXPECT_TRUE(view.Provider().IsContinuous());
        // Holding a copy means that a later, different bitmap proves a new frame was drawn, which
        // the continuous flag alone does not.
        QImage last = Shown(view);
        ASSERT_TRUE(WaitFor([&] { return Shown(view) != last; }, 60000)) << "successive frames";
        EXPECT_FALSE(view.TopBar().IsWindowVisible());
        EXPECT_FALSE(view.BottomBar().IsWindowVisible());
        // Stop and play are separate nodes that replace each other. The view starts live, so stop
        // is the one shown, even though its bar is still hidden.
        EXPECT_TRUE(Visible(view.BottomBar(), skin::kStopAutoplay));
        EXPECT_FALSE(Visible(view.BottomBar(), skin::kAutoplay));

        app::test::Key(view, Qt::Key_Return);
        // Nothing should happen here, so there is no condition to wait for; the pause gives an
        // unwanted close time to show up.
        QTest::qWait(50);
        EXPECT_FALSE(view.HasEnded()) << "Enter does nothing";
        app::test::Key(view, Qt::Key_Escape);
        EXPECT_TRUE(WaitFor([&] { return view.HasEnded(); }, 60000));
    });
    EXPECT_EQ(app::test::OpenWindowOf<View>(), nullptr);
}

TEST_F(FullScreenTest, ThePhoneOrientationTurnsThePictureAndHandTurnsAreOverwritten) {
    // A notice needs the push connection, so the test waits for it before sending the first
    // orientation.
    ASSERT_TRUE(phone_.WaitForPushConnection(std::chrono::seconds(5)));
    Run([&](View& view) {
        ASSERT_TRUE(WaitFor([&] { return true; }, 60000));
        ASSERT_TRUE(phone_.PushOrientation('1'));
        ASSERT_TRUE(WaitFor([&] { return view.ImageWindow().Rotation() == 1; }, 60000));
        // The rotation value can change before the picture is redrawn, so the new size gets a wait
        // of its own.
        EXPECT_TRUE(WaitFor(
            [&] {
                return Shown(view).size() ==
                       QSize(phonesim::kPhoneScreenHeight, phonesim::kPhoneScreenWidth);
            }, 60000))
            << "a quarter turn to the left";
        // A right turn subtracts one: starting from 1, the two turns give 0 and then -1. The value
        // goes below zero instead of wrapping to 3.
        view.SendMessage(View::kRotateRight, 0, 0);
        view.SendMessage(View::kRotateRight, 0, 0);
        EXPECT_EQ(view.ImageWindow().Rotation(), -1);
        // The notice is absolute: '0' leads to rotation 0 from -1 and is not added to the hand
        // turns.
        ASSERT_TRUE(phone_.PushOrientation('0'));
        ASSERT_TRUE(WaitFor([&] { return view.ImageWindow().Rotation() == 0; }, 60000))
            << "the notice overwrites the hand turn";
        app::test::Key(view, Qt::Key_Escape);
        EXPECT_TRUE(WaitFor([&] { return view.HasEnded(); }, 60000));
    });
}

TEST_F(FullScreenTest, BarsFollowThePointerAndTheirButtonsWork) {
    Run([&](View& view) {
        RECT client{};
        view.ImageWindow().GetClientRect(&client);
        // Each limit is tested at its last shown and first hidden pixel: 52 and 53 from the top,
        // 70 and 71 up from the bottom, so a client bottom of 800 gives 730 and 729. Shown and
        // hidden alternate, so each move must change the state, and the last one leaves the bars
        // open for the clicks below.
        const struct {
            int y;
            bool shown;
        } moves[] = {{52, true},
                     {53, false},
                     {static_cast<int>(client.bottom) - 70, true},
                     {static_cast<int>(client.bottom) - 71, false},
                     {0, true}};
        for (const auto& m : moves) {
            PointerAt(view, m.y);
            // Either edge brings up both bars together.
            EXPECT_EQ(view.TopBar().IsWindowVisible() != FALSE, m.shown) << m.y;
            EXPECT_EQ(view.BottomBar().IsWindowVisible() != FALSE, m.shown) << m.y;
        }
        CBottomBarOfFullscreenDemo& bar = view.BottomBar();
        // Leaving the natural size swaps nodes: the plain full-window button gives way to its
        // selected form, and the original-scale button appears for the way back.
        ClickNode(bar, BarNode(bar, skin::kFullWindow));
        EXPECT_FALSE(view.ImageWindow().IsNaturalSize());
        EXPECT_TRUE(Visible(bar, skin::kFullWindowSelected));
        EXPECT_TRUE(Visible(bar, skin::kOriginalScale));
        EXPECT_FALSE(Visible(bar, skin::kFullWindow));
        // A client rectangle starts at 0, so its bottom is also its height.
        const RECT filled = view.ImageWindow().LayoutRect();
        EXPECT_EQ(filled.bottom - filled.top, client.bottom) << "fills the screen's height";
        ClickNode(bar, BarNode(bar, skin::kRotateLeft));
        EXPECT_EQ(view.ImageWindow().Rotation(), 1);
        ClickNode(bar, BarNode(bar, skin::kRotateRight));
        EXPECT_EQ(view.ImageWindow().Rotation(), 0);
        EXPECT_FALSE(Visible(bar, skin::kPhoneOutline)) << "no model shell";
        SaveWindow(view, "full_screen_view_with_bars");

        // Stop and play again from the bar.
        ClickNode(bar, BarNode(bar, skin::kStopAutoplay));
        EXPECT_FALSE(view.Provider().IsContinuous());
        EXPECT_TRUE(Visible(bar, skin::kAutoplay));
        // The play button can still be disabled just after the stop, so the click waits until it
        // is enabled.
        ASSERT_TRUE(WaitFor([&] { return BarNode(bar, skin::kAutoplay)->IsDisabled() == 0; }));
        ClickNode(bar, BarNode(bar, skin::kAutoplay));
        EXPECT_TRUE(view.Provider().IsContinuous());
        EXPECT_TRUE(Visible(bar, skin::kStopAutoplay));

        // Tips of the top bar's close button and a bottom button.
        const auto tipOver = [](auto& window, const wchar_t* node) {
            RECT r{};
            BarNode(window, node)->GetRect(&r);
            POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
            POINT screen = centre;
            window.ClientToScreen(&screen);
            // The cursor takes screen coordinates and the mouse message client coordinates; both
            // are given the node's centre so that they agree.
            QCursor::setPos(screen.x, screen.y);
            window.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(centre.x, centre.y));
            EXPECT_TRUE(WaitFor([&] { return window.ToolTip().IsWindowVisible() != FALSE; }, 60000));
            const std::wstring text = window.ToolTip().m_strText;
            // Hidden again so that a later wait on the same window cannot be met by this tip.
            window.ToolTip().ShowWindow(SW_HIDE);
            return text;
        };
        EXPECT_EQ(tipOver(view.TopBar(), skin::kClose), L"退出全屏");
        EXPECT_EQ(tipOver(bar, skin::kRotateLeft), L"向左旋转90度");

        ClickNode(view.TopBar(), BarNode(view.TopBar(), skin::kClose));
        EXPECT_TRUE(WaitFor([&] { return view.HasEnded(); }, 60000));
    });
}

TEST_F(FullScreenTest, ScreenshotsPauseTheLivePictureAndSayHowTheyWent) {
    Run([&](View& view) {
        view.SendMessage(View::kRotateLeft, 0, 0);
        chooser_.choice = ScreenshotSaveChoice{text::Utf8ToWide(Path("turned")), 0};
        std::wstring said;
        // The box runs modally inside the SendMessage below, so its answer must be registered
        // first. When the send returns, the text has already been stored.
        WhenBoxOpens([&](CVexaMessageBoxImpl& box) {
            said = box.m_strText;
            box.EndDialog(IDOK);
        });
        view.SendMessage(View::kSave, 0, 0);
        EXPECT_EQ(said, L"已保存！");
        // The chosen path has no extension; the save adds ".png".
        EXPECT_EQ(QImage(QString::fromStdString(Path("turned.png"))).size(),
                  QSize(phonesim::kPhoneScreenHeight, phonesim::kPhoneScreenWidth))
            << "as shown, turned";
        EXPECT_TRUE(view.Provider().IsContinuous()) << "resumed";

        // With the shell the picture goes upright into the shell.
        view.SendMessage(View::kIncludeShell, 1, 0);
        chooser_.choice = ScreenshotSaveChoice{text::Utf8ToWide(Path("framed")), 0};
        WhenBoxOpens([&](CVexaMessageBoxImpl& box) { box.EndDialog(IDOK); });
        view.SendMessage(View::kSave, 0, 0);
        const QImage framed(QString::fromStdString(Path("framed.png")));
        // The shell decides the size now: the view is still turned, yet the result is 170 x 340
        // and not the turned picture's size.
        EXPECT_EQ(framed.size(), QSize(170, 340));
        // Column 85 is the middle of the 170 pixels, and row 45 lies near the top, where an
        // upright picture reaches.
        EXPECT_EQ(qAlpha(framed.pixel(85, 45)), 255) << "upright: the screen's top is covered";

        WhenBoxOpens([&](CVexaMessageBoxImpl& box) {
            said = box.m_strText;
            box.EndDialog(IDOK);
        });
        // The shell option stays on from the save above, so the copied picture has the framed size
        // too.
        view.SendMessage(View::kCopy, 0, 0);
        EXPECT_EQ(said, L"已复制到剪贴板！");
        EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(170, 340));

        // A folder that does not exist makes the write fail after a path was chosen, which is
        // different from an empty choice.
        chooser_.choice = ScreenshotSaveChoice{L"/no/such/folder/x", 0};
        WhenBoxOpens([&](CVexaMessageBoxImpl& box) {
            said = box.m_strText;
            box.EndDialog(IDOK);
        });
        view.SendMessage(View::kSave, 0, 0);
        EXPECT_EQ(said, L"保存失败！");

        // A failure with the phone connected is told and the view stays.
        WhenBoxOpens([&](CVexaMessageBoxImpl& box) {
            said = box.m_strText;
            box.EndDialog(IDOK);
        });
        // The failure is sent by hand while the session is open; the same failure without a
        // session closes the view and shows no box.
        view.SendMessage(View::kFailure, 0, 0);
        EXPECT_EQ(said, L"抓取截屏失败！");
        EXPECT_FALSE(view.HasEnded());
        app::test::Key(view, Qt::Key_Escape);
        EXPECT_TRUE(WaitFor([&] { return view.HasEnded(); }, 60000));
    });
}

TEST_F(FullScreenTest, TheViewClosesByItselfWhenThePhoneIsGone) {
    Run([&](View& view) {
        // No key is sent in this script: DoModal returns only because the view ends itself.
        session_->Close();
        ASSERT_TRUE(WaitFor([&] { return view.HasEnded(); }, 60000))
            << "the capture fails without the phone and the view closes silently";
        EXPECT_EQ(app::test::OpenBox(), nullptr);
    });
}

TEST_F(FullScreenTest, ThePanelOpensTheViewAndResumesItsLivePicture) {
    CPhonePlayer panel;
    ASSERT_TRUE(panel.CreateEx(0, L"panel", L"", WS_POPUP | WS_VISIBLE, RECT{20, 20, 190, 525},
                               nullptr, 12307));
    panel.Start();
    ASSERT_TRUE(
        WaitFor([&] { return !panel.ImageWindow().CopyBitmap(Bitmap::kDisplay).isNull(); }, 60000));
    panel.StartAutoplay();
    // The full-screen button has to be enabled before it is clicked, so the test waits for that
    // after starting the live picture.
    ASSERT_TRUE(WaitFor(
        [&] { return panel.Node(phone_player_skin::kFullScreen)->IsDisabled() == 0; }, 60000));
    bool opened = false;
    // Run is not used here, as the panel creates the view itself. The click below blocks until
    // that view closes, so the script must be waiting beforehand, and the panel has already
    // resumed when the click returns.
    WhenOpen<View>([&](View& view) {
        opened = true;
        EXPECT_FALSE(panel.IsLive()) << "the panel pauses";
        app::test::Key(view, Qt::Key_Escape);
        EXPECT_TRUE(WaitFor([&] { return view.HasEnded(); }, 60000));
    });
    ClickNode(panel, panel.Node(phone_player_skin::kFullScreen));
    EXPECT_TRUE(opened);
    EXPECT_TRUE(panel.IsLive()) << "and resumes";
    panel.DestroyWindow();
}

}  // namespace
}  // namespace vexa::shell
