// The choose-contacts dialog and the SMS edit dialog as real windows with the product skin,
// against the simulated phone: contacts chosen, ticked and searched, recipients typed and
// chosen, and a message sent through the compose box to the phone.
#include "app/messages/select_contact_or_number.h"
#include "app/messages/sms_edit_dlg.h"

#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/messages/popup_contact_wnd.h"
#include "app/messages/recipient_candidates.h"
#include "app/messages/tests/messages_phone.h"
#include "app/ui/combo_popup_list.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/skin_objects.h"
#include "app/ui/string_table.h"
#include "app/ui/tests/node_reading.h"
#include "app/ui/tests/popup_driver.h"
#include "phonesim/device_profile.h"
#include "platform/ui/tests/artifacts.h"

namespace vexa::messages::test {
namespace {

using app::test::ClickAt;
using app::test::ClickNode;
using app::test::NodeOf;
using app::test::OpenBox;
using app::test::OpenWindowOf;
using app::test::RecordingWindow;
using app::test::SaveWindow;
using app::test::Soon;
using app::test::TextOf;
using app::test::TypeText;
using app::test::WaitFor;
using app::test::WhenBoxOpens;
using app::test::WhenOpen;

namespace choose = choose_contacts_skin;
namespace edit = sms_edit_skin;

// ContactClassItems is checked through each item's data number and the texts beginning with SIM.
// In the expected lists 3 and 0 come first, then the SIM classes, then 4 and 5, then one item per
// group counted from 100. Bit 0 of the mask adds data 1 and bit 1 adds data 2: with two slots,
// mask 2 gives 3, 0, 2, 4, 5, 100, 101, so a lone card in the second slot keeps its own number.
TEST(ContactClassesTest, TheSimClassesFollowTheCardsPresent) {
    struct Case {
        bool dualSim;
        int mask;
        std::vector<int> data;
        // A phone with one slot names its SIM class without a number, while one with two slots
        // numbers the class even when a single card is present.
        std::vector<std::wstring> simTexts;
    };
    const Case cases[] = {
        {false, 1, {3, 0, 1, 4, 5, 100, 101}, {L"SIM卡联系人"}},
        {false, 0, {3, 0, 4, 5, 100, 101}, {}},
        {true, 3, {3, 0, 1, 2, 4, 5, 100, 101}, {L"SIM卡1联系人", L"SIM卡2联系人"}},
        {true, 2, {3, 0, 2, 4, 5, 100, 101}, {L"SIM卡2联系人"}},
        {true, 1, {3, 0, 1, 4, 5, 100, 101}, {L"SIM卡1联系人"}},
        {true, 0, {3, 0, 4, 5, 100, 101}, {}},
    };
    for (const Case& c : cases) {
        const std::vector<ContactClassItem> items =
            ContactClassItems(c.dualSim, c.mask, {L"家人", L"同事"});
        std::vector<int> data;
        std::vector<std::wstring> simTexts;
        for (const ContactClassItem& item : items) {
            data.push_back(item.data);
            // Picks out the SIM classes by their text, so the group names passed in above must not
            // begin with SIM.
            if (item.text.starts_with(L"SIM")) {
                simTexts.push_back(item.text);
            }
        }
        EXPECT_EQ(data, c.data) << c.dualSim << " " << c.mask;
        EXPECT_EQ(simTexts, c.simTexts) << c.dualSim << " " << c.mask;
        EXPECT_EQ(items[0].text, L"所有联系人");
        // The two groups stand at the end, which makes the ungrouped class third from last: among
        // the seven items of a phone with one card it is at index 4, whose data is 5.
        EXPECT_EQ(items[items.size() - 3].text, L"未分组");
        EXPECT_EQ(items.back().text, L"同事");
    }
}

// The phone with four numbers of three contacts: 张三 (two), 李四, Tom.
class RecipientDialogsTest : public MessagesPhoneTest {
  protected:
    // The card setup is changed in the constructor, so it is in place before SetUp runs. One slot
    // with its card present gives the single SIM class that the first dialog test counts among its
    // five fixed classes.
    RecipientDialogsTest() : MessagesPhoneTest("127.0.0.153") {
        phonesim::UseSimCards(phone_.Store().device, false, 1);
    }

    // The order matters: the phone's contacts and messages are put in place, then loaded, and the
    // skin and the host window come last, so that a test can open a dialog at once.
    void SetUp() override {
        MessagesPhoneTest::SetUp();
        // An ASSERT that fails in the base SetUp leaves only that function, so this one must check
        // for itself before it goes on to the phone.
        if (HasFatalFailure()) {
            return;
        }
        {
            // The lock lives in its own block and is released before AddNumber below takes it
            // again.
            auto lock = phone_.Store().Lock();
            phone_.Store().Section<phonesim::ContactsSection>().DeleteAllContacts();
        }
        AddContact("张", "三", "13800138000");
        // Needs the contact from the line before, as AddNumber looks it up by its full name.
        AddNumber(L"张三", "13900139000");
        AddContact("李", "四", "15000150000");
        AddContact("", "Tom", "123");
        RemoveAllSms();
        LoadPhoneData();
        ASSERT_TRUE(app::LoadAppSkin(app::test::ProductSkinPath()));
        ASSERT_TRUE(host_.CreateEx(0, L"host", L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 700, 560},
                                   nullptr, 0));
        // The dialogs that tests open without naming an owner find this window as the
        // application's main window.
        AfxSetMainWnd(&host_);
    }
    // Undoes SetUp in reverse: the main window pointer is cleared before its window is destroyed,
    // and pending deletes run while the base fixture is still up.
    void TearDown() override {
        AfxSetMainWnd(nullptr);
        host_.DestroyWindow();
        app::test::FlushDeletes();
        MessagesPhoneTest::TearDown();
    }

    // One more number for the contact of that name.
    void AddNumber(const std::wstring& name, const std::string& number) {
        // Held for the whole search and update, since the loop walks the store's own map of
        // contacts.
        auto lock = phone_.Store().Lock();
        auto& contacts = phone_.Store().Section<phonesim::ContactsSection>();
        for (const auto& [id, contact] : contacts.Contacts()) {
            const auto& names = contact.Rows(phonesim::kRowName);
            // Field 3 holds the family name and field 2 the given name, so "张" and "三" join to 张三,
            // while Tom has an empty field 3. Contacts without a name row are passed over.
            if (!names.empty() &&
                QString::fromStdString(names[0].Data(3) + names[0].Data(2)).toStdWString() ==
                    name) {
                // The change is made on a copy and handed back through UpdateContact. The method
                // returns straight after it, so the loop never steps on through a map that has
                // just been updated.
                phonesim::PhoneContact changed = contact;
                phonesim::ContactRow phone;
                phone.type = 2;
                phone.Data(1) = number;
                changed.Rows(phonesim::kRowPhone).push_back(phone);
                contacts.UpdateContact(changed);
                return;
            }
        }
        // FAIL returns from the function it stands in, which is why this helper has to stay void.
        FAIL() << "no such contact";
    }

    // Reads the visible rows from the skin nodes, whose names end in the row index, as
    // "name|number", for example "Tom|123". Only indices below rowCount are read, so a filtered
    // list gives just its hits.
    static std::vector<std::wstring> Rows(CSelectContactOrNumber& dialog) {
        std::vector<std::wstring> rows;
        for (int i = 0; i < dialog.rowCount; ++i) {
            const std::wstring index = std::to_wstring(i);
            rows.push_back(TextOf(dialog, (L"contact_name_" + index).c_str()) + L"|" +
                           TextOf(dialog, (L"contact_number_" + index).c_str()));
        }
        return rows;
    }
    // One entry per visible row in row order, 0 for an empty box, so that a whole tick pattern can
    // be compared at once.
    static std::vector<int> Ticks(CSelectContactOrNumber& dialog) {
        std::vector<int> ticks;
        for (int i = 0; i < dialog.rowCount; ++i) {
            ticks.push_back(
                NodeOf(dialog, (L"contact_check_box_" + std::to_wstring(i)).c_str())->GetCheck());
        }
        return ticks;
    }
    // A click on the name ticks that row alone and unticks the others. The short wait runs the
    // event loop so that the click takes effect before the caller reads the ticks.
    static void ClickName(CSelectContactOrNumber& dialog, int row) {
        ClickNode(dialog, NodeOf(dialog, (L"contact_name_" + std::to_wstring(row)).c_str()));
        QTest::qWait(20);
    }
    // A click on the box toggles that row and leaves the other rows as they are.
    static void ClickBox(CSelectContactOrNumber& dialog, int row) {
        ClickNode(dialog, NodeOf(dialog, (L"contact_check_box_" + std::to_wstring(row)).c_str()));
        QTest::qWait(20);
    }
    static bool SelectAllTicked(CSelectContactOrNumber& dialog) {
        return NodeOf(dialog, choose::kSelectAll)->GetCheck() != 0;
    }
    // The texts of the message boxes answered with OK while `armed` stays set. The state is
    // shared with the polls, so that a poll left over from a test finds it still there.
    struct BoxAnswers {
        bool armed = true;
        std::vector<std::wstring> texts;
    };
    // Call this before the click that may raise a box, and clear `armed` once the dialog has
    // returned. The caller shares the state with the waiting callback and can read the collected
    // texts afterwards.
    static std::shared_ptr<BoxAnswers> AnswerBoxes() {
        auto answers = std::make_shared<BoxAnswers>();
        Arm(answers);
        return answers;
    }
    static void Arm(const std::shared_ptr<BoxAnswers>& answers) {
        WhenBoxOpens([answers](CVexaMessageBoxImpl& box) {
            // Once disarmed, the callback neither answers the box nor waits for another, which
            // ends the chain.
            if (!answers->armed) {
                return;
            }
            answers->texts.push_back(box.m_strText);
            box.EndDialog(IDOK);
            // One wait serves one box, so the callback arms itself again for the next. Without
            // this a second box in the same operation would stay open and hold up the test.
            Arm(answers);
        });
    }
    // Copies the messages while the lock is held, so that tests can compare them without holding
    // it themselves.
    std::vector<phonesim::StoredSms> StoredSms() {
        auto lock = phone_.Store().Lock();
        std::vector<phonesim::StoredSms> all;
        for (const auto& [id, message] :
             phone_.Store().Section<phonesim::SmsSection>().Messages()) {
            all.push_back(message);
        }
        return all;
    }

    // Lets a test forbid device operations for a moment and allow them again.
    DeviceGuardState guard_;
    // Main window and owner of the edit dialogs. It records the messages sent to it, so tests can
    // read a kMessageSaved report after the dialog has closed.
    RecordingWindow host_;
};

// The script is registered first and runs once DoModal has opened the dialog, so its references to
// locals stay valid until DoModal returns. It goes from single ticks to all four rows and back to
// none, checking the tip's count and the select-all box along the way.
TEST_F(RecipientDialogsTest, RowsTickAloneByNameToggleByBoxAndFillSelectAll) {
    std::vector<SelectedRecipient> chosen;
    WhenOpen<CSelectContactOrNumber>([&](CSelectContactOrNumber& dialog) {
        // All, phone, SIM, favourites, ungrouped, then the groups.
        EXPECT_EQ(dialog.ClassItems().size(),
                  5u + static_cast<std::size_t>(session_->GetContactSystem()->GetGroupCount()));
        EXPECT_EQ(TextOf(dialog, choose::kClass), L"所有联系人");
        std::vector<std::wstring> rows = Rows(dialog);
        // The row order is not fixed, so the rows are compared sorted. Wide characters sort by
        // code, which puts Tom before 张三 and 张三 before 李四.
        std::sort(rows.begin(), rows.end());
        EXPECT_EQ(rows, (std::vector<std::wstring>{L"Tom|123", L"张三|13800138000",
                                                   L"张三|13900139000", L"李四|15000150000"}));
        EXPECT_EQ(TextOf(dialog, choose::kTip), L"已选择0个联系人");
        EXPECT_FALSE(SelectAllTicked(dialog));

        ClickName(dialog, 1);
        EXPECT_EQ(Ticks(dialog), (std::vector<int>{0, 1, 0, 0}));
        ClickBox(dialog, 2);
        EXPECT_EQ(Ticks(dialog), (std::vector<int>{0, 1, 1, 0}));
        EXPECT_TRUE(WaitFor([&] { return TextOf(dialog, choose::kTip) == L"已选择2个联系人"; }));
        // Rows 1 and 2 are ticked at this point. The click on the name of row 0 drops both, and
        // the count goes from 2 to 1.
        ClickName(dialog, 0);
        EXPECT_EQ(Ticks(dialog), (std::vector<int>{1, 0, 0, 0}));
        EXPECT_EQ(TextOf(dialog, choose::kTip), L"已选择1个联系人");
        // Row 0 is still ticked, so these three make four of four and the select-all box must tick
        // itself. Unticking row 3 afterwards must clear it again.
        for (int row : {1, 2, 3}) {
            ClickBox(dialog, row);
        }
        EXPECT_TRUE(WaitFor([&] { return SelectAllTicked(dialog); }));
        EXPECT_EQ(TextOf(dialog, choose::kTip), L"已选择4个联系人");
        ClickBox(dialog, 3);
        EXPECT_TRUE(WaitFor([&] { return !SelectAllTicked(dialog); }));

        // Three of four rows are ticked here, and select-all ticks the missing one rather than
        // clearing the others. Only the second click, made with all ticked, clears them.
        ClickNode(dialog, NodeOf(dialog, choose::kSelectAll));
        EXPECT_TRUE(WaitFor([&] { return Ticks(dialog) == std::vector<int>{1, 1, 1, 1}; }));
        EXPECT_EQ(TextOf(dialog, choose::kTip), L"已选择4个联系人");
        ClickNode(dialog, NodeOf(dialog, choose::kSelectAll));
        EXPECT_TRUE(WaitFor([&] { return Ticks(dialog) == std::vector<int>{0, 0, 0, 0}; }));
        EXPECT_EQ(TextOf(dialog, choose::kTip), L"已选择0个联系人");
        for (int row : {0, 1, 2}) {
            ClickBox(dialog, row);
        }
        EXPECT_TRUE(WaitFor([&] { return TextOf(dialog, choose::kTip) == L"已选择3个联系人"; }));
        SaveWindow(dialog, "choose_contacts_dialog");
        // Comes last because it ends the dialog, and the nodes read above belong to the open
        // window.
        ClickNode(dialog, NodeOf(dialog, choose::kOk));
    });
    CSelectContactOrNumber dialog;
    ASSERT_EQ(dialog.DoModal(), IDOK);
    std::vector<std::wstring> pairs;
    for (const SelectedRecipient& pair : dialog.SelectedRecipients()) {
        pairs.push_back(pair.name + L"<" + pair.number + L">");
    }
    ASSERT_EQ(pairs.size(), 3u);
    // The selection stays readable after the window has closed. Three recipients have the indices
    // 0 to 2, and an index equal to the count gives null.
    EXPECT_EQ(dialog.GetSelectedAt(3), nullptr);
    EXPECT_NE(dialog.GetSelectedAt(2), nullptr);
}

// The search looks at name and number joined, which "三1" shows: it ends one and begins the other,
// and hits both rows of 张三. "138" finds one number and "13" two, while "tom" finds nothing because
// case counts.
TEST_F(RecipientDialogsTest, SearchFiltersCaseSensitivelyAndAClassChangeClearsSearchAndTicks) {
    std::vector<std::wstring> boxes;
    WhenOpen<CSelectContactOrNumber>([&](CSelectContactOrNumber& dialog) {
        struct Case {
            const wchar_t* text;
            int rows;
        };
        for (const Case& c :
             {Case{L"138", 1}, Case{L"13", 2}, Case{L"三1", 2}, Case{L"tom", 0}, Case{L"Tom", 1}}) {
            dialog.searchBox.SetText(c.text);
            EXPECT_TRUE(WaitFor([&] { return dialog.rowCount == c.rows; }))
                << QString::fromWCharArray(c.text).toStdString() << " " << dialog.rowCount;
        }
        dialog.searchBox.SetText(L"13");
        ASSERT_TRUE(WaitFor([&] { return dialog.rowCount == 2; }));
        // Leaves a tick and a search text behind, so that the class change below has both to
        // clear.
        ClickName(dialog, 0);
        ASSERT_EQ(dialog.checkedCount, 1);

        // Registered before the click, because the list runs its own loop and has to be answered
        // from inside it. Row 1 is the second class, and m_bDone ends the loop with that row
        // chosen.
        WhenOpen<CVexaComboPopupList>([](CVexaComboPopupList& list) {
            list.m_nSelected = 1;  // the phone's contacts
            list.m_bDone = TRUE;
        });
        ClickNode(dialog, NodeOf(dialog, choose::kClass));
        EXPECT_TRUE(WaitFor([&] { return TextOf(dialog, choose::kClass) == L"手机联系人"; }));
        EXPECT_EQ(dialog.searchBox.GetText(), L"");
        // The search for "13" had left two rows. With its text cleared all four are back, since
        // every test contact belongs to the phone class.
        EXPECT_EQ(dialog.rowCount, 4);
        EXPECT_EQ(dialog.checkedCount, 0);
        EXPECT_EQ(Ticks(dialog), (std::vector<int>{0, 0, 0, 0}));

        // OK with nothing ticked asks for a choice and keeps the dialog open.
        WhenBoxOpens([&](CVexaMessageBoxImpl& box) {
            boxes.push_back(box.m_strText);
            box.EndDialog(IDOK);
        });
        ClickNode(dialog, NodeOf(dialog, choose::kOk));
        // Waits until the box has been both recorded and closed, so that HasEnded is asked about
        // the dialog after its OK handling.
        EXPECT_TRUE(WaitFor([&] { return !boxes.empty() && !OpenBox(); }));
        EXPECT_FALSE(dialog.HasEnded());
        ClickNode(dialog, NodeOf(dialog, choose::kCancel));
    });
    CSelectContactOrNumber dialog;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(boxes, std::vector<std::wstring>{L"请先选择联系人！"});
}

// Each round opens a dialog in one mode and reads title, message and candidate count while it is
// open, then checks after its end that the shared candidate list is gone.
TEST_F(RecipientDialogsTest, TheTitleFollowsTheModeAndTheCandidatesLiveWithTheDialog) {
    struct Case {
        int mode;
        const wchar_t* title;
    };
    for (const Case& c : {Case{0, L"新建信息"}, Case{1, L"转发信息"}, Case{2, L"编辑信息"}}) {
        std::wstring title;
        std::wstring message;
        std::size_t candidates = 0;
        WhenOpen<CSmsEditDlg>([&](CSmsEditDlg& dialog) {
            title = TextOf(dialog, edit::kLayout);
            message = dialog.quickReply.GetText();
            // The global pointer is tested first, so that a missing list shows up as a count of 0
            // instead of a crash.
            candidates = g_recipientCandidates ? g_recipientCandidates->candidates.size() : 0;
            dialog.EndDialog(IDCANCEL);
        });
        {
            CSmsEditDlg dialog(&host_, c.mode);
            // Set before DoModal, and expected in the compose box once the dialog is open.
            dialog.messageText = L"转发的内容";
            EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        }
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(message, L"转发的内容");
        // The count is by number and not by contact: 张三 has two numbers, 李四 and Tom one each.
        EXPECT_EQ(candidates, 4u) << "each dialog builds the list afresh";
        EXPECT_EQ(g_recipientCandidates, nullptr);
    }
}

TEST_F(RecipientDialogsTest, ChosenContactsAreAppendedLastFirstAfterASeparator) {
    std::vector<std::wstring> texts;
    std::vector<std::wstring> order;
    WhenOpen<CSmsEditDlg>([&](CSmsEditDlg& dialog) {
        // Cancelled: only the missing separator is added.
        WhenOpen<CSelectContactOrNumber>(
            [](CSelectContactOrNumber& chooser) { chooser.EndDialog(IDCANCEL); });
        // The click returns only after the chooser has closed, so the field can be read on the
        // next line. "Tom<123>" has become "Tom<123>;" by then although nothing was chosen.
        ClickNode(dialog, NodeOf(dialog, edit::kChooseContacts));
        texts.push_back(dialog.recipientEdit.GetWindowText());
        WhenOpen<CSelectContactOrNumber>([&](CSelectContactOrNumber& chooser) {
            for (int row : {0, 1, 2}) {
                ClickBox(chooser, row);
                // Builds the expected entry from the row itself, since the row order is not fixed:
                // "Tom|123" becomes "Tom<123>;".
                const std::wstring pair = Rows(chooser)[row];
                order.push_back(pair.substr(0, pair.find(L'|')) + L"<" +
                                pair.substr(pair.find(L'|') + 1) + L">;");
            }
            ClickNode(chooser, NodeOf(chooser, choose::kOk));
        });
        ClickNode(dialog, NodeOf(dialog, edit::kChooseContacts));
        texts.push_back(dialog.recipientEdit.GetWindowText());
        long start = 0;
        long end = 0;
        dialog.recipientEdit.GetSel(start, end);
        // The caret ends up behind the last inserted entry, ready for more typing.
        EXPECT_EQ(end, dialog.recipientEdit.GetTextLength());
        dialog.EndDialog(IDCANCEL);
    });
    CSmsEditDlg dialog(&host_);
    dialog.recipientsText = L"Tom<123>";
    dialog.DoModal();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], L"Tom<123>;");
    // The rows A, B, C of the chooser come out as C, B, A.
    ASSERT_EQ(order.size(), 3u);
    // The text already ended in a separator from the cancelled round, so no second one stands
    // before the new entries.
    EXPECT_EQ(texts[1], L"Tom<123>;" + order[2] + order[1] + order[0]);
}

TEST_F(RecipientDialogsTest, ANewMessageToTwoChosenContactsReachesThePhone) {
    std::shared_ptr<BoxAnswers> answers;
    WhenOpen<CSmsEditDlg>([&](CSmsEditDlg& dialog) {
        // Takes out the pause between two recipients, so that the test does not have to wait for
        // it.
        dialog.quickReply.SetRecipientPauseMs(0);
        WhenOpen<CSelectContactOrNumber>([&](CSelectContactOrNumber& chooser) {
            for (int row = 0; row < chooser.rowCount; ++row) {
                const std::wstring pair = Rows(chooser)[row];
                // The two rows are picked by content because their positions may differ from run
                // to run.
                if (pair == L"李四|15000150000" || pair == L"Tom|123") {
                    ClickBox(chooser, row);
                }
            }
            ClickNode(chooser, NodeOf(chooser, choose::kOk));
        });
        ClickNode(dialog, NodeOf(dialog, edit::kChooseContacts));
        dialog.quickReply.SetText(L"周末见");
        // Must be armed before the click on send, since the boxes that sending raises have to be
        // answered while it runs.
        answers = AnswerBoxes();
        ClickNode(dialog.quickReply, NodeOf(dialog.quickReply, quick_reply_skin::kSend));
    });
    CSmsEditDlg dialog(&host_);
    // The script does not call EndDialog, so the return value shows that sending closed the dialog
    // by itself.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL) << "sending ends the dialog";
    answers->armed = false;
    std::vector<std::string> numbers;
    for (const phonesim::StoredSms& sms : StoredSms()) {
        EXPECT_EQ(sms.text, "周末见");
        numbers.push_back(sms.number);
    }
    // The chooser inserts the last row first and the row order varies, so the numbers are sorted.
    // As text, "123" comes before "15000150000".
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (std::vector<std::string>{"123", "15000150000"}));
    const auto* report = host_.Last(CSmsEditDlg::kMessageSaved);
    ASSERT_NE(report, nullptr);
    // lParam carries the dialog's mode, 0 for a new message. wParam points to the outcome, whose
    // state is 0 for a sent message and 1 for a saved draft.
    EXPECT_EQ(report->lParam, 0);
    EXPECT_EQ(reinterpret_cast<const QuickReplyOutcome*>(report->wParam)->state, 0);
}

// Follows the draft id from the dialog's field into the compose box, through the save, and out
// again in the report to the host window.
TEST_F(RecipientDialogsTest, AnEditedDraftKeepsItsIdUpToTheOpener) {
    const std::int64_t draft = AddSms("13700000000", "旧草稿", 1700000000000, 3);
    // Run after the draft has been stored on the phone and before the dialog opens; a result of 0
    // is success.
    ASSERT_EQ(session_->GetShortMsgSystem()->ListAll(), 0);
    std::shared_ptr<BoxAnswers> answers;
    WhenOpen<CSmsEditDlg>([&](CSmsEditDlg& dialog) {
        EXPECT_EQ(dialog.quickReply.editMode, 2);
        EXPECT_EQ(dialog.quickReply.draftId, static_cast<std::uint64_t>(draft));
        dialog.quickReply.SetText(L"新草稿");
        answers = AnswerBoxes();
        ClickNode(dialog.quickReply, NodeOf(dialog.quickReply, quick_reply_skin::kSave));
        // The report has to arrive before the script closes the dialog, or the save could be cut
        // short.
        EXPECT_TRUE(WaitFor([&] { return host_.Count(CSmsEditDlg::kMessageSaved) == 1; }));
        dialog.EndDialog(IDCANCEL);
    });
    CSmsEditDlg dialog(&host_, CSmsEditDlg::kModeEdit);
    dialog.draftId = static_cast<std::uint64_t>(draft);
    dialog.recipientsText = L"13700000000";
    dialog.messageText = L"旧草稿";
    dialog.DoModal();
    answers->armed = false;
    const auto* report = host_.Last(CSmsEditDlg::kMessageSaved);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->lParam, 2);
    const auto* outcome = reinterpret_cast<const QuickReplyOutcome*>(report->wParam);
    EXPECT_EQ(outcome->state, 1);
    EXPECT_EQ(outcome->draftId, draft);
    const std::vector<phonesim::StoredSms> stored = StoredSms();
    // SetUp removed all messages, so the draft is the only one that may be there. A save that lost
    // the id would leave two.
    ASSERT_EQ(stored.size(), 1u) << "the draft was rewritten, not added";
    EXPECT_EQ(stored[0].text, "新草稿");
}

TEST_F(RecipientDialogsTest, ARefusedOperationEndsTheDialogAfterSayingSo) {
    std::shared_ptr<BoxAnswers> answers;
    WhenOpen<CSmsEditDlg>([&](CSmsEditDlg& dialog) {
        answers = AnswerBoxes();
        dialog.quickReply.SetText(L"你好");
        // The ban covers only the click, so opening the dialog and filling in the message happen
        // under normal conditions.
        guard_.ForbidOperations();
        ClickNode(dialog.quickReply, NodeOf(dialog.quickReply, quick_reply_skin::kSend));
        guard_.AllowOperations();
    });
    CSmsEditDlg dialog(&host_);
    dialog.recipientsText = L"123";
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    answers->armed = false;
    // One box and no more: the refusal is told once, the dialog then ends without help from the
    // script, and nothing reaches the phone.
    EXPECT_EQ(answers->texts, std::vector<std::wstring>{L"操作失败"});
    EXPECT_TRUE(StoredSms().empty());
}

TEST_F(RecipientDialogsTest, TheCompletionPopupOpensUnderTheTypedName) {
    WhenOpen<CSmsEditDlg>([&](CSmsEditDlg& dialog) {
        dialog.recipientEdit.SetFocus();
        dialog.recipientEdit.SetWindowText(L"z");
        // Puts the caret behind the "z", so that the typed "h" makes the token "zh", which begins
        // the reading of 张三 and matches both of his numbers.
        dialog.recipientEdit.SetSel(1, 1);
        // Typing the "h" does not return while the pop-up is open, so the checks are queued
        // beforehand and run inside the pop-up's loop.
        Soon([&] {
            CPopupContactWnd* popup = dialog.recipientEdit.popup;
            ASSERT_NE(popup, nullptr);
            EXPECT_EQ(popup->RowCount(), 2);
            QImage picture = dialog.GetWidget()->grab().toImage();
            RECT dialogRect{};
            RECT popupRect{};
            dialog.GetWindowRect(&dialogRect);
            popup->GetWindowRect(&popupRect);
            QPainter painter(&picture);
            // The pop-up is a window of its own and is missing from the dialog's picture. It is
            // painted in at the difference of the two screen positions.
            painter.drawImage(
                QPoint(popupRect.left - dialogRect.left, popupRect.top - dialogRect.top),
                popup->GetWidget()->grab().toImage());
            painter.end();
            EXPECT_TRUE(ui::test::SaveArtifact(picture, QStringLiteral("sms_edit_dialog")));
            // The key goes to the field, which keeps the focus while the pop-up is open. It takes
            // the first row, closes the pop-up and so lets TypeText return.
            QTest::keyClick(dialog.recipientEdit.GetWidget(), Qt::Key_Return);
        });
        TypeText(dialog.recipientEdit.GetWidget(), QStringLiteral("h"));
        EXPECT_EQ(dialog.recipientEdit.GetWindowText(), L"张三<13800138000>;");
        dialog.EndDialog(IDCANCEL);
    });
    CSmsEditDlg dialog(&host_);
    dialog.DoModal();
}

}  // namespace
}  // namespace vexa::messages::test
