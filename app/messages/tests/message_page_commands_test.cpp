// The messages page's commands on the simulated phone.
#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/messages/message_file_chooser.h"
#include "app/messages/message_page.h"
#include "app/messages/mms_edit_dlg.h"
#include "app/messages/msg_content_view.h"
#include "app/messages/sms_edit_dlg.h"
#include "app/messages/tests/messages_phone.h"
#include "app/ui/animate_dialog.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/skin_objects.h"
#include "app/ui/tests/box_driver.h"
#include "app/ui/tests/node_reading.h"
#include "app/ui/tests/popup_driver.h"
#include "common/vm_messages.h"
#include "korlib/data/module_table.h"
#include "outside/mirel/mirel.h"
#include "phonesim/modules/mms_pdu.h"
#include "platform/base/text_convert.h"
#include "platform/ui/tests/artifacts.h"

namespace vexa::messages::test {
namespace {

using app::test::OpenBox;
using app::test::RecordingWindow;
using app::test::WaitFor;

// Runs the messages page's commands from start to end against the simulated phone, then checks the
// boxes shown, the dialogs opened and what the phone has stored. A test puts its messages on the
// phone, opens the page on that data and triggers a command by a window message or a direct call.
// Commands may block in a modal dialog, so whatever answers it, a polling timer or a WhenOpen
// callback, has to be in place before the command starts. Some tests swap one of the phone's
// request handlers to make it refuse.
struct Box {
    std::string title;
    std::string text;
};

TEST(FailedRecipients, LinesBreakBeforeTheThirdSixthAndNinthName) {
    // The first line takes two names and the following ones three, so ten names give lines of 2,
    // 3, 3 and 2. The comma stays at the end of the broken line, and the last name has none after
    // it.
    const std::vector<std::pair<std::vector<std::wstring>, std::wstring>> cases = {
        {{}, L""},
        {{L"A"}, L"A"},
        {{L"A", L"B"}, L"A,B"},
        {{L"A", L"B", L"C", L"D"}, L"A,B,\nC,D"},
        {{L"A", L"B", L"C", L"D", L"E"}, L"A,B,\nC,D,E"},
        {{L"A", L"B", L"C", L"D", L"E", L"F", L"G", L"H", L"I", L"J"},
         L"A,B,\nC,D,E,\nF,G,H,\nI,J"},
    };
    for (const auto& [names, list] : cases) {
        EXPECT_EQ(FormatFailedRecipients(names), list) << names.size();
    }
}

// Gives each test a phone, a loaded skin and a visible frame that is also the main window. The
// page itself is not built here but in OpenPage, so that a test can first change what the phone
// holds.
class MessagePageCommands : public MessagesPhoneTest {
  protected:
    MessagePageCommands() : MessagesPhoneTest("127.0.0.149") {}

    void SetUp() override {
        MessagesPhoneTest::SetUp();
        ASSERT_TRUE(app::LoadAppSkin(app::test::ProductSkinPath()));
        ASSERT_TRUE(frame_.CreateEx(0, L"frame", L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 978, 573},
                                    nullptr, 0));
        AfxSetMainWnd(&frame_);
    }
    void TearDown() override {
        // The page is a child of the frame and goes first. The main window is unset before the
        // frame is destroyed, and pending deletes are carried out before the base class takes the
        // phone down.
        page_.reset();
        AfxSetMainWnd(nullptr);
        frame_.DestroyWindow();
        app::test::FlushDeletes();
        MessagesPhoneTest::TearDown();
    }

    // The page built from the phone's data, showing the drafts or a conversation.
    void OpenPage() {
        // The data has to be loaded before the page is told so through OnDataLoaded. Messages
        // added to the phone later are not part of what this page was opened on.
        LoadPhoneData();
        page_ = std::make_unique<CMessagePage>();
        page_->SetReloadedFlags(&smsReloaded_, &mmsReloaded_);
        ASSERT_TRUE(page_->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 978, 573},
                                  &frame_, 1));
        page_->OnDataLoaded(1);
        // The controls become ready some time after the call, so the helper waits up to three
        // seconds for them; commands sent earlier would meet an unfinished page.
        ASSERT_TRUE(WaitFor([&] { return page_->ControlsState() == 1; }, 3000));
    }

    // Runs the command; boxes are read, shot when asked, and closed.
    std::vector<Box> Run(const std::function<void()>& command, const char* screenshot = nullptr) {
        std::vector<Box> boxes;
        // A modal box keeps the command from returning but runs an event loop of its own, in which
        // this timer goes on firing. That is how the box gets read and closed from outside. The
        // timer is local and stops when Run returns.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // A box stays up a little after its end on a loaded machine: read it once.
            if (CVexaMessageBoxImpl* box = OpenBox();
                box && box->IsWindowVisible() && !box->HasEnded()) {
                // The texts and the picture are taken before EndDialog, while the box is still up.
                // One command can show several boxes, which are collected in the order they
                // appear.
                boxes.push_back(
                    {text::WideToUtf8(box->m_strTitle), text::WideToUtf8(box->m_strText)});
                if (screenshot) {
                    ui::test::SaveArtifact(box->GetWidget()->grab().toImage(), screenshot);
                }
                box->EndDialog(IDOK);
            }
        });
        poll.start(5);
        command();
        return boxes;
    }
    LRESULT Send(UINT message, std::int64_t id, int type) {
        // The selection lives on the stack and travels as a pointer. This works because
        // SendMessage returns only after the page has handled the message; a posted message would
        // find the pointer dangling.
        SelectedMessage selected{id, type};
        return page_->SendMessage(message, reinterpret_cast<WPARAM>(&selected), 0);
    }
    // Writes straight into the phone's store, bypassing the page, and returns the id the store
    // assigned. The body is stored as given, so a test can also plant one that is no MMS at all.
    // Call it before OpenPage.
    std::int64_t AddTextMms(const std::string& body, std::uint8_t box) {
        auto lock = phone_.Store().Lock();
        phonesim::StoredMms message;
        message.box = box;
        message.body = body;
        return phone_.Store().Section<phonesim::MmsSection>().Store(std::move(message)).id;
    }
    // Counts the messages of every box, so tests that rely on it clear the phone's MMS first.
    std::size_t PhoneMmsCount() {
        auto lock = phone_.Store().Lock();
        return phone_.Store().Section<phonesim::MmsSection>().Messages().size();
    }

    DeviceGuardState guard_;
    RecordingWindow frame_;
    std::unique_ptr<CMessagePage> page_;
    // The page is given the addresses of both counters, so TearDown drops the page while they
    // still exist.
    std::atomic<int> smsReloaded_{0};
    std::atomic<int> mmsReloaded_{0};
};

TEST_F(MessagePageCommands, ResendOfAFailedSmsReportsAndRefreshes) {
    RemoveAllSms();
    const std::int64_t failed = AddSms("13900000001", "重发", 1700000000000, phonesim::kSmsFailed);
    OpenPage();
    std::vector<Box> boxes = Run([&] { Send(CMessagePage::kResend, failed, 0); }, "message_resend");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "发送成功。");
    // The busy state must be over once the command returns, since the second resend below uses the
    // same page.
    EXPECT_FALSE(page_->IsBusy());

    // An id the phone does not have takes the failure path and still ends in exactly one box.
    boxes = Run([&] { Send(CMessagePage::kResend, 987654321, 0); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "短信发送失败！请确认对方的号码是否有效，然后重试。");
}

TEST_F(MessagePageCommands, NewForwardAndEditOpenTheSmsEditDialogInTheirModes) {
    const std::int64_t received = AddSms("10086", "转发这条", 1700000000000);
    const std::int64_t draft =
        AddSms("13900000000", "草稿内容", 1700000001000, phonesim::kSmsDraft);
    OpenPage();
    struct Seen {
        int mode = -1;
        std::wstring recipients;
        std::wstring text;
        std::uint64_t draftId = 0;
    };
    // Registers the callback first, because the command stays inside the dialog until it is
    // closed. The fields are copied while the dialog exists, and cancelling leaves without
    // sending. If no dialog opens, the mode remains -1 and the test fails on it.
    const auto open = [&](const std::function<void()>& command) {
        Seen seen;
        app::test::WhenOpen<CSmsEditDlg>([&](CSmsEditDlg& dialog) {
            seen = {dialog.editMode, dialog.recipientsText, dialog.messageText, dialog.draftId};
            dialog.EndDialog(IDCANCEL);
        });
        command();
        return seen;
    };

    const auto newMessage = open([&] { page_->OnNewMessageClicked(nullptr, 0, 0); });
    EXPECT_EQ(newMessage.mode, CSmsEditDlg::kModeNew);
    EXPECT_TRUE(newMessage.recipients.empty());

    // Forwarding takes over the text but not the sender, so the recipients start empty.
    Seen seen = open([&] { Send(CMessagePage::kForward, received, 0); });
    EXPECT_EQ(seen.mode, CSmsEditDlg::kModeForward);
    EXPECT_EQ(seen.text, L"转发这条");
    EXPECT_TRUE(seen.recipients.empty());

    seen = open([&] { Send(CMessagePage::kEdit, draft, 0); });
    EXPECT_EQ(seen.mode, CSmsEditDlg::kModeEdit);
    EXPECT_EQ(seen.recipients, L"13900000000");
    EXPECT_EQ(seen.text, L"草稿内容");
    // Editing also carries the draft's id, which ties the dialog to the stored draft; the text and
    // the recipient alone would not identify it.
    EXPECT_EQ(seen.draftId, static_cast<std::uint64_t>(draft));
}

TEST_F(MessagePageCommands, ABrokenMmsIsNotForwarded) {
    RemoveAllMms();
    // The body cannot be parsed as an MMS, so the command has to end in a message box and not in
    // the composer.
    const std::int64_t broken = AddTextMms("not an mms", 1);
    OpenPage();
    const std::vector<Box> boxes = Run([&] { Send(CMessagePage::kForward, broken, 1); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "很抱歉，当前彩信损坏，无法转发！");
}

TEST_F(MessagePageCommands, AFailedMmsGoesOnlyOnceItsResendWasSent) {
    // Both outcomes run through the same steps, so the phone's answer is the single difference
    // between them.
    for (const bool phoneSends : {false, true}) {
        SCOPED_TRACE(phoneSends ? "sent" : "refused");
        RemoveAllMms();
        const std::int64_t failed = AddTextMms(
            phonesim::EncodeTextMms({"s", "10086", "13900000000", 1700000000}, "hello"), 5);
        // The original handler is copied into its replacement, which passes the request on when
        // the phone is meant to send and otherwise answers with an empty reply, the refusal.
        phonesim::Handler send = phone_.Handlers().Find(module_mms, mms_send);
        phone_.Handlers().Register(
            module_mms, mms_send,
            [send, phoneSends](const phonesim::Request& request, phonesim::PhoneStore& store) {
                return phoneSends ? send(request, store) : phonesim::Reply{0, 0, {}};
            });
        OpenPage();
        const std::vector<Box> boxes = Run([&] { Send(CMessagePage::kResend, failed, 1); });
        // Put back before the assertions, so that a failed one does not leave the replacement in
        // place, and so that the next pass finds the real handler and does not wrap the wrapper.
        phone_.Handlers().Register(module_mms, mms_send, send);
        ASSERT_EQ(boxes.size(), 1u) << "the resend says how it went";
        {
            auto lock = phone_.Store().Lock();
            // Refused: the failed message must still be there, or the user would lose it. Sent: it
            // must be gone.
            EXPECT_EQ(phone_.Store().Section<phonesim::MmsSection>().Messages().count(failed) == 1,
                      !phoneSends);
        }
        // Drops the page before the next pass clears the phone and builds another one.
        page_.reset();
    }
}

TEST_F(MessagePageCommands, DraftsForEveryRecipientAndTheRefusedOnesNamed) {
    RemoveAllMms();
    OpenPage();
    // The phone refuses the second store request.
    int stores = 0;
    phonesim::Handler inner = phone_.Handlers().Find(module_mms, mms_store);
    phone_.Handlers().Register(
        module_mms, mms_store,
        [inner, &stores](const phonesim::Request& request, phonesim::PhoneStore& store) {
            ++stores;
            // Requests 1 and 3 go through and just the second is refused, which shows that a
            // failure in the middle does not stop the remaining recipients.
            if (stores == 2) {
                return phonesim::Reply{0, 0, {}};
            }
            return inner(request, store);
        });
    // The test owns the message and uses it for both calls below, so SaveMmsDrafts must not free
    // it. It is released at the very end.
    MediaMsg* message = MMS_NewMediaMsg();
    MmsSlide* slide = MMS_NewSlide();
    message->AddSlide(slide);
    std::vector<Box> boxes = Run(
        [&] {
            EXPECT_FALSE(
                page_->SaveMmsDrafts(message, {L"13900000001", L"13900000002", L"13900000003"}));
        },
        "message_drafts_failed");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "错误");
    EXPECT_EQ(boxes[0].text, "创建彩信失败(13900000002)，请检查存储空间是否已满");
    // Three requests less the refused one.
    EXPECT_EQ(PhoneMmsCount(), 2u);

    // This is the fourth store request, which the replaced handler lets through, so the same
    // message now succeeds.
    boxes = Run([&] { EXPECT_TRUE(page_->SaveMmsDrafts(message, {L"13900000004"})); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "彩信创建成功，已保存至草稿箱。");
    MMS_FreeMediaMsg(message);
}

TEST_F(MessagePageCommands, AnEditedMmsDraftGoesOnlyOnceItsMessageReachedEveryRecipient) {
    struct Case {
        const char* name;
        std::wstring to;
        int refusedSend;  // the phone refuses this send (from 1), 0 none
        bool cancel;      // the user closes the wait while the phone has not answered
        bool draftKept;
        std::vector<std::string> boxes;
    };
    // Each case lists its boxes in order. A partial failure gives two: the result of the sending,
    // then the notice that the original draft was kept. The cancelled case also refuses send 1, so
    // the phone's late answer cannot turn it into a success.
    const std::vector<Case> cases = {
        {"all sent", L"13900000001;13900000002", 0, false, false, {"成功发送2条彩信"}},
        {"second refused",
         L"13900000001;13900000002",
         2,
         false,
         true,
         {"成功发送1条彩信，发送给13900000002;的彩信失败，请确认号码是否有效。",
          "彩信未能发送给13900000002，原草稿已保留。"}},
        {"cancelled",
         L"13900000001",
         1,
         true,
         true,
         {"发送失败", "彩信未能发送给13900000001，原草稿已保留。"}},
    };
    // Fetched once before the loop, as each pass installs a wrapper around it and puts it back
    // afterwards.
    const phonesim::Handler send = phone_.Handlers().Find(module_mms, mms_send);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveAllMms();
        const std::int64_t draft = AddTextMms(
            phonesim::EncodeTextMms({"旧标题", "", "13900000009", 1700000000}, "草稿正文"), 3);
        // Shared pointers, and a copy of the case in the handler, because a request may still be
        // waiting in there when the test has moved on; references to locals of this pass could
        // then dangle.
        auto sends = std::make_shared<std::atomic<int>>(0);
        auto cancelled = std::make_shared<std::atomic<bool>>(false);
        phone_.Handlers().Register(
            module_mms, mms_send,
            [send, sends, cancelled, c](const phonesim::Request& request,
                                        phonesim::PhoneStore& store) {
                // Counting starts at 1 to match refusedSend, so a value of 0 refuses nothing.
                const int n = ++*sends;
                // The phone answers only once the user gave up waiting (within a deadline).
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (c.cancel && !*cancelled && std::chrono::steady_clock::now() < deadline) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                return n == c.refusedSend ? phonesim::Reply{0, 0, {}} : send(request, store);
            });
        OpenPage();
        app::test::WhenOpen<CMmsEditDlg>([&](CMmsEditDlg& composer) {
            // Removes the pause between two sends, which would just slow the test down.
            composer.m_nSendPauseMs = 0;
            composer.RecipientEdit().SetWindowText(c.to.c_str());
            if (c.cancel) {
                // Has to be registered before the send button is clicked, since the wait dialog
                // opens during that click. The flag is set after its close button was clicked, and
                // only then does the phone answer.
                app::test::WhenOpen<CAnimateDialog>([&](CAnimateDialog& wait) {
                    app::test::ClickNode(wait, app::test::NodeOf(wait, L"animate_close_btn"));
                    *cancelled = true;
                });
            }
            app::test::ClickNode(composer, app::test::NodeOf(composer, edit_skin::kSend));
        });
        const std::vector<Box> boxes = Run([&] { Send(CMessagePage::kEdit, draft, 1); });
        phone_.Handlers().Register(module_mms, mms_send, send);
        std::vector<std::string> texts;
        for (const Box& box : boxes) {
            texts.push_back(box.text);
        }
        // Comparing the whole list also catches a box too many, one missing or a wrong order.
        EXPECT_EQ(texts, c.boxes);
        {
            auto lock = phone_.Store().Lock();
            // The draft may go only when all recipients were reached. In the second case one of
            // two got the message, and the draft stays for another try.
            EXPECT_EQ(phone_.Store().Section<phonesim::MmsSection>().Messages().count(draft) == 1,
                      c.draftKept);
        }
        page_.reset();
    }
}

TEST_F(MessagePageCommands, ExportWithNothingSelectedAsksForASelection) {
    RemoveAllSms();
    AddSms("13900000001", "hi", 1700000000000, phonesim::kSmsInbox);
    OpenPage();
    CMsgContentView* view = page_->View(page_->ViewKind());
    ASSERT_NE(view, nullptr);
    // The view fills in the background; the export is clicked once it has finished, so the box is
    // about the missing selection and not about an unfinished view.
    ASSERT_TRUE(WaitFor([&] { return view->OutputDone() == 1; }, 10000));
    const std::vector<Box> boxes =
        Run([&] { page_->OnExportClicked(nullptr, 0, 0); }, "message_export_no_selection");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "提示");
    EXPECT_EQ(boxes[0].text, "请先选择您要导出的信息");
    EXPECT_FALSE(page_->IsBusy());
}

// Takes the place of the file dialog, which would block the test. Opening returns whatever path
// the test has set last, and saving returns an empty path.
class PathChooser : public IMessageFileChooser {
  public:
    std::wstring ChooseOpenFile(const std::wstring&, const FileDialogFilter&) override {
        return path;
    }
    std::wstring ChooseSaveFile(const std::wstring&, const FileDialogFilter&) override {
        return {};
    }
    std::wstring path;
};

TEST_F(MessagePageCommands, ImportReadsThePhoneAgainOnlyAfterAFileOfAKnownKind) {
    OpenPage();
    PathChooser chooser;
    page_->SetMessageFileChooser(&chooser);
    // Counts over everything the frame has received so far, so the number grows through the test
    // and is not reset between the two imports.
    auto forcedLoads = [&] {
        int loads = 0;
        for (const auto& r : frame_.received) {
            loads += r.message == VM_LOAD_PAGE_DATA && r.lParam == 1;
        }
        return loads;
    };
    // Both files hold the same four zero bytes and differ in their names alone. The extension
    // "mms" is refused while "Mms" is accepted, so the letter case matters here.
    folders_.WriteFile("wrong.mms", std::string(4, '\0'));
    chooser.path = text::Utf8ToWide(folders_.root() + "/wrong.mms");
    std::vector<Box> boxes = Run([&] { page_->OnImportClicked(nullptr, 0, 0); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "请选择正确的文件格式！");
    // Gives a wrongly posted reload request time to arrive; counting at once could find 0 merely
    // because the message was still under way.
    QTest::qWait(50);
    EXPECT_EQ(forcedLoads(), 0);

    folders_.WriteFile("none.Mms", std::string(4, '\0'));
    chooser.path = text::Utf8ToWide(folders_.root() + "/none.Mms");
    boxes = Run([&] { page_->OnImportClicked(nullptr, 0, 0); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "成功导入0条彩信");
    // An accepted file asks for a reload even when it brought in 0 messages. The request arrives
    // after the command has returned, hence the wait.
    EXPECT_TRUE(WaitFor([&] { return forcedLoads() == 1; }, 3000));
}

TEST_F(MessagePageCommands, AddNumberToContactsReportsTheQuickAdd) {
    OpenPage();
    const struct {
        int result;
        std::vector<std::string> texts;
    } cases[] = {
        {CMessagePage::kQuickAddCreated, {"添加联系人成功！"}},
        {CMessagePage::kQuickAddFailed, {"添加联系人失败！"}},
        {CMessagePage::kQuickAddCancelled, {}},
    };
    for (const auto& c : cases) {
        // Replaces the quick add with one that returns the wanted result at once, so no contact is
        // created and just the page's reaction is tested. A cancelled quick add must stay silent,
        // which the empty list of texts stands for.
        page_->quickAddContact = [&c](const std::wstring&, CWnd*) { return c.result; };
        std::vector<std::string> texts;
        for (const Box& box : Run([&] { page_->OnAddNumberToContacts(nullptr, 0, 0); })) {
            texts.push_back(box.text);
        }
        EXPECT_EQ(texts, c.texts) << c.result;
    }
}

}  // namespace
}  // namespace vexa::messages::test
