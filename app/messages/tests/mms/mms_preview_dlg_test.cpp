// The MMS preview playing real messages: the timeline, play, pause and the end of the
// message, previous and next at the ends, animated pictures, the areas by slide content, the
// picture placement, and a message without slides.
#include "app/messages/mms_preview_dlg.h"

#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "app/messages/tests/mms/gif_bytes.h"
#include "app/messages/tests/mms/mms_test_support.h"
#include "platform/media/tests/sound_fixtures.h"
#include "platform/ui/tests/artifacts.h"

namespace vexa::messages::test {
namespace {

using namespace vexa::app::test;
namespace skin = preview_skin;

// Adds picture and sound files made in the test's temporary folder, and a way to drive the modal
// dialog from inside its own message loop.
class MmsPreviewTest : public MmsWindowTest {
  protected:
    // The ending of the name picks the file format, since QImage::save goes by the suffix:
    // "small.png" is written as PNG and "wide.jpg" as JPEG. The ellipse keeps the picture from
    // being one flat colour.
    std::wstring Picture(const std::string& name, int w, int h, QColor colour = Qt::darkCyan) {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(colour);
        QPainter painter(&image);
        painter.setPen(Qt::white);
        painter.drawEllipse(QRect(w / 4, h / 4, w / 2, h / 2));
        painter.end();
        const std::string path = folders_.root() + "/" + name;
        // EXPECT and not ASSERT, because ASSERT returns without a value and so does not compile in
        // a function that returns a string.
        EXPECT_TRUE(image.save(QString::fromStdString(path)));
        return W(path);
    }
    std::wstring Sound(const std::string& name, int ms) {
        return W(folders_.WriteFile(name, vexa::media::test::WavBytes(8000, ms)));
    }
    // The pause button shows once the playback has started.
    static void PauseWhenPlaying(CMmsPreviewDlg& dialog) {
        // A failed ASSERT here leaves just this helper, so the calling script runs on and may add
        // failures that follow from the first.
        ASSERT_TRUE(WaitFor([&] { return IsShown(dialog, skin::kPause); }));
        ClickNode(dialog, NodeOf(dialog, skin::kPause));
        ASSERT_EQ(dialog.GetPlayState(), CMmsPreviewDlg::kPaused);
    }
    // Runs the dialog on the message; the script runs once it is up and ends it.
    int Run(CMmsPreviewDlg& dialog, MediaMsg* message, const std::function<void()>& script) {
        dialog.SetMessage(message);
        // Has to stand before DoModal, which does not return until the dialog ends. A failed
        // ASSERT inside the script returns from the script alone, so EndDialog is still reached
        // and the modal loop cannot hang on it.
        WhenOpen open(dialog, [&] {
            script();
            dialog.EndDialog(IDCANCEL);
        });
        const int result = static_cast<int>(dialog.DoModal());
        // Without this a dialog that closed before the script ran would pass with none of its
        // checks made.
        EXPECT_TRUE(open.Ran());
        return result;
    }
};

TEST(MmsSlideTimeline, EndsTotalsAndTimeTexts) {
    MessagePtr message =
        NewMessage({SlideContent{L"", L"", L"a", 5000}, SlideContent{L"", L"", L"b", 800},
                    SlideContent{L"", L"", L"c", 3000}});
    const SlideTimeline timeline = SlideTimeline::Of(message.get());
    // The 800 ms slide takes 1200 ms on the timeline: 5000, then 5000 + 1200 = 6200, then 6200 +
    // 3000 = 9200. A slide starts where the one before it ends, so StartOf(2) equals ends[1].
    EXPECT_EQ(timeline.ends, (std::vector<int>{5000, 6200, 9200}));
    EXPECT_EQ(timeline.total, 9200);
    EXPECT_EQ(timeline.StartOf(0), 0);
    EXPECT_EQ(timeline.StartOf(2), 6200);
    // Part seconds are cut off, not rounded: 9200 ms is 9 s, and 65999 ms is 65 s, shown as one
    // minute and five seconds.
    EXPECT_EQ(FormatPlayTime(9200), L"00:09");
    EXPECT_EQ(FormatPlayTime(65999), L"01:05");
    // A null message is allowed and gives an empty timeline.
    EXPECT_EQ(SlideTimeline::Of(nullptr).total, 0);
}

// Records every text the preview shows from the moment its window is made: slide changes
// reach the window as posted messages, so none of them is handled before the recording starts.
class TextRecordingPreview : public CMmsPreviewDlg {
  public:
    std::vector<std::wstring> shown;

  protected:
    // The base call comes first, as the text box is looked up through the window it sets up. The
    // text already there is recorded by hand, because textChanged reports just what comes after
    // the connection.
    BOOL OnInitDialog() override {
        const BOOL result = CMmsPreviewDlg::OnInitDialog();
        auto* textBox = qobject_cast<QPlainTextEdit*>(TextBox().GetWidget());
        EXPECT_NE(textBox, nullptr);
        if (textBox) {
            Record(textBox);
            // The text box is also the context object of the connection, so the connection ends
            // when the box is destroyed.
            QObject::connect(textBox, &QPlainTextEdit::textChanged, textBox,
                             [this, textBox] { Record(textBox); });
        }
        return result;
    }

  private:
    // Skips blank texts, which may come between two slides, and repeats of the last entry. It
    // compares with the last entry alone, so the first slide's text is recorded again when
    // playback returns to it.
    void Record(QPlainTextEdit* textBox) {
        const std::wstring text = textBox->toPlainText().toStdWString();
        if (!text.empty() && (shown.empty() || shown.back() != text)) {
            shown.push_back(text);
        }
    }
};

TEST_F(MmsPreviewTest, PlaysToTheEndAndBackToTheFirstSlide) {
    MessagePtr message =
        NewMessage({SlideContent{L"", L"", L"一", 5000}, SlideContent{L"", L"", L"二", 800},
                    SlideContent{L"", L"", L"三", 3000}},
                   L"测试");
    TextRecordingPreview dialog;
    dialog.m_nTickWaitMs = 2;
    Run(dialog, message.get(), [&] {
        // A reference to the dialog's own list, so the later waits see it grow.
        const std::vector<std::wstring>& shown = dialog.shown;
        EXPECT_EQ(TextOf(dialog, skin::kTotal), L"00:09");
        EXPECT_EQ(NodeOf(dialog, skin::kLayout)->GetText(), std::wstring(L"测试"));
        // A loaded machine may have played the whole message by now: what it showed is
        // recorded, and the buttons while playing are another test's.
        ASSERT_TRUE(
            WaitFor([&] { return dialog.GetPlayState() == CMmsPreviewDlg::kStopped; }, 60000));
        // The state can turn to stopped before the first slide's text is back in the box, so the
        // fourth text is waited for separately. Three slides and the return to the first make four
        // entries.
        ASSERT_TRUE(WaitFor([&] { return shown.size() >= 4; }));
        EXPECT_EQ(shown, (std::vector<std::wstring>{L"一", L"二", L"三", L"一"}));
        EXPECT_EQ(dialog.TextBox().GetWindowText(), L"一");
        // The played time and the buttons are waited for as well, since they may follow the state
        // a moment later.
        ASSERT_TRUE(WaitFor([&] { return TextOf(dialog, skin::kPlayed) == L"00:00"; }));
        EXPECT_EQ(TextOf(dialog, skin::kPage), L"1/3");
        EXPECT_EQ(dialog.GetElapsed(), 0);
        ASSERT_TRUE(WaitFor([&] { return IsShown(dialog, skin::kPlay); }));
        EXPECT_FALSE(IsShown(dialog, skin::kPause));
        // Play again from the start.
        ClickNode(dialog, NodeOf(dialog, skin::kPlay));
        EXPECT_EQ(dialog.GetPlayState(), CMmsPreviewDlg::kPlaying);
        ASSERT_TRUE(WaitFor([&] { return dialog.GetElapsed() > 0; }));
    });
}

TEST_F(MmsPreviewTest, PauseHoldsTimeAndSoundAndPlayContinues) {
    MessagePtr message = NewMessage({SlideContent{L"", Sound("s.wav", 10000), L"声音", 10000}});
    CMmsPreviewDlg dialog;
    dialog.m_nTickWaitMs = 5;
    Run(dialog, message.get(), [&] {
        // Waits until playback is well under way, so that a restart from zero after the pause
        // could be told from a continuation.
        ASSERT_TRUE(WaitFor([&] { return dialog.GetElapsed() >= 3200; }, 60000));
        EXPECT_EQ(dialog.Sound().GetState(), VexaAudioPlayer::kPlaying);
        ClickNode(dialog, NodeOf(dialog, skin::kPause));
        EXPECT_EQ(dialog.GetPlayState(), CMmsPreviewDlg::kPaused);
        EXPECT_EQ(dialog.Sound().GetState(), VexaAudioPlayer::kPaused);
        EXPECT_TRUE(IsShown(dialog, skin::kPlay));
        // Read after the click, so the 150 ms wait compares two values that were both taken while
        // paused.
        const int paused = dialog.GetElapsed();
        QTest::qWait(150);
        EXPECT_EQ(dialog.GetElapsed(), paused);
        ClickNode(dialog, NodeOf(dialog, skin::kPlay));
        EXPECT_EQ(dialog.GetPlayState(), CMmsPreviewDlg::kPlaying);
        EXPECT_EQ(dialog.Sound().GetState(), VexaAudioPlayer::kPlaying);
        EXPECT_GE(dialog.GetElapsed(), paused) << "on from there, not from the start";
        ASSERT_TRUE(WaitFor([&] { return dialog.GetElapsed() > paused; }));
    });
}

TEST_F(MmsPreviewTest, PrevAndNextAtTheEndsSayNoMoreAndPlaybackContinues) {
    // Slides of a minute keep the timeline from reaching the second slide by itself during the
    // test, so the index changes through the clicks.
    MessagePtr message =
        NewMessage({SlideContent{L"", L"", L"a", 60000}, SlideContent{L"", L"", L"b", 60000}});
    CMmsPreviewDlg dialog;
    Run(dialog, message.get(), [&] {
        ASSERT_TRUE(WaitFor([&] { return dialog.GetElapsed() > 0; }));
        std::wstring text;
        // Set up before the click, because the click does not return until the box it opens is
        // closed. By then the text has been filled in.
        AnswerNextBox(&text);
        ClickNode(dialog, NodeOf(dialog, skin::kPrev));
        EXPECT_EQ(text, L"已是第一页");
        ClickNode(dialog, NodeOf(dialog, skin::kNext));
        EXPECT_EQ(dialog.GetCurrentIndex(), 1);
        // The slide's start (a timer of a loaded machine may have turned since).
        EXPECT_GE(dialog.GetElapsed(), 60000);
        // The second slide runs from 60000 to 120000, so 90000 leaves room for a slow machine and
        // still shows that the position is inside that slide.
        EXPECT_LT(dialog.GetElapsed(), 90000);

        // Two different start values, so the comparison below fails if the box never opens.
        int atOpen = -1;
        int afterWait = -2;
        // AnswerNextBox would close the box at once. This handler reads the elapsed time, lets 200
        // ms of events pass with the box still open, and reads it again before closing.
        WhenBoxOpens([&](CVexaMessageBoxImpl& box) {
            text = box.m_strText;
            atOpen = dialog.GetElapsed();
            QTest::qWait(200);
            afterWait = dialog.GetElapsed();
            box.EndDialog(IDOK);
        });
        ClickNode(dialog, NodeOf(dialog, skin::kNext));
        EXPECT_EQ(text, L"已是最后一页");
        EXPECT_EQ(atOpen, afterWait);  // the timeline stood still behind the box
        EXPECT_EQ(dialog.GetPlayState(), CMmsPreviewDlg::kPlaying);
        ASSERT_TRUE(WaitFor([&] { return dialog.GetElapsed() > afterWait; }));
    });
}

TEST_F(MmsPreviewTest, GifFramesFollowTheirDelaysAndStandStillWhilePaused) {
    // Three frames of 40 x 30 with a delay of 10. GIF counts delays in hundredths of a second, so
    // a frame stands for 100 ms.
    const std::wstring gif = W(folders_.WriteFile("anim.gif", GifBytes(40, 30, 3, 10)));
    MessagePtr message = NewMessage({SlideContent{gif, L"", L"", 60000}});
    CMmsPreviewDlg dialog;
    Run(dialog, message.get(), [&] {
        CMmsImageAndTextPlayer& player = dialog.Player();
        ASSERT_TRUE(WaitFor([&] { return player.HasPicture(); }));
        EXPECT_EQ(player.FrameCount(), 3u);
        EXPECT_EQ(player.FrameDelay(1), 10);
        // About every 100 ms: two steps well within a second, not within 60 ms.
        const UINT first = player.FrameIndex();
        // The modulo covers the wrap at the last frame: starting at frame 2, two steps on is (2 +
        // 2) % 3 = 1.
        ASSERT_TRUE(WaitFor([&] { return player.FrameIndex() == (first + 2) % 3; }, 60000));
        PauseWhenPlaying(dialog);
        QTest::qWait(150);  // a frame step posted before the pause may still arrive
        const UINT held = player.FrameIndex();
        // A running animation would take about four steps in 400 ms, and 4 % 3 = 1, so it would
        // not be back at the held frame by wrapping round.
        QTest::qWait(400);
        EXPECT_EQ(player.FrameIndex(), held);
    });
}

TEST_F(MmsPreviewTest, AreasFollowSlideContentAndPicturesAreNeverEnlarged) {
    const std::wstring small = Picture("small.png", 40, 30);
    const std::wstring wide = Picture("wide.jpg", 2000, 100);
    MessagePtr message =
        NewMessage({SlideContent{L"", L"", L"只有文字", 60000},
                    SlideContent{small, L"", L"", 60000}, SlideContent{wide, L"", L"文字", 60000}});
    CMmsPreviewDlg dialog;
    Run(dialog, message.get(), [&] {
        // Paused first, so that slides change through the clicks below and not by the clock.
        PauseWhenPlaying(dialog);
        IPlugin* display = NodeOf(dialog, skin::kDisplayArea);
        IPlugin* text = NodeOf(dialog, skin::kTextArea);
        // These three values are the reference for the other two slides: the display area's place
        // when it shares the room with text, and the lower edge that both layouts keep.
        const int displayTop = display->GetTop();
        const int displayHeight = display->GetHeight();
        const int textBottom = text->GetTop() + text->GetHeight();
        // Only text: the text area takes the whole place.
        EXPECT_FALSE(IsShown(dialog, skin::kDisplayArea));
        EXPECT_TRUE(IsShown(dialog, skin::kTextArea));
        EXPECT_EQ(text->GetTop(), displayTop);

        ClickNode(dialog, NodeOf(dialog, skin::kNext));
        EXPECT_TRUE(IsShown(dialog, skin::kDisplayArea));
        EXPECT_FALSE(IsShown(dialog, skin::kTextArea));
        // Only a picture: the display area reaches down to where the text area ended.
        EXPECT_EQ(display->GetTop() + display->GetHeight(), textBottom);
        // Gives the player time to handle its new size before its rectangles are read.
        QTest::qWait(50);
        RECT client{};
        dialog.Player().GetClientRect(&client);
        const RECT small = dialog.Player().PictureRect();
        EXPECT_EQ(small.right - small.left, 40);
        EXPECT_EQ(small.bottom - small.top, 30);
        // The client rectangle starts at 0, so its right edge is its width, and the picture is
        // centred across it.
        EXPECT_EQ(small.left, (client.right - 40) / 2);

        ClickNode(dialog, NodeOf(dialog, skin::kNext));
        EXPECT_TRUE(IsShown(dialog, skin::kDisplayArea));
        EXPECT_TRUE(IsShown(dialog, skin::kTextArea));
        EXPECT_EQ(display->GetHeight(), displayHeight);
        QTest::qWait(50);
        dialog.Player().GetClientRect(&client);
        const RECT wide = dialog.Player().PictureRect();
        // A picture wider than the player is scaled to its width with the proportions kept. In a
        // player 500 wide, 2000 x 100 would become 500 x 25.
        EXPECT_EQ(wide.right - wide.left, client.right);
        EXPECT_EQ(wide.bottom - wide.top, 100 * client.right / 2000);
    });
}

TEST_F(MmsPreviewTest, ContentTallerThanThePlayerShowsTheScrollBar) {
    MessagePtr message = NewMessage({SlideContent{Picture("tall.png", 200, 1500), L"", L"", 60000},
                                     SlideContent{Picture("low.png", 200, 50), L"", L"", 60000}});
    CMmsPreviewDlg dialog;
    Run(dialog, message.get(), [&] {
        PauseWhenPlaying(dialog);
        ASSERT_TRUE(WaitFor([&] { return IsShown(dialog, skin::kScrollBar); }));
        const RECT tall = dialog.Player().PictureRect();
        EXPECT_EQ(tall.bottom - tall.top, 1500);  // never enlarged, never shrunk to the height
        // The wheel scrolls the player down and back up, never above the top.
        auto wheel = [&](int delta) {
            QWidget* widget = dialog.GetWidget();
            // A point in the middle of the width, 100 pixels below the top edge.
            const QPointF at(widget->width() / 2.0, 100.0);
            QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            // sendEvent delivers the event before it returns, so the scroll offset can be read on
            // the next line.
            QApplication::sendEvent(widget, &event);
        };
        // A wheel notch is 120 units. Two notches down move 80 pixels, or 40 a notch. Three
        // notches up would lead to 80 - 120 = -40, and the offset stops at 0.
        wheel(-240);
        EXPECT_EQ(dialog.Player().GetScrollOffset(), 80);
        wheel(360);
        EXPECT_EQ(dialog.Player().GetScrollOffset(), 0);
        ClickNode(dialog, NodeOf(dialog, skin::kNext));
        EXPECT_FALSE(IsShown(dialog, skin::kScrollBar));
        EXPECT_EQ(dialog.Player().GetScrollOffset(), 0);
    });
}

TEST_F(MmsPreviewTest, MessageWithoutSlidesSaysSoAndCloses) {
    MessagePtr message = NewMessage({});
    CMmsPreviewDlg dialog;
    dialog.SetMessage(message.get());
    std::wstring text;
    // The answer is set up before DoModal, which blocks while the box is open. Run is not used,
    // because its script ends the dialog itself, and here the dialog has to come back with
    // IDCANCEL on its own.
    AnswerNextBox(&text);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(text, L"加载彩信失败，请检查彩信是否下载完成！");
}

TEST_F(MmsPreviewTest, Screenshot) {
    // The first slide has a picture and a text of two lines, so the image shows both areas at
    // once.
    MessagePtr message = NewMessage({SlideContent{Picture("view.png", 320, 200), L"",
                                                  L"周末一起去爬山吧！\r\n记得带上相机。", 5000},
                                     SlideContent{L"", L"", L"第二页", 3000}},
                                    L"周末计划");
    CMmsPreviewDlg dialog;
    Run(dialog, message.get(), [&] {
        // Paused before the grab, so that the slide and the played time stand still.
        PauseWhenPlaying(dialog);
        QTest::qWait(100);
        EXPECT_TRUE(vexa::ui::test::SaveArtifact(dialog.GetWidget()->grab().toImage(),
                                                 QStringLiteral("mms_preview")));
    });
}

}  // namespace
}  // namespace vexa::messages::test
