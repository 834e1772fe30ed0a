// The home page's phone screen panel with the product skin, against the simulated phone over
// a real Wi-Fi session: the shell and its screen area, single and live pictures, the menus,
// screenshots in both modes, failures, the guard and the reset. A picture of the panel is
// left as a test artefact.
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

#include "app/shell/phone_player.h"
#include "app/shell/phone_shell.h"
#include "app/shell/screenshot_save_helper.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/skin_objects.h"
#include "app/ui/tests/box_driver.h"
#include "app/ui/tests/popup_driver.h"
#include "app/ui/tests/test_skins.h"
#include "phonesim/phone_screen.h"
#include "platform/base/text_convert.h"
#include "platform/ui/tests/recording_window.h"
#include "testsupport/simulated_wifi_session.h"

namespace vexa::shell {
namespace {

using app::test::ClickNode;
using app::test::SaveWindow;
using app::test::WhenBoxOpens;
using ui::test::FlushDeletes;
using ui::test::WaitFor;
using Bitmap = CImagePlayerForScreenshot::Bitmap;

// A save dialog that answers with a path of the test's own.
class FixedChooser final : public IScreenshotFileChooser {
  public:
    // Records what it was asked and gives back the prepared answer; without one it behaves like a
    // dialog the user cancelled.
    std::optional<ScreenshotSaveChoice> ChooseSavePath(const std::wstring& title,
                                                       const std::wstring& proposed) override {
        ++asked;
        lastTitle = title;
        lastProposed = proposed;
        return choice;
    }
    std::optional<ScreenshotSaveChoice> choice;
    int asked = 0;
    std::wstring lastTitle;
    std::wstring lastProposed;
};

// The texts and check marks of the pop-up menu that opens next; `choose` is triggered.
struct MenuSeen {
    std::vector<std::pair<QString, bool>> items;  // separators as ("-", false)
};
// Polls with a timer, which keeps firing while an open menu runs its own event loop and the opener
// waits. `seen` is held by reference and must outlive the menu; `choose` is copied.
void WhenMenuOpens(MenuSeen& seen, const QString& choose) {
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, &seen, choose] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            return;
        }
        // Stopped before anything else so that events handled during the key press cannot start
        // this again. The timer is deleted later because its own slot is still running.
        poll->stop();
        poll->deleteLater();
        QAction* chosen = nullptr;
        // The whole menu is recorded before an entry is triggered, so the check marks are those
        // from before the choice.
        for (QAction* action : menu->actions()) {
            seen.items.emplace_back(action->isSeparator() ? QStringLiteral("-") : action->text(),
                                    action->isChecked());
            if (action->text() == choose) {
                chosen = action;
            }
        }
        if (chosen) {
            // The entry is made active and confirmed with Return, the way a user at the keyboard
            // would, so the menu also closes by itself.
            menu->setActiveAction(chosen);
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            // Without a matching entry the menu is closed, or its opener would go on waiting.
            menu->close();
        }
    });
    poll->start(1);
}

// Holds the panel as a window of its own with the product skin. Pictures come from the simulated
// phone over the session, and the save dialog is replaced by the chooser.
class PhonePlayerTest : public vexa::test::SimulatedWifiSessionTest {
  protected:
    PhonePlayerTest() : SimulatedWifiSessionTest("127.0.0.232") {}

    void SetUp() override {
        SimulatedWifiSessionTest::SetUp();
        ASSERT_TRUE(app::LoadAppSkin(app::test::ProductSkinPath()));
        ASSERT_TRUE(player_.CreateEx(0, L"panel", L"", WS_POPUP | WS_VISIBLE,
                                     RECT{20, 20, 190, 525}, nullptr, 12307));
        // The helper keeps a pointer to this member, so TearDown takes it back before the fixture
        // is destroyed.
        CScreenshotSaveHelper::SetFileChooser(&chooser_);
    }
    void TearDown() override {
        CScreenshotSaveHelper::SetFileChooser(nullptr);
        player_.DestroyWindow();
        FlushDeletes();
        SimulatedWifiSessionTest::TearDown();
    }
    // A null image means that no picture has arrived yet; the tests use this to tell an idle panel
    // from a running one.
    QImage Shown() { return player_.ImageWindow().CopyBitmap(Bitmap::kDisplay); }
    // Starts the panel and waits for its first picture.
    void StartPanel() {
        player_.Start();
        // A failed assertion leaves just this helper and the calling test goes on, but it is
        // marked as failed.
        ASSERT_TRUE(WaitFor([&] { return !Shown().isNull(); }, 60000));
    }
    bool Visible(const wchar_t* node) { return Plugin_IsVisible(player_.Node(node)) != 0; }
    bool Disabled(const wchar_t* node) { return player_.Node(node)->IsDisabled() != 0; }
    std::string TempPath(const char* name) { return folders_.programFolder() + "/" + name; }

    DeviceGuardState guard_;
    CPhonePlayer player_;
    FixedChooser chooser_;
};

TEST_F(PhonePlayerTest, StartShowsThePhoneScreenInTheShell) {
    namespace skin = phone_player_skin;
    EXPECT_FALSE(player_.ImageWindow().IsWindowVisible()) << "hidden until the start";
    StartPanel();
    EXPECT_TRUE(player_.ImageWindow().IsWindowVisible());
    EXPECT_EQ(Shown().size(), QSize(phonesim::kPhoneScreenWidth, phonesim::kPhoneScreenHeight));
    // The screen area of "default_embedded".
    RECT area{};
    player_.ImageWindow().GetWindowRect(&area);
    // Converting to the panel's own coordinates makes the result independent of where the panel
    // stands. The area is 144 by 256, from 13 to 157 and from 42 to 298.
    player_.ScreenToClient(&area);
    EXPECT_EQ((std::array{area.left, area.top, area.right, area.bottom}),
              (std::array<LONG, 4>{13, 42, 157, 298}));
    EXPECT_EQ(player_.m_nRelayoutCountdown, 0) << "used up by the first frame";
    EXPECT_EQ(player_.m_nModelShell, 0);
    EXPECT_EQ(player_.ImageWindow().BackgroundColor(), RGB(251, 251, 251));
    EXPECT_EQ(std::wstring(player_.Node(skin::kPhoneModel)->GetStyle()),
              L"style_phone_shell_default");
    EXPECT_TRUE(Visible(skin::kAutoplay));
    EXPECT_FALSE(Visible(skin::kStopAutoplay));
    // The refresh button is disabled while a picture is being fetched, so being enabled here shows
    // that the frame ended the request.
    EXPECT_FALSE(Disabled(skin::kRefresh)) << "the buttons come back with the frame";
    SaveWindow(player_, "phone_player_panel");
}

TEST_F(PhonePlayerTest, LivePicturesFollowOneAnotherAndRefreshWaits) {
    namespace skin = phone_player_skin;
    StartPanel();
    // Turned before going live, to see that later frames do not put the picture upright again.
    player_.ImageWindow().RotateLeft();
    player_.StartAutoplay();
    ASSERT_TRUE(player_.IsLive());
    EXPECT_FALSE(Visible(skin::kAutoplay));
    EXPECT_TRUE(Visible(skin::kStopAutoplay));
    // Successive different pictures, all keeping the turn.
    QImage last = Shown();
    for (int i = 0; i < 2; ++i) {
        // Each round waits for a picture that differs from the last one, so a live mode that
        // repeated a single frame would fail.
        ASSERT_TRUE(WaitFor([&] { return Shown() != last; }, 60000)) << i;
        last = Shown();
    }
    EXPECT_EQ(player_.ImageWindow().Rotation(), 1) << "live frames keep the turn";
    // One quarter turn swaps width and height.
    EXPECT_EQ(last.size(), QSize(phonesim::kPhoneScreenHeight, phonesim::kPhoneScreenWidth));

    player_.Refresh(true);
    // Refused here because a single picture would reset the turn and interrupt the live sequence.
    EXPECT_TRUE(player_.IsLive()) << "the refresh does nothing while live";

    player_.StopAutoplay();
    EXPECT_FALSE(player_.IsLive());
    EXPECT_TRUE(Visible(skin::kAutoplay));
    EXPECT_FALSE(Visible(skin::kStopAutoplay));
    // A single picture turns the picture upright again.
    player_.Refresh(true);
    // The wait looks at the rotation because the picture arrives later than the call returns.
    ASSERT_TRUE(WaitFor([&] { return player_.ImageWindow().Rotation() == 0; }, 60000));
    EXPECT_EQ(Shown().size(), QSize(phonesim::kPhoneScreenWidth, phonesim::kPhoneScreenHeight));
}

TEST_F(PhonePlayerTest, MenusOfferWhatTheStateAllows) {
    using Items = std::vector<std::pair<UINT, bool>>;
    // Reduces a menu to the command ids and check marks; a separator shows as id 0.
    const auto items = [](const std::vector<MenuCommand>& menu) {
        Items seen;
        for (const MenuCommand& c : menu) {
            seen.emplace_back(c.id, c.checked);
        }
        return seen;
    };
    // The mode moves the check mark between the first two entries. The shell entry 32778 comes
    // after a separator once a model shell exists or the shell is already included, and its mark
    // follows `include`.
    const struct {
        int mode, include, model;
        Items expected;
    } settings[] = {
        {0, 0, 0, {{32773, true}, {32774, false}}},
        {1, 0, 0, {{32773, false}, {32774, true}}},
        {0, 0, 1, {{32773, true}, {32774, false}, {0, false}, {32778, false}}},
        {1, 1, 0, {{32773, false}, {32774, true}, {0, false}, {32778, true}}},
    };
    for (const auto& s : settings) {
        player_.m_nScreenshotMode = s.mode;
        player_.m_nIncludeShell = s.include;
        player_.m_nModelShell = s.model;
        EXPECT_EQ(items(player_.SettingMenu()), s.expected) << s.mode << s.include << s.model;
    }
    // Back to the start values, because the click on copy below must be what changes the mode from
    // 0 to 1.
    player_.m_nScreenshotMode = 0;
    player_.m_nIncludeShell = player_.m_nModelShell = 0;

    // The third entry follows the live state: play, 32919, while stopped, and stop, 32920, while
    // live.
    EXPECT_EQ(items(player_.RightButtonMenu()),
              (Items{{32923, false}, {32918, false}, {32919, false}}));
    StartPanel();
    player_.StartAutoplay();
    EXPECT_EQ(items(player_.RightButtonMenu()),
              (Items{{32923, false}, {32918, false}, {32920, false}}));
    player_.StopAutoplay();

    // The setting button opens the menu below itself; choosing copy changes the mode.
    MenuSeen seen;
    // Set before the click, since the menu may hold the click until it closes.
    WhenMenuOpens(seen, QStringLiteral("复制截图"));
    ClickNode(player_, player_.Node(phone_player_skin::kSetting));
    ASSERT_TRUE(WaitFor([&] { return player_.m_nScreenshotMode == 1; }, 60000));
    // The list was read when the menu opened, so saving is still marked although copying was then
    // chosen.
    EXPECT_EQ(seen.items,
              (std::vector<std::pair<QString, bool>>{{"保存截图", true}, {"复制截图", false}}));
    // The right button offers play while the autoplay button shows.
    MenuSeen right;
    WhenMenuOpens(right, QStringLiteral("播放"));
    player_.SendMessage(WM_RBUTTONUP, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return player_.IsLive(); }, 60000));
    // The size is asserted first because the next line reads the third entry.
    ASSERT_EQ(right.items.size(), 3u);
    EXPECT_EQ(right.items[2].first, QStringLiteral("播放"));

    // A right click on the phone's picture opens the menu too, offering stop while live.
    ASSERT_TRUE(WaitFor([&] { return !Disabled(phone_player_skin::kRefresh); }, 60000));
    MenuSeen onPicture;
    WhenMenuOpens(onPicture, QStringLiteral("停止"));
    // The point is the centre of the screen area, (13 + 157) / 2 and (42 + 298) / 2, so the click
    // lands on the picture window and not on the panel around it.
    app::test::ClickAt(player_, QPoint(85, 170), Qt::RightButton);
    ASSERT_TRUE(WaitFor([&] { return !player_.IsLive(); }, 60000));
    ASSERT_EQ(onPicture.items.size(), 3u);
    EXPECT_EQ(onPicture.items[2].first, QStringLiteral("停止"));
}

TEST_F(PhonePlayerTest, ScreenshotsSaveOrCopyAndPauseTheLivePicture) {
    StartPanel();
    player_.StartAutoplay();
    ASSERT_TRUE(WaitFor([&] { return !Disabled(phone_player_skin::kScreenshot); }, 60000))
        << "the buttons come back with the first live frame";
    const std::string path = TempPath("panel_shot");
    // The path has no extension; with filter index 0 the file is written as PNG and the extension
    // is added.
    chooser_.choice = ScreenshotSaveChoice{text::Utf8ToWide(path), 0};
    player_.TakeScreenshot(CPhonePlayer::kSaveToFile);
    EXPECT_EQ(chooser_.asked, 1);
    EXPECT_EQ(chooser_.lastTitle, L"保存截屏");
    // Only the start of the proposed name is compared; what follows it is left open.
    EXPECT_EQ(chooser_.lastProposed.rfind(L"VEXA手机祖纳截屏", 0), 0u);
    // A file that is missing or unreadable loads as a null image, so the size check covers that
    // too.
    const QImage saved(QString::fromStdString(path + ".png"));
    EXPECT_EQ(saved.size(), QSize(phonesim::kPhoneScreenWidth, phonesim::kPhoneScreenHeight));
    EXPECT_FALSE(saved.hasAlphaChannel());
    EXPECT_TRUE(player_.IsLive()) << "the live picture resumes";

    // Copy mode puts it on the clipboard; the right-button "截图" still saves.
    QGuiApplication::clipboard()->clear();
    player_.m_nScreenshotMode = CPhonePlayer::kCopyToClipboard;
    // Taking the shot paused the live picture, so the button can be clicked only after the next
    // frame enables it.
    ASSERT_TRUE(WaitFor([&] { return !Disabled(phone_player_skin::kScreenshot); }, 60000));
    ClickNode(player_, player_.Node(phone_player_skin::kScreenshot));
    ASSERT_TRUE(WaitFor([] { return !QGuiApplication::clipboard()->image().isNull(); }, 60000));
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(),
              QSize(phonesim::kPhoneScreenWidth, phonesim::kPhoneScreenHeight));
    // Copying must not open the save dialog, so the count stays at 1.
    EXPECT_EQ(chooser_.asked, 1);
    // The menu command saves whatever the mode is, and so asks for a path a second time.
    player_.SendMessage(WM_COMMAND, CPhonePlayer::kScreenshotCommand, 0);
    EXPECT_EQ(chooser_.asked, 2);

    // A cancelled dialog shows nothing; a failed write shows 141.
    chooser_.choice.reset();
    player_.TakeScreenshot(CPhonePlayer::kSaveToFile);
    chooser_.choice = ScreenshotSaveChoice{L"/no/such/folder/shot", 0};
    std::wstring boxText;
    // Registered after the cancelled attempt, so the captured text can belong only to the failed
    // write.
    WhenBoxOpens([&](CVexaMessageBoxImpl& box) {
        boxText = box.m_strText;
        box.EndDialog(IDOK);
    });
    player_.TakeScreenshot(CPhonePlayer::kSaveToFile);
    EXPECT_EQ(boxText, L"保存失败！");
}

TEST_F(PhonePlayerTest, AFailureIsShownOnlyWhileThePhoneIsConnected) {
    StartPanel();
    std::wstring boxText;
    WhenBoxOpens([&](CVexaMessageBoxImpl& box) {
        boxText = box.m_strText;
        box.EndDialog(IDOK);
    });
    // Sent by hand in place of a real capture failure; the handler has to show the box and also
    // give the buttons back.
    player_.SendMessage(CPhonePlayer::kFailureMessage, 0, 0);
    EXPECT_EQ(boxText, L"抓取截屏失败！");
    EXPECT_FALSE(Disabled(phone_player_skin::kScreenshot));

    player_.Reset();
    EXPECT_FALSE(player_.ImageWindow().IsWindowVisible());
    EXPECT_TRUE(Visible(phone_player_skin::kAutoplay));

    // The same message is now sent with the session closed, when a failed capture is to be
    // expected and must stay silent.
    session_->Close();
    player_.SendMessage(CPhonePlayer::kFailureMessage, 0, 0);
    EXPECT_EQ(app::test::OpenBox(), nullptr) << "no box once the phone is gone";
}

TEST_F(PhonePlayerTest, NoPictureOrNoPhoneIsToldPlainly) {
    std::wstring boxText;
    WhenBoxOpens([&](CVexaMessageBoxImpl& box) {
        boxText = box.m_strText;
        box.EndDialog(IDOK);
    });
    // The panel was never started, so there is no picture, and the shot is refused before a path
    // is asked for.
    player_.TakeScreenshot(CPhonePlayer::kSaveToFile);
    EXPECT_EQ(boxText, L"截屏失败！") << "nothing shown yet";
    EXPECT_EQ(chooser_.asked, 0);

    bridge_->CloseSession();
    // Cleared so that the text of the first box cannot pass for that of the second.
    boxText.clear();
    WhenBoxOpens([&](CVexaMessageBoxImpl& box) {
        boxText = box.m_strText;
        box.EndDialog(IDOK);
    });
    // A refresh asked for without a phone does report its failure, unlike the late failure message
    // in the test before.
    player_.Refresh(true);
    EXPECT_EQ(boxText, L"抓取截屏失败！");
    EXPECT_FALSE(Disabled(phone_player_skin::kRefresh));
}

TEST_F(PhonePlayerTest, NothingTouchesThePhoneWhileADisconnectRuns) {
    // Forbidding operations must stop both ways of getting pictures, the single one from the start
    // and the live mode.
    guard_.ForbidOperations();
    player_.Start();
    player_.StartAutoplay();
    // A fixed wait, since the absence of a picture has no event to wait for; one that had been
    // requested gets time to arrive.
    QTest::qWait(300);
    EXPECT_TRUE(Shown().isNull());
    EXPECT_FALSE(player_.IsLive());
    guard_.AllowOperations();
}

TEST_F(PhonePlayerTest, ButtonsExplainThemselves) {
    const struct {
        const wchar_t* node;
        const wchar_t* tip;
    } tips[] = {{phone_player_skin::kScreenshot, L"截屏"},
                {phone_player_skin::kRefresh, L"刷新"},
                {phone_player_skin::kAutoplay, L"播放"}};
    for (const auto& t : tips) {
        RECT r{};
        player_.Node(t.node)->GetRect(&r);
        POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        POINT screen = centre;
        player_.ClientToScreen(&screen);
        // The real cursor is moved along with the message so that both name the same place: the
        // cursor takes screen coordinates, the message those of the panel.
        QCursor::setPos(screen.x, screen.y);
        player_.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(centre.x, centre.y));
        ASSERT_TRUE(WaitFor([&] { return player_.ToolTip().IsWindowVisible() != FALSE; }, 60000));
        EXPECT_EQ(player_.ToolTip().m_strText, t.tip);
        // Hidden again so that the next round's wait cannot be met by the tip still showing.
        player_.ToolTip().ShowWindow(SW_HIDE);
    }
}

TEST(PhoneShellFile, ValuesAreSplitAtCommasAndShortOnesCountAsMissing) {
    // Each part is read as a leading integer: blanks and a sign are accepted, "x9" gives 0 and
    // "12abc" gives 12.
    EXPECT_EQ(ParseShellNumbers(L" 13, -4,+7,x9,12abc"), (std::vector<int>{13, -4, 7, 0, 12}));
    const auto folder = std::filesystem::temp_directory_path() / "phone_shell_file_test";
    std::filesystem::create_directories(folder);
    const std::string ini = (folder / "phone_shell.ini").string();
    FILE* file = std::fopen(ini.c_str(), "w");
    // The first entry is one number short of a rectangle. The second has an upper-case name and is
    // looked up below in lower case.
    std::fputs("[shell_info]\ndefault_embedded=1,2,3\nAB12=300,600,10,20,300,600\n", file);
    std::fclose(file);
    // A short entry counts as missing and is not filled up with zeros.
    EXPECT_FALSE(ReadEmbeddedShellRect(L"default", ini)) << "three numbers";
    const std::optional<RECT> r = ReadShellPictureRect(L"ab12", ini);
    ASSERT_TRUE(r);
    // The entry stores a position and a size while RECT holds edges: 10 + 300 gives the right edge
    // 310 and 20 + 600 the bottom edge 620.
    EXPECT_EQ((std::array{r->left, r->top, r->right, r->bottom}),
              (std::array<LONG, 4>{10, 20, 310, 620}));
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace vexa::shell
