// The modal wait dialogs: the captioned one with its close button, the one without caption
// and the small one, each ended by its worker.
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/ui/animate_dialog.h"
#include "app/ui/shadow_dialog.h"
#include "app/ui/small_animate_dialog.h"
#include "app/ui/tests/window_driver.h"
#include "app/ui/worker_task.h"
#include "platform/ui/geometry.h"
#include "platform/ui/tests/artifacts.h"
#include "testsupport/temp_folders.h"

namespace vexa::app::test {
namespace {

namespace skin = animate_dialog_skin;
namespace wait = wait_dialog_skin;
using namespace std::chrono_literals;

// Loads the product skin and opens an owner of 800 by 600 pixels at (100, 80). The tests repeat
// this rectangle where a dialog is centred over its owner.
class WaitDialogTest : public ProductSkinTest {
  protected:
    void SetUp() override {
        ProductSkinTest::SetUp();
        ASSERT_TRUE(owner.CreateEx(0, L"owner", L"", WS_POPUP | WS_VISIBLE, RECT{100, 80, 900, 680},
                                   nullptr, 0));
    }
    void TearDown() override { owner.DestroyWindow(); }
    CWnd owner;
};

// How long a call on another thread takes.
template <class Call>
std::chrono::steady_clock::duration TimeOnWorker(Call call) {
    const auto start = std::chrono::steady_clock::now();
    // The calling thread is blocked in join(), so the measured call has to finish without any help
    // from its event loop. The time includes starting the thread.
    std::thread(call).join();
    return std::chrono::steady_clock::now() - start;
}

// The worker starts before DoModal, so its Close may arrive when there is no window yet. It has to
// wait for the dialog and then end it with the given code; the small dialog takes no code and ends
// with 1. In each block the worker is declared after the dialog and so is destroyed before it,
// which matters because its function refers to the dialog.
TEST_F(WaitDialogTest, CloseBeforeTheWindowExistsWaitsForItAndEndsIt) {
    {
        CAnimateDialog dlg(&owner);
        WorkerTask worker([&] { dlg.Close(7); });
        worker.Start();
        EXPECT_EQ(dlg.DoModal(), 7);
    }
    {
        CAnimateDialogNoCaption dlg(&owner);
        WorkerTask worker([&] { dlg.Close(1); });
        worker.Start();
        EXPECT_EQ(dlg.DoModal(), 1);
    }
    {
        CSmallAnimateDialog dlg(&owner);
        WorkerTask worker([&] { dlg.Close(); });
        worker.Start();
        EXPECT_EQ(dlg.DoModal(), 1);
    }
}

TEST_F(WaitDialogTest, CloseReturnsAtOnceWhenTheDialogHasEnded) {
    CAnimateDialog dlg(&owner);
    // Has to be set up before DoModal, which returns only when the dialog has ended; the function
    // runs while the dialog is open.
    WhenOpen open(dlg, [&] { dlg.EndDialog(IDCANCEL); });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // A close that waited for the dialog to come up would wait for ever.
    EXPECT_LT(TimeOnWorker([&] { dlg.Close(1); }), 30s);
}

// This skin has no layouts, so the dialog cannot come up. A worker already waiting in Close must
// be let go when DoModal gives up, or it would block for good. The test loads the skin itself and
// therefore releases it at the end.
TEST(WaitDialogThatNeverComesUp, ReleasesAWorkerWaitingToCloseIt) {
    vexa::test::TempFolders folders;
    const std::string path = folders.WriteFile("skin/config.xml", "<skin/>");
    ASSERT_TRUE(LoadAppSkin(std::wstring(path.begin(), path.end())));
    CAnimateDialog dlg(nullptr);
    std::atomic<bool> released{false};
    WorkerTask worker([&] {
        dlg.Close(1);
        released = true;
    });
    worker.Start();
    EXPECT_EQ(dlg.DoModal(), IDCANCEL) << "without its layout the dialog ends at once";
    EXPECT_TRUE(WaitFor([&] { return released.load(); }, 60000));
    ReleaseAppSkin();
}

TEST_F(WaitDialogTest, TheCloseButtonCancelsOrAsksTheWorkerToCancel) {
    // The flags give three outcomes. Without m_bCanClose the button is disabled and a click does
    // nothing. With it alone, the click ends the dialog with IDCANCEL. With m_bCancelOnClose as
    // well, the dialog stays open, shows that it is cancelling and sets m_bCancelRequested; ending
    // it is then up to the worker.
    const struct {
        const char* name;
        BOOL canClose;
        BOOL cancelOnClose;
        bool disabled;
        bool endsAtClick;
    } cases[] = {
        {"cannot close", FALSE, FALSE, true, false},
        {"closes", TRUE, FALSE, false, true},
        {"asks the worker", TRUE, TRUE, false, false},
    };
    for (const auto& c : cases) {
        CAnimateDialog dlg(&owner);
        dlg.m_strTitle = L"正在导出";
        dlg.m_bCanClose = c.canClose;
        dlg.m_bCancelOnClose = c.cancelOnClose;
        WorkerTask worker([&] {
            // Plays a job that looks at the flag between its steps and closes the dialog once it
            // has stopped.
            while (!dlg.m_bCancelRequested) {
                std::this_thread::sleep_for(1ms);
            }
            dlg.Close(IDCANCEL);
        });
        bool endedAtClick = false;
        WhenOpen open(dlg, [&] {
            IPlugin* close = NodeOf(dlg, skin::kCloseButton);
            EXPECT_EQ(close->IsDisabled() != 0, c.disabled) << c.name;
            ClickNode(dlg, close);
            // Read directly after the click, before the code below can end the dialog by other
            // means.
            endedAtClick = dlg.HasEnded();
            if (c.cancelOnClose) {
                EXPECT_EQ(TextOf(dlg, wait::kTip), L"正在取消...") << c.name;
                EXPECT_EQ(TextOf(dlg, skin::kLayout), L"") << c.name;
                EXPECT_TRUE(dlg.m_bCancelRequested) << c.name;
                // Started only after the checks, as a worker running during the click could close
                // the dialog before its texts are read.
                worker.Start();
            } else if (!endedAtClick) {
                // The code 5 differs from IDCANCEL, so the result shows that the click did not end
                // the dialog.
                dlg.EndDialog(5);
            }
        });
        const INT_PTR result = dlg.DoModal();
        EXPECT_TRUE(open.Ran()) << c.name;
        EXPECT_EQ(endedAtClick, c.endsAtClick) << c.name;
        EXPECT_EQ(result, c.endsAtClick || c.cancelOnClose ? IDCANCEL : 5) << c.name;
    }
}

TEST_F(WaitDialogTest, TipTextsFromAnyThreadAreNeverLost) {
    CAnimateDialog dlg(&owner);
    dlg.SetTipText(L"正在准备...");  // before the dialog exists: kept for its opening
    dlg.PostTipText(L"丢弃");        // dropped while the dialog is not open
    std::atomic<bool> opened{false};
    WorkerTask worker([&] {
        // Texts race with the opening of the dialog; the last one must be what shows.
        for (int i = 0; i < 300; ++i) {
            dlg.SetTipText(L"第" + std::to_wstring(i) + L"个");
        }
        // The worker holds its last two texts back until the dialog is open, because PostTipText
        // drops its text before that and the final one would be lost.
        while (!opened) {
            std::this_thread::sleep_for(1ms);
        }
        dlg.SetTipText(L"正在导出：照片");
        dlg.PostTipText(L"正在导出：视频");
    });
    worker.Start();
    WhenOpen open(dlg, [&] {
        opened = true;
        // The texts come from another thread and show only after this thread has processed events,
        // so the check has to wait.
        EXPECT_TRUE(WaitFor([&] { return TextOf(dlg, wait::kTip) == L"正在导出：视频"; }));
        dlg.Close(1);
    });
    EXPECT_EQ(dlg.DoModal(), 1);
}

TEST_F(WaitDialogTest, TheCaptionedDialogAnimatesOnceShownAndIgnoresClosingKeys) {
    CAnimateDialog dlg(&owner);
    dlg.m_strTitle = L"正在备份";
    WhenOpen open(dlg, [&] {
        // Wait(0) does not wait but only asks for the state, so the event must already be set when
        // the dialog counts as open.
        EXPECT_TRUE(dlg.m_hShownEvent.Wait(0));
        EXPECT_TRUE(dlg.m_wndAnimate.IsWindowVisible());
        EXPECT_TRUE(dlg.m_wndAnimate.m_hRunEvent.Wait(0));
        // Reaching frame 2 shows that the animation moves on and does not stop at its first
        // picture.
        EXPECT_TRUE(WaitFor([&] { return dlg.m_wndAnimate.ShownFrame() >= 2; }));
        // Escape, Return and Alt+F4 would normally end a dialog. This one has to ignore them, so
        // that it stays up until its worker is done.
        Key(dlg, Qt::Key_Escape);
        Key(dlg, Qt::Key_Return);
        QTest::keyClick(dlg.GetWidget(), Qt::Key_F4, Qt::AltModifier);
        EXPECT_FALSE(dlg.HasEnded());
        RECT placed{};
        dlg.GetWindowRect(&placed);
        // Centred over the owner, a window of 320 by 140 starts at 100 + (800 - 320) / 2 = 340 and
        // 80 + (600 - 140) / 2 = 310.
        EXPECT_EQ(placed, CenteredRect(RECT{100, 80, 900, 680}, 320, 140));
        ASSERT_NE(dlg.Shadow(), nullptr);
        dlg.Close(1);
    });
    EXPECT_EQ(dlg.DoModal(), 1);
    EXPECT_EQ(dlg.Shadow(), nullptr) << "the shadow goes with the dialog";
}

// An empty m_rcCenter means the owner's rectangle. The other case is only 200 pixels wide, less
// than the dialog's 300, so the dialog sticks out evenly on both sides: 200 - 50 = 150 to 450.
TEST_F(WaitDialogTest, TheDialogWithoutCaptionCentresOverItsRectangle) {
    const RECT centre{200, 200, 400, 300};
    const struct {
        RECT over;
        RECT expected;
    } cases[] = {
        {centre, CenteredRect(centre, 300, 80)},
        {RECT{}, CenteredRect(RECT{100, 80, 900, 680}, 300, 80)},
    };
    for (const auto& c : cases) {
        CAnimateDialogNoCaption dlg(&owner);
        dlg.m_rcCenter = c.over;
        dlg.SetTipText(L"正在读取手机信息...");
        RECT placed{};
        WhenOpen open(dlg, [&] {
            dlg.GetWindowRect(&placed);
            EXPECT_EQ(TextOf(dlg, wait::kTip), L"正在读取手机信息...");
            EXPECT_TRUE(dlg.m_wndAnimate.m_hRunEvent.Wait(0));
            Key(dlg, Qt::Key_Escape);
            EXPECT_FALSE(dlg.HasEnded());
            dlg.Close(1);
        });
        EXPECT_EQ(dlg.DoModal(), 1);
        EXPECT_EQ(placed, c.expected);
    }
}

// Only 1 and 2 select their own background; 3 and every other number tried here, zero and negative
// ones included, give the third.
TEST(SmallWaitDialog, EachVariantHasItsBackground) {
    const struct {
        int variant;
        const wchar_t* style;
    } cases[] = {
        {1, L"style_small_Animate_dialog_bkg_1"}, {2, L"style_small_Animate_dialog_bkg_2"},
        {3, L"style_small_Animate_dialog_bkg_3"}, {7, L"style_small_Animate_dialog_bkg_3"},
        {0, L"style_small_Animate_dialog_bkg_3"}, {-1, L"style_small_Animate_dialog_bkg_3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(std::wstring(CSmallAnimateDialog::BackgroundStyle(c.variant)), c.style)
            << c.variant;
    }
}

// An empty m_rcPlace gives 80 by 80 pixels centred over the owner. Any other rectangle is taken as
// it is, size included, so the second case is 100 by 120.
TEST_F(WaitDialogTest, TheSmallDialogAnimatesAtOnceWhereItIsPlacedAndHoldsTheMouse) {
    const struct {
        int variant;
        RECT place;
        RECT expected;
    } cases[] = {
        {2, RECT{}, CenteredRect(RECT{100, 80, 900, 680}, 80, 80)},
        {1, RECT{10, 20, 110, 140}, RECT{10, 20, 110, 140}},
    };
    for (const auto& c : cases) {
        CSmallAnimateDialog dlg(&owner);
        dlg.m_nBkgStyle = c.variant;
        dlg.m_rcPlace = c.place;
        RECT placed{};
        WhenOpen open(dlg, [&] {
            dlg.GetWindowRect(&placed);
            const std::wstring style = CSmallAnimateDialog::BackgroundStyle(c.variant);
            EXPECT_EQ(std::wstring(NodeOf(dlg, small_animate_skin::kLayout)->GetStyle()), style);
            // The animation is a window of its own that draws its own background, so it needs the
            // same style as the layout around it.
            EXPECT_EQ(dlg.m_wndAnimate.m_strBkgStyle, style);
            EXPECT_TRUE(dlg.m_wndAnimate.m_hRunEvent.Wait(0));
            // The dialog has the mouse capture while it is open and must give it up when it ends,
            // as checked after DoModal; otherwise the owner would get no clicks.
            EXPECT_EQ(CWnd::GetCapture(), &dlg);
            QTest::keyClick(dlg.GetWidget(), Qt::Key_F4, Qt::AltModifier);
            Key(dlg, Qt::Key_Escape);
            EXPECT_FALSE(dlg.HasEnded());
            dlg.Close();
        });
        EXPECT_EQ(dlg.DoModal(), 1);
        EXPECT_EQ(placed, c.expected);
        EXPECT_EQ(CWnd::GetCapture(), nullptr);
    }
}

// Shows the dialog until its animation shows a frame, then grabs it.
template <class Dialog>
QImage Render(Dialog& dlg) {
    QImage image;
    // The picture is taken inside the modal loop and before EndDialog, while the dialog and its
    // animation are still on the screen.
    WhenOpen open(dlg, [&] {
        WaitFor([&] { return dlg.m_wndAnimate.ShownFrame() >= 1; });
        image = dlg.GetWidget()->grab().toImage();
        dlg.EndDialog(IDOK);
    });
    dlg.DoModal();
    return image;
}

TEST_F(WaitDialogTest, RendersEachDialogWithItsChineseTexts) {
    CAnimateDialog captioned(&owner);
    captioned.m_strTitle = L"正在导出联系人";
    captioned.m_bCanClose = TRUE;
    captioned.SetTipText(L"已导出 12 个，共 40 个");
    const QImage withCaption = Render(captioned);
    ASSERT_FALSE(withCaption.isNull());
    EXPECT_TRUE(ui::test::SaveArtifact(withCaption, QStringLiteral("wait_dialog_captioned")));
    // The texts are judged by how much is drawn in their rectangles and not by their shapes, so
    // moving the title or the tip in the layout means changing these numbers too.
    EXPECT_GT(InkIn(withCaption, QRect(18, 13, 110, 20)), 40) << "title";
    EXPECT_GT(InkIn(withCaption, QRect(90, 96, 140, 24)), 40) << "tip";
    const QRect animation(140, 44, 40, 40);
    int blue = 0;
    for (int y = animation.top(); y <= animation.bottom(); ++y) {
        for (int x = animation.left(); x <= animation.right(); ++x) {
            // Adds 1 for each pixel whose blue exceeds its red by more than 60, which leaves out
            // greys and white, where the two are equal.
            blue += withCaption.pixelColor(x, y).blue() > withCaption.pixelColor(x, y).red() + 60;
        }
    }
    EXPECT_GT(blue, 20) << "the busy dots";

    CAnimateDialogNoCaption plain(&owner);
    plain.SetTipText(L"正在读取手机信息，请稍候...");
    const QImage withoutCaption = Render(plain);
    ASSERT_FALSE(withoutCaption.isNull());
    EXPECT_TRUE(ui::test::SaveArtifact(withoutCaption, QStringLiteral("wait_dialog_no_caption")));
    EXPECT_GT(InkIn(withoutCaption, QRect(72, 28, 200, 24)), 40) << "tip";

    for (const int variant : {1, 2, 3}) {
        CSmallAnimateDialog small(&owner);
        small.m_nBkgStyle = variant;
        const QImage image = Render(small);
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(
            ui::test::SaveArtifact(image, QStringLiteral("small_wait_dialog_%1").arg(variant)));
        const QColor corner = image.pixelColor(5, 5);
        // In the order of the variants 1 to 3, hence the index variant - 1 below.
        const QColor expected[] = {QColor(0xff, 0xff, 0xff), QColor(0x3a, 0x3f, 0x47),
                                   QColor(0xf0, 0xf2, 0xf5)};
        EXPECT_EQ(corner, expected[variant - 1]) << variant;
        EXPECT_EQ(image.pixelColor(22, 22), corner) << "the animation shares the background";
    }
}

}  // namespace
}  // namespace vexa::app::test
