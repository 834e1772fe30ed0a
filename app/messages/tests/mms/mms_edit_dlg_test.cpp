// The MMS composer and MMS sending on the simulated phone: the buttons, slides, prepared
// pictures, the checks before preview, save and send, the send keys, contacts, the copy for
// edit and forward, and sending to one or several recipients, by SIM, with refusals, cancel,
// no SIM, and the resend of a message.
#include "app/messages/mms_edit_dlg.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <optional>
#include <regex>
#include <tuple>

#include "app/messages/mms_composer_entry.h"
#include "app/messages/mms_contact_chooser.h"
#include "app/messages/mms_file_choosers.h"
#include "app/messages/mms_sending.h"
#include "app/messages/popup_contact_wnd.h"
#include "app/messages/recipient_candidates.h"
#include "app/messages/tests/mms/gif_bytes.h"
#include "app/messages/tests/mms/mms_test_support.h"
#include "app/ui/progress_dialog.h"
#include "common/contact_system.h"
#include "common/media_msg_system.h"
#include "phonesim/device_profile.h"
#include "phonesim/modules/contacts_section.h"
#include "phonesim/modules/mms_section.h"
#include "pinyin/KW.h"
#include "platform/base/work_folder.h"
#include "platform/media/tests/sound_fixtures.h"
#include "platform/ui/tests/artifacts.h"
#include "testsupport/simulated_wifi_session.h"

namespace vexa::messages::test {
namespace {

using namespace vexa::app::test;
namespace skin = edit_skin;
namespace fs = std::filesystem;

// The open window of that class, or null.
template <class T>
T* OpenWindowOf() {
    // Qt lists hidden top-level widgets too, so the visibility test keeps a closed window that
    // still exists from being returned. A widget whose CWnd is of another class, or that has none,
    // gives null from dynamic_cast and is passed over. With two open windows of class T the first
    // in Qt's list wins, so callers keep one open at a time.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible()) {
            if (auto* window =
                    dynamic_cast<T*>(CWnd::FromHandle(vexa::ui::bridge::WindowHandleOf(widget)))) {
                return window;
            }
        }
    }
    return nullptr;
}

// Fixture for the composer on a simulated phone. The subclass picks the loopback address and the
// SIM layout, SetUp brings up the session, the MMS module and the skin, and a test then composes
// with Compose, drives the dialog through Run, and reads what reached the phone with SentMessages
// and Decode.
class ComposerTest : public vexa::test::SimulatedWifiSessionTest {
  protected:
    ComposerTest(const char* address, bool dualSim, int simMask)
        : SimulatedWifiSessionTest(address) {
        // GoogleTest constructs the fixture before it calls SetUp, so the phone already has this
        // SIM layout when the base class sets up the session.
        phonesim::UseSimCards(phone_.Store().device, dualSim, simMask);
    }
    void SetUp() override {
        SimulatedWifiSessionTest::SetUp();
        // A fatal assertion leaves just the function it stands in. Without this check a failed
        // base SetUp would run on into the MMS and skin setup with no usable session.
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(MMS_Init());
        ASSERT_TRUE(vexa::app::LoadAppSkin(ProductSkinPath()));
    }
    void TearDown() override {
        // The choosers are set through free functions and outlive the test body, while the lambdas
        // given to them hold references to its locals. Clearing them here keeps a later test from
        // calling into a stack frame that is gone.
        SetMmsContactChooser(nullptr);
        SetMmsFileChooser(nullptr);
        SimulatedWifiSessionTest::TearDown();
    }

    // Draws a plain picture with a yellow diagonal and saves it under the test's folder. With a
    // null format Qt takes the file type from the suffix of the name, so "wide.png" really holds
    // PNG data.
    std::wstring Picture(const std::string& name, int w, int h, const char* format = nullptr) {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(QColor(40, 120, 200));
        QPainter painter(&image);
        painter.setPen(QPen(Qt::yellow, 6));
        painter.drawLine(0, 0, w, h);
        // The painter has to let go of the image before it is saved, because QImage must not be
        // used for other work while a painter is active on it.
        painter.end();
        const std::string path = folders_.root() + "/" + name;
        EXPECT_TRUE(image.save(QString::fromStdString(path), format));
        return W(path);
    }
    // Runs the composer; the script drives it and it is cancelled afterwards when still open.
    int Run(CMmsEditDlg& dialog, const std::function<void()>& script) {
        // DoModal blocks until the dialog ends, so the script has to run from inside it. An ASSERT
        // that fails in the script returns from the script alone; control still comes back here
        // and the cancel keeps the test from hanging. Ran() then catches a script that never
        // started, which would otherwise pass with no checks made.
        WhenOpen open(dialog, [&] {
            script();
            if (!dialog.HasEnded()) {
                dialog.EndDialog(IDCANCEL);
            }
        });
        const int result = static_cast<int>(dialog.DoModal());
        EXPECT_TRUE(open.Ran());
        return result;
    }
    // A slide with the text, the recipients and a subject.
    static void Compose(CMmsEditDlg& dialog, const std::wstring& to, const std::wstring& text) {
        // The page comes first because the text belongs to a slide, and a new composer has none.
        // The fixed subject is the mark by which SentMessages finds the message later.
        ClickNode(dialog, NodeOf(dialog, skin::kAddPage));
        dialog.TextBox().SetWindowText(text.c_str());
        dialog.RecipientEdit().SetWindowText(to.c_str());
        dialog.SubjectEdit().SetWindowText(L"问候");
    }
    std::vector<phonesim::StoredMms> SentMessages() {
        // The store is shared with the running phone, so the messages are copied out under its
        // lock and returned by value; the caller can then check them without holding it.
        auto lock = phone_.Store().Lock();
        std::vector<phonesim::StoredMms> sent;
        for (const auto& [id, message] :
             phone_.Store().Section<phonesim::MmsSection>().Messages()) {
            // The subject must match the one set by Compose. A test that sends under another
            // subject gets an empty list here, even when the phone stored the message.
            if (message.box == 2 && message.headers.subject == "问候") {
                sent.push_back(message);
            }
        }
        return sent;
    }
    // Turns the stored body back into a message through the product's own loader. Each call writes
    // the same "decoded.mms", so a second call replaces the file of the first.
    MessagePtr Decode(const std::string& body) {
        const std::string path = folders_.WriteFile("decoded.mms", body);
        MessagePtr message(MMS_NewMediaMsg());
        EXPECT_TRUE(message->LoadFromFile(W(path).c_str()));
        return message;
    }
};

// The three fixtures differ in their loopback address and SIM layout: mask 1 here, mask 3 with the
// dual-SIM flag for the next, and mask 0 for the phone without a card.
class SingleSimComposerTest : public ComposerTest {
  protected:
    SingleSimComposerTest() : ComposerTest("127.0.0.191", false, 1) {}
};
class DualSimComposerTest : public ComposerTest {
  protected:
    DualSimComposerTest() : ComposerTest("127.0.0.192", true, 3) {}
};
class NoSimComposerTest : public ComposerTest {
  protected:
    NoSimComposerTest() : ComposerTest("127.0.0.193", false, 0) {}
};

// Before the first slide, adding a page and choosing a contact are possible, while the buttons
// that need a slide are off. The click makes slide 1 and the loop nine more, which gives "10/10";
// the eleventh is refused with a box and the count stays at 10.
TEST_F(SingleSimComposerTest, ButtonsWaitForTheFirstSlideAndTenSlidesAtMost) {
    CMmsEditDlg dialog;
    Run(dialog, [&] {
        for (const wchar_t* name : {skin::kAddPicture, skin::kPreview, skin::kSave, skin::kSend,
                                    skin::kSaveSource, skin::kPageTime}) {
            EXPECT_FALSE(IsEnabled(dialog, name)) << name;
        }
        EXPECT_TRUE(IsEnabled(dialog, skin::kAddPage));
        EXPECT_TRUE(IsEnabled(dialog, skin::kChooseContact));
        ClickNode(dialog, NodeOf(dialog, skin::kAddPage));
        EXPECT_TRUE(IsEnabled(dialog, skin::kAddPicture));
        EXPECT_TRUE(IsEnabled(dialog, skin::kSend));
        EXPECT_EQ(TextOf(dialog, skin::kPageNumber), L"1/1");
        for (int i = 0; i < 9; ++i) {
            dialog.AddSlide();
        }
        EXPECT_EQ(TextOf(dialog, skin::kPageNumber), L"10/10");
        std::wstring text;
        // The answer is armed before the call that opens the box: the box is modal, so code after
        // that call would not run until somebody had closed it.
        AnswerNextBox(&text);
        dialog.AddSlide();
        EXPECT_EQ(text, L"已达到最大页数");
        EXPECT_EQ(dialog.GetMessage()->GetSlideCount(), 10);
    });
}

TEST_F(SingleSimComposerTest, SlideCommandsAtTheEndsAndDeletion) {
    CMmsEditDlg dialog;
    Run(dialog, [&] {
        ClickNode(dialog, NodeOf(dialog, skin::kAddPage));
        struct Case {
            const wchar_t* button;
            const wchar_t* box;
        };
        // With a single slide, the first page is also the last, so both Prev and Next run into
        // their end. The slide has neither picture nor sound yet, which gives the other two boxes.
        for (const Case c :
             {Case{skin::kPrev, L"当前已经是第一页"}, Case{skin::kNext, L"当前已是最后一页"},
              Case{skin::kDeleteImage, L"当前页没有图片"},
              Case{skin::kDeleteAudio, L"当前页没有声音"}}) {
            std::wstring text;
            AnswerNextBox(&text);
            ClickNode(dialog, NodeOf(dialog, c.button));
            EXPECT_EQ(text, c.box);
        }
        // Text typed in the box is stored when the composer moves to another slide: adding a page
        // stores "一", and Prev stores "二". The checks after Prev and after the deletion read these
        // back.
        dialog.TextBox().SetWindowText(L"一");
        ClickNode(dialog, NodeOf(dialog, skin::kAddPage));
        dialog.TextBox().SetWindowText(L"二");
        ClickNode(dialog, NodeOf(dialog, skin::kPrev));
        EXPECT_EQ(dialog.TextBox().GetWindowText(), L"一");
        EXPECT_EQ(TextOf(dialog, skin::kPageNumber), L"1/2");
        // Deleting the first slide shows the one now in its place.
        ClickNode(dialog, NodeOf(dialog, skin::kDeletePage));
        EXPECT_EQ(TextOf(dialog, skin::kPageNumber), L"1/1");
        EXPECT_EQ(dialog.TextBox().GetWindowText(), L"二");
        ClickNode(dialog, NodeOf(dialog, skin::kDeletePage));
        // Deleting the last slide brings back the starting state: page "0/0", index -1 and the
        // slide buttons off. Code that uses CurrentIndex() has to allow for -1.
        EXPECT_EQ(TextOf(dialog, skin::kPageNumber), L"0/0");
        EXPECT_EQ(dialog.CurrentIndex(), -1);
        EXPECT_FALSE(IsEnabled(dialog, skin::kDeletePage));
        EXPECT_EQ(dialog.GetMessage()->GetSlideCount(), 0);
    });
}

TEST_F(SingleSimComposerTest, PicturesArePreparedPrivatelyAtMost640By480) {
    // `sameBytes` tells a copied picture from one that was scaled and encoded anew; the loop
    // compares the files in both directions, so an unwanted new encoding fails as well.
    struct Case {
        std::wstring source;
        const char* extension;
        int width, height;
        bool sameBytes;
    };
    // The scale is the smaller of 640/width and 480/height, and pictures are not enlarged. For
    // 2000x600 these are 0.32 and 0.8, so 0.32 wins and gives 640x192; 1280x960 gives 0.5 on both
    // sides. The GIF is over both limits yet keeps its size and bytes, since scaling it as a still
    // picture would lose its animation.
    const std::vector<Case> cases = {
        {Picture("big.jpg", 1280, 960), "jpg", 640, 480, false},
        {Picture("wide.png", 2000, 600), "jpg", 640, 192, false},
        // Small pictures keep their bytes, even under the ".jpg" name.
        {Picture("small.png", 100, 80), "jpg", 100, 80, true},
        {W(folders_.WriteFile("huge.gif", GifBytes(1000, 900, 2, 10))), "gif", 1000, 900, true},
    };
    CMmsEditDlg dialog;
    for (const Case& c : cases) {
        std::wstring prepared;
        ASSERT_TRUE(dialog.PreparePicture(c.source, prepared));
        const std::string path = vexa::text::WideToUtf8(prepared);
        EXPECT_TRUE(std::regex_match(fs::path(path).filename().string(),
                                     std::regex(std::string("stretch_\\d{4}\\.") + c.extension)))
            << path;
        // No format is given, so Qt looks at the file's content. That matters for small.png, whose
        // PNG bytes now lie under a ".jpg" name.
        const QImage image(QString::fromStdString(path));
        EXPECT_EQ(image.width(), c.width) << path;
        EXPECT_EQ(image.height(), c.height) << path;
        EXPECT_EQ(ReadText(path) == ReadText(vexa::text::WideToUtf8(c.source)), c.sameBytes);
        struct stat file {};
        struct stat folder {};
        // The prepared copy may be a private picture, so its file is open to the owner alone
        // (0600) and so is its folder (0700). The mask 0777 removes the file type bits that stat
        // puts in the same field.
        ASSERT_EQ(::stat(path.c_str(), &file), 0);
        ASSERT_EQ(::stat(fs::path(path).parent_path().c_str(), &folder), 0);
        EXPECT_EQ(file.st_mode & 0777, 0600u);
        EXPECT_EQ(folder.st_mode & 0777, 0700u);
    }
    std::wstring text;
    AnswerNextBox(&text);
    std::wstring prepared;
    EXPECT_FALSE(
        dialog.PreparePicture(W(folders_.WriteFile("broken.jpg", "no picture")), prepared));
    EXPECT_EQ(text, L"无效的图片文件！");
}

TEST_F(SingleSimComposerTest, EmptySlidesSubjectAndEncodedSizeAreChecked) {
    CMmsEditDlg dialog;
    Run(dialog, [&] {
        // Three slides, of which just the middle one gets text. PrepareMessage drops the empty
        // ones from the message itself, so the slide with "第二页" moves from index 1 to index 0.
        dialog.AddSlide();
        dialog.AddSlide();
        dialog.TextBox().SetWindowText(L"第二页");
        dialog.AddSlide();  // stores the second slide's text
        ASSERT_TRUE(dialog.PrepareMessage());
        EXPECT_EQ(dialog.GetMessage()->GetSlideCount(), 1);
        EXPECT_EQ(dialog.GetMessage()->GetSlide(0)->text, L"第二页");

        // The limit counts characters, not bytes: 40 of these pass although each takes three bytes
        // in UTF-8, and 41 are refused.
        dialog.SubjectEdit().SetWindowText(std::wstring(40, L'题').c_str());
        EXPECT_TRUE(dialog.PrepareMessage());
        dialog.SubjectEdit().SetWindowText(std::wstring(41, L'题').c_str());
        std::wstring text;
        AnswerNextBox(&text);
        EXPECT_FALSE(dialog.PrepareMessage());
        EXPECT_EQ(text, L"主题过长，请不要超过40个字");
        // PrepareMessage also copies the subject field into the message. It has to run once with
        // the empty subject before the size is measured, or the overhead below would still include
        // the 40 characters of the earlier subject.
        dialog.SubjectEdit().SetWindowText(L"");
        ASSERT_TRUE(dialog.PrepareMessage());  // the empty subject in the message

        // A text that makes the encoded message exactly 307200 bytes, then one byte more.
        MmsSlide* slide = dialog.GetMessage()->GetSlide(0);
        slide->text = std::wstring(300000, L'a');
        // Each "a" takes one byte, so the size less 300000 is what headers and framing cost. With
        // an overhead of 400, for example, the text becomes 306800 characters and the total
        // 307200, which is 300 * 1024. Measuring with a text near the final length keeps length
        // fields of variable width the same in both messages.
        const std::int64_t overhead = CMmsEditDlg::EncodedSize(dialog.GetMessage()) - 300000;
        slide->text = std::wstring(static_cast<std::size_t>(307200 - overhead), L'a');
        ASSERT_EQ(CMmsEditDlg::EncodedSize(dialog.GetMessage()), 307200);
        EXPECT_TRUE(dialog.PrepareMessage());
        slide->text += L"a";
        AnswerNextBox(&text);
        EXPECT_FALSE(dialog.PrepareMessage());
        EXPECT_EQ(text, L"彩信大小已超过上限 300k");

        // The one slide left is now empty, so PrepareMessage drops it and has nothing to send. The
        // composer falls back to its state without slides, and `slide` must not be used after
        // this.
        slide->text.clear();
        AnswerNextBox(&text);
        EXPECT_FALSE(dialog.PrepareMessage());
        EXPECT_EQ(text, L"页面为空");
        EXPECT_EQ(dialog.CurrentIndex(), -1);
        EXPECT_FALSE(IsEnabled(dialog, skin::kPreview));
        EXPECT_EQ(TextOf(dialog, skin::kPageNumber), L"0/0");
    });
}

TEST_F(SingleSimComposerTest, SendKeysFollowTheChosenMode) {
    CMmsEditDlg dialog;
    Run(dialog, [&] {
        // The recipient is left empty on purpose: each send stops at the recipient box, which
        // shows that the key started a send, and the dialog stays open for the next key.
        Compose(dialog, L"", L"text");
        dialog.TextBox().SetFocus();
        int boxes = 0;
        std::wstring text;
        // Ctrl mode: a plain Enter is a new line, Ctrl+Enter sends (and finds no recipient).
        QTest::keyClick(dialog.TextBox().GetWidget(), Qt::Key_Return);
        // Gives a box that was opened late the time to appear, so that the check for no box means
        // something.
        QTest::qWait(50);
        EXPECT_EQ(OpenBox(), nullptr);
        AnswerNextBox(&text);
        QTest::keyClick(dialog.TextBox().GetWidget(), Qt::Key_Return, Qt::ControlModifier);
        boxes += text == L"收件人不能为空";
        // Enter mode, chosen from the menu: a plain Enter sends.
        dialog.SendMessage(WM_COMMAND, CMmsEditDlg::kEnterCommand, 0);
        EXPECT_FALSE(dialog.CtrlEnterSends());
        // Without the clearing, the text of the first box would still be there and the second key
        // would count even if no box had opened.
        text.clear();
        AnswerNextBox(&text);
        QTest::keyClick(dialog.TextBox().GetWidget(), Qt::Key_Return);
        boxes += text == L"收件人不能为空";
        EXPECT_EQ(boxes, 2);
        EXPECT_FALSE(dialog.HasEnded());
    });
}

TEST_F(SingleSimComposerTest, ChosenContactsGoToRecipientsAndToTheTextLastFirst) {
    // The chooser reads this variable by reference at each call, so the test changes the next
    // answer by assigning to it. An empty optional stands for a cancelled chooser.
    std::optional<std::vector<SelectedRecipient>> choice;
    SetMmsContactChooser([&](CWnd*) { return choice; });
    CMmsEditDlg dialog;
    Run(dialog, [&] {
        // As in the SMS edit dialog: a cancel still closes the last entry with ";".
        dialog.RecipientEdit().SetWindowText(L"10086");
        ClickNode(dialog, NodeOf(dialog, skin::kChooseContact));
        EXPECT_EQ(dialog.RecipientEdit().GetWindowText(), L"10086;");
        // A name from the phone that holds ";", "<" or ">" gives no other recipient.
        choice = std::vector<SelectedRecipient>{{L"A", L"111"}, {L"Li;Lei<10000>", L"222"}};
        ClickNode(dialog, NodeOf(dialog, skin::kChooseContact));
        EXPECT_EQ(dialog.RecipientEdit().GetWindowText(), L"10086;LiLei10000<222>;A<111>;");
        long start = 0;
        long end = 0;
        dialog.RecipientEdit().GetSel(start, end);
        EXPECT_EQ(end, dialog.RecipientEdit().GetTextLength());
        std::vector<std::wstring> recipients;
        dialog.RecipientEdit().GetRecipients(recipients);
        EXPECT_EQ(recipients, (std::vector<std::wstring>{L"10086", L"222", L"111"}));

        ClickNode(dialog, NodeOf(dialog, skin::kAddPage));
        dialog.TextBox().SetWindowText(L"名片：");
        // The card goes through the same chooser and the same order, but into the slide's text.
        // The recipient 10086 does not appear, because just the chosen contacts are written.
        ClickNode(dialog, NodeOf(dialog, skin::kBusinessCard));
        EXPECT_EQ(dialog.TextBox().GetWindowText(), L"名片：LiLei10000<222>;A<111>;");
    });
}

TEST_F(SingleSimComposerTest, RecipientsCompleteFromThePhonesContactsByPinyin) {
    {
        // The block ends the lock before the contacts are loaded, so that the phone can get at its
        // own store to answer the request.
        auto lock = phone_.Store().Lock();
        auto& contacts = phone_.Store().Section<phonesim::ContactsSection>();
        // Contacts already on the phone could match the queries too, and the check for exactly one
        // row would then fail.
        contacts.DeleteAllContacts();
        for (const auto& [family, given, number] :
             {std::tuple{"张", "三", "13800138000"}, std::tuple{"李", "四", "15000150000"}}) {
            phonesim::PhoneContact contact;
            phonesim::ContactRow name;
            name.Data(3) = family;
            name.Data(2) = given;
            contact.Rows(phonesim::kRowName).push_back(name);
            phonesim::ContactRow phone;
            phone.type = 2;
            phone.Data(1) = number;
            contact.Rows(phonesim::kRowPhone).push_back(phone);
            contacts.AddContact(std::move(contact));
        }
    }
    // Contacts and the pinyin tables have to be ready before the composer opens, since it builds
    // its candidates from them.
    ASSERT_EQ(session_->GetContactSystem()->LoadSimpleAll(), 0);
    ASSERT_EQ(LKW_Init(), 1);
    // Held by pointer so that the test can destroy the composer itself and see the candidates go
    // with it; the end of the modal run alone does not free them.
    auto dialog = std::make_unique<CMmsEditDlg>();
    Run(*dialog, [&] {
        ASSERT_NE(g_recipientCandidates, nullptr) << "the composer builds the candidates";
        CMessageAddrCtrl& field = dialog->RecipientEdit();
        QWidget* edit = field.GetWidget();
        field.SetFocus();
        // Types a query of two letters at the end; the pop-up opens at the first, and its
        // first row is taken.
        const auto complete = [&](char first, char second) {
            const long end = field.GetTextLength();
            field.SetSel(end, end);
            bool shown = false;
            // The first letter opens the pop-up, and its key click does not return before this
            // queued call has run. So the second letter and Enter must be queued ahead of it;
            // placed after the click, they would come too late. `shown` proves that the call ran
            // inside.
            QTimer::singleShot(0, qApp, [&] {
                ASSERT_NE(field.popup, nullptr);
                shown = true;
                QTest::keyClick(edit, second);
                EXPECT_EQ(field.popup->RowCount(), 1);
                QTest::keyClick(edit, Qt::Key_Return);
            });
            QTest::keyClick(edit, first);
            EXPECT_TRUE(shown);
        };
        // The queries cover two ways to match: "zs" is the initials of Zhang San, "li" the whole
        // first syllable of Li Si.
        complete('z', 's');
        EXPECT_EQ(field.GetWindowText(), L"张三<13800138000>;");
        complete('l', 'i');
        ASSERT_EQ(field.GetWindowText(), L"张三<13800138000>;李四<15000150000>;");
        // Every character of a completed entry is protected, name, brackets and number alike; just
        // the ";" between entries is not.
        for (long i = 0; i < field.GetTextLength(); ++i) {
            const wchar_t c = field.GetWindowText()[static_cast<std::size_t>(i)];
            EXPECT_EQ(field.IsProtectedAt(i), c != L';') << i;
        }
        std::vector<std::wstring> recipients;
        field.GetRecipients(recipients);
        EXPECT_EQ(recipients, (std::vector<std::wstring>{L"13800138000", L"15000150000"}));
        EXPECT_TRUE(vexa::ui::test::SaveArtifact(dialog->GetWidget()->grab().toImage(),
                                                 QStringLiteral("mms_composer_recipients")));
    });
    EXPECT_NE(g_recipientCandidates, nullptr);
    dialog.reset();
    EXPECT_EQ(g_recipientCandidates, nullptr) << "and frees them when it goes";
}

TEST_F(SingleSimComposerTest, SaveEndsWithTheRecipientsAndRefusesBadNumbers) {
    CMmsEditDlg dialog;
    std::wstring text;
    const int result = Run(dialog, [&] {
        // "abc" holds no number, so Save shows the box and leaves the dialog open. The second try
        // passes, and the recipients come out as bare numbers, without the name and brackets.
        Compose(dialog, L"abc;", L"草稿");
        AnswerNextBox(&text);
        ClickNode(dialog, NodeOf(dialog, skin::kSave));
        EXPECT_EQ(text, L"收件人的号码无效，请重新输入。");
        EXPECT_FALSE(dialog.HasEnded());
        dialog.RecipientEdit().SetWindowText(L"10086;张三<13800000000>;");
        ClickNode(dialog, NodeOf(dialog, skin::kSave));
    });
    EXPECT_EQ(result, CMmsEditDlg::kSavedResult);
    EXPECT_EQ(dialog.Recipients(), (std::vector<std::wstring>{L"10086", L"13800000000"}));
    EXPECT_EQ(dialog.GetMessage()->GetSubject(), std::wstring(L"问候"));
}

TEST_F(SingleSimComposerTest, EditAndForwardWorkOnACopy) {
    MessagePtr source = NewMessage(
        {SlideContent{L"", L"", L"第一页"}, SlideContent{L"", L"", L"第二页"}}, L"原主题");
    source->SetTo(L"10086");
    for (const int mode : {kComposeEdit, kComposeForward}) {
        std::wstring recipients;
        std::wstring caption;
        std::wstring page;
        std::wstring subject;
        // RunMmsComposer makes its own dialog, so Run cannot be used. The timer fires inside the
        // modal loop, looks for the open composer, and stops itself first so that the script runs
        // once.
        auto poll = std::make_unique<QTimer>();
        QObject::connect(poll.get(), &QTimer::timeout, [&] {
            if (auto* open = OpenWindowOf<CMmsEditDlg>()) {
                poll->stop();
                recipients = open->RecipientEdit().GetWindowText();
                caption = NodeOf(*open, skin::kLayout)->GetText();
                page = TextOf(*open, skin::kPageNumber);
                subject = open->SubjectEdit().GetWindowText();
                EXPECT_NE(open->GetMessage(), source.get());
                // Changes the composer's message while it is open; the check after the loop body
                // finds the source still at "第一页", which shows that the slides are copied and not
                // shared.
                open->GetMessage()->GetSlide(0)->text = L"改过";
                open->EndDialog(IDCANCEL);
            }
        });
        poll->start(1);
        std::vector<std::wstring> to;
        MediaMsg* composed = nullptr;
        EXPECT_EQ(RunMmsComposer(nullptr, source.get(), mode, to, composed), IDCANCEL);
        EXPECT_EQ(composed, nullptr);
        EXPECT_EQ(caption, L"编辑彩信");
        EXPECT_EQ(page, L"1/2");
        EXPECT_EQ(subject, L"原主题");
        // Edit keeps the recipients of the source, forward starts with none.
        EXPECT_EQ(recipients, mode == kComposeEdit ? L"10086;" : L"");
        EXPECT_EQ(source->GetSlide(0)->text, L"第一页");
    }
    // The copy's scratch file went with its folder.
    std::error_code error;
    // The process id in the prefix keeps this from tripping over folders of other test runs. rfind
    // with position 0 looks at the start of the name alone, and npos means that it does not begin
    // so. With the error code, a parent folder that cannot be read ends the loop instead of
    // throwing.
    for (const auto& entry :
         fs::directory_iterator(vexa::platform::DefaultWorkFolderParent(), error)) {
        EXPECT_EQ(
            entry.path().filename().string().rfind("mms-copy-" + std::to_string(::getpid()), 0),
            std::string::npos);
    }
}

TEST_F(DualSimComposerTest, SendThroughSim2ToOneRecipientStoresTheComposedMessage) {
    const std::wstring photo = Picture("photo.jpg", 1280, 960);
    const std::wstring tune = W(folders_.WriteFile("tune.mid", vexa::media::test::MidiBytes(500)));
    SetMmsFileChooser(
        [&](HWND, const std::wstring&, const std::wstring& patterns, std::wstring& path) {
            // One chooser serves both buttons; the file patterns tell the music button's call from
            // the picture button's.
            path = patterns == L"*.mid" ? tune : photo;
            return true;
        });
    CMmsEditDlg dialog;
    std::wstring text;
    const int result = Run(dialog, [&] {
        EXPECT_TRUE(IsShown(dialog, skin::kSim2Send));
        EXPECT_FALSE(IsShown(dialog, skin::kSend));
        Compose(dialog, L"13800000001", L"你好，彩信");
        ClickNode(dialog, NodeOf(dialog, skin::kAddPicture));
        ClickNode(dialog, NodeOf(dialog, skin::kAddMusic));
        EXPECT_TRUE(IsShown(dialog, skin::kSoundMark));
        // The send key does nothing on a dual-SIM phone.
        QTest::keyClick(dialog.TextBox().GetWidget(), Qt::Key_Return, Qt::ControlModifier);
        EXPECT_FALSE(dialog.HasEnded());
        AnswerNextBox(&text);
        ClickNode(dialog, NodeOf(dialog, skin::kSim2Send));
    });
    EXPECT_EQ(result, CMmsEditDlg::kSentResult);
    EXPECT_EQ(text, L"彩信发送成功");
    const std::vector<phonesim::StoredMms> sent = SentMessages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].storage, 3);
    MessagePtr decoded = Decode(sent[0].body);
    MediaMsg* composed = dialog.GetMessage();
    EXPECT_EQ(std::wstring(decoded->GetTo()), L"13800000001");
    EXPECT_EQ(std::wstring(decoded->GetSubject()), L"问候");
    ASSERT_EQ(decoded->GetSlideCount(), composed->GetSlideCount());
    EXPECT_EQ(decoded->GetSlide(0)->text, L"你好，彩信");
    // The picture is compared with the composer's prepared copy, not with the photo: 1280x960 was
    // scaled to 640x480 before sending. The sound is compared with its source file, as it travels
    // unchanged.
    EXPECT_EQ(ReadText(vexa::text::WideToUtf8(decoded->GetSlide(0)->picturePath)),
              ReadText(vexa::text::WideToUtf8(composed->GetSlide(0)->picturePath)));
    EXPECT_EQ(QImage(QString::fromStdWString(decoded->GetSlide(0)->picturePath)).size(),
              QSize(640, 480));
    EXPECT_EQ(ReadText(vexa::text::WideToUtf8(decoded->GetSlide(0)->soundPath)),
              ReadText(vexa::text::WideToUtf8(tune)));
}

TEST_F(SingleSimComposerTest, SeveralRecipientsReportRefusalsAndCancel) {
    struct Case {
        std::wstring to;
        bool cancelAfterFirst;
        std::wstring report;
    };
    // In the first case "+" is refused and the other two go out, and the report names the refused
    // entry. In the last, the cancel comes after one of five, so the report counts 5 - 1 = 4 as
    // failed and names none.
    const std::vector<Case> cases = {
        {L"13800000001;+;13800000003", false,
         L"成功发送2条彩信，发送给+;的彩信失败，请确认号码是否有效。"},
        {L"13800000001;13800000002", false, L"成功发送2条彩信"},
        {L"13800000001;13800000002;13800000003;13800000004;13800000005", true,
         L"成功发送1条彩信,4条发送失败"},
    };
    for (const Case& c : cases) {
        CMmsEditDlg dialog;
        // The long pause between two recipients gives the 5 ms timer time to see "1/5" and press
        // cancel before the second message goes out.
        dialog.m_nSendPauseMs = c.cancelAfterFirst ? 800 : 10;
        std::wstring report;
        QTimer canceller;
        if (c.cancelAfterFirst) {
            QObject::connect(&canceller, &QTimer::timeout, [&] {
                CVexaProgressDlg* progress = OpenWindowOf<CVexaProgressDlg>();
                if (progress && TextOf(*progress, L"progress_rate") == L"1/5") {
                    canceller.stop();
                    ClickNode(*progress, NodeOf(*progress, L"cancel_button"));
                }
            });
            canceller.start(5);
        }
        const int result = Run(dialog, [&] {
            Compose(dialog, c.to, L"群发");
            AnswerNextBox(&report);
            ClickNode(dialog, NodeOf(dialog, skin::kSend));
        });
        // The dialog ends as sent even after a refusal or a cancel; the difference shows in the
        // report alone.
        EXPECT_EQ(result, CMmsEditDlg::kSentResult);
        EXPECT_EQ(report, c.report) << vexa::text::WideToUtf8(c.to);
    }
}

TEST_F(SingleSimComposerTest, FailedNumbersBreakAfterEveryThird) {
    MessagePtr message = NewMessage({SlideContent{L"", L"", L"x"}});
    std::vector<std::wstring> numbers;
    // Numbers of one to seven plus signs are all refused, and their lengths keep them apart in the
    // result. The line break follows the third and the sixth; the seventh stands alone without
    // one.
    for (int i = 1; i <= 7; ++i) {
        numbers.push_back(std::wstring(static_cast<std::size_t>(i), L'+'));
    }
    MmsManySendHooks hooks;
    hooks.pauseMs = 0;
    const MmsManySendResult result = SendMmsToMany([this] { return session_->GetMediaMsgSystem(); },
                                                   message.get(), numbers, L"s", 1, hooks);
    EXPECT_EQ(result.sent, 0);
    EXPECT_FALSE(result.allSent);
    EXPECT_EQ(result.failed, L"+;++;+++;\n++++;+++++;++++++;\n+++++++;");
    EXPECT_EQ(result.notReached, numbers);
    EXPECT_EQ(MmsSendOutcomeOf(7, result.notReached).state, MmsSendState::kNotSent);
}

TEST_F(SingleSimComposerTest, AStoppedSendLeavesTheRecipientsNotTriedUnreached) {
    MessagePtr message = NewMessage({SlideContent{L"", L"", L"x"}});
    const std::vector<std::wstring> numbers = {L"13800000001", L"+", L"13800000003",
                                               L"13800000004"};
    MmsManySendHooks hooks;
    hooks.pauseMs = 0;
    int asked = 0;
    // Says stop at the fourth question, which comes before the fourth number. By then the first
    // and third have been sent and "+" refused, so `notReached` holds the refused number and the
    // one not tried, in their order in the list.
    hooks.shouldStop = [&] { return ++asked == 4; };
    const MmsManySendResult result = SendMmsToMany([this] { return session_->GetMediaMsgSystem(); },
                                                   message.get(), numbers, L"s", 1, hooks);
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(result.sent, 2);
    EXPECT_EQ(result.notReached, (std::vector<std::wstring>{L"+", L"13800000004"}));
    const MmsSendOutcome outcome = MmsSendOutcomeOf(4, result.notReached);
    EXPECT_EQ(outcome.state, MmsSendState::kPartlySent);
    EXPECT_EQ(MmsSendOutcomeOf(4, {}).state, MmsSendState::kAllSent);
}

TEST_F(SingleSimComposerTest, ResendSendsACopyWithoutTheComposer) {
    MessagePtr message = NewMessage({SlideContent{L"", L"", L"重发"}}, L"问候");
    message->SetTo(L"13800000009");
    std::wstring text;
    AnswerNextBox(&text);
    EXPECT_TRUE(ResendMmsThroughComposer(message.get()));
    EXPECT_EQ(text, L"彩信发送成功");
    const std::vector<phonesim::StoredMms> sent = SentMessages();
    ASSERT_EQ(sent.size(), 1u);
    // The decoded message is a temporary that lives until the comparison is done, so its slide can
    // be read here but not kept.
    EXPECT_EQ(Decode(sent[0].body)->GetSlide(0)->text, L"重发");
    // Sending works on a copy, so the message from the list keeps its recipient.
    EXPECT_EQ(std::wstring(message->GetTo()), L"13800000009");
}

TEST_F(NoSimComposerTest, SendWithoutSimSaysSoAndStays) {
    CMmsEditDlg dialog;
    Run(dialog, [&] {
        Compose(dialog, L"10086", L"x");
        EXPECT_FALSE(IsEnabled(dialog, skin::kSend));
        std::wstring text;
        AnswerNextBox(&text);
        // The button is off, so the test calls Send directly to reach the check behind it.
        dialog.Send();
        EXPECT_EQ(text, L"无法发送，请插入SIM卡");
        EXPECT_FALSE(dialog.HasEnded());
        // The send key does nothing at all.
        QTest::keyClick(dialog.TextBox().GetWidget(), Qt::Key_Return, Qt::ControlModifier);
        QTest::qWait(50);
        EXPECT_EQ(OpenBox(), nullptr);
        EXPECT_FALSE(dialog.HasEnded());
    });
}

TEST_F(SingleSimComposerTest, Screenshot) {
    const std::wstring photo = Picture("view.png", 400, 300);
    SetMmsFileChooser([&](HWND, const std::wstring&, const std::wstring&, std::wstring& path) {
        path = photo;
        return true;
    });
    CMmsEditDlg dialog;
    Run(dialog, [&] {
        Compose(dialog, L"张三<13800000000>;", L"周末一起去爬山吧！");
        dialog.TextBox().ShowWindow(SW_SHOW);
        ClickNode(dialog, NodeOf(dialog, skin::kAddPicture));
        // Lets the picture and the layout be painted before the grab. The image is saved for
        // people to look at; the test does not compare it with anything.
        QTest::qWait(100);
        EXPECT_TRUE(vexa::ui::test::SaveArtifact(dialog.GetWidget()->grab().toImage(),
                                                 QStringLiteral("mms_composer")));
    });
}

}  // namespace
}  // namespace vexa::messages::test
