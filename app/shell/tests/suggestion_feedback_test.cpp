// The feedback form against the simulated web site, on the offscreen screen: contact checks as
// a table, the form body with every value encoded, what the site receives with and without a
// phone, and the failures (empty answer, status 500, a stalled server) that end in 1040.
#include <gtest/gtest.h>

#include <string>

#include "app/shell/suggestion_feedback_dlg.h"
#include "app/ui/message_box.h"
#include "app/ui/tests/popup_driver.h"
#include "app/ui/tests/test_skins.h"
#include "servicesim/services/feedback_service.h"
#include "testsupport/service_simulator_fixture.h"

namespace vexa::shell {
namespace {

using app::test::ClickNode;
using app::test::SaveWindow;
using app::test::WhenBoxOpens;
using app::test::WhenOpen;
using servicesim::Fault;
using ui::test::FlushDeletes;

// ValidateContact reads the chosen way's display text from `type` and overwrites it with the
// site's key only when the contact passes. A refused contact leaves `type` alone and sets the
// message number in `failure`. The phone way takes a hyphen but not a space, and the mail way
// needs something before the "@".
TEST(FeedbackContact, IsCheckedAgainstTheChosenWay) {
    const struct {
        std::wstring value;
        std::wstring way;
        bool accepted;
        std::wstring type;  // after the check
        unsigned failure;
    } cases[] = {
        {L"12345", L"QQ", true, L"qq", 0},          {L"12a", L"QQ", false, L"QQ", 867},
        {L"010-1234", L"电话", true, L"mobile", 0}, {L"010 1234", L"电话", false, L"电话", 1145},
        {L"a@b", L"邮箱", true, L"email", 0},       {L"@b", L"邮箱", false, L"邮箱", 1149},
    };
    for (const auto& c : cases) {
        // The way goes in through a copy made for each row, because the check writes to it.
        std::wstring type = c.way;
        unsigned failure = 0;
        EXPECT_EQ(ValidateContact(c.value, type, failure), c.accepted);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(failure, c.failure);
    }
}

// The nine categories are posted in groups of three, so categories[4], the fifth, is the second of
// the source group: info[source][2]. With four fields about the phone, text and program and two
// for the contact, that makes the 15 fields counted below.
TEST(FeedbackBody, EncodesEveryValueAndKeepsItsSpaces) {
    FeedbackRecord record;
    record.phoneType = L"K1 Pro";
    record.freeText = L"a & b=c 你好\n+%";
    record.programVersion = L"1.0.1.0";
    record.categories[4] = L"应用程序质量差";
    record.contactType = L"QQ";
    const std::string body = BuildFeedbackBody(record);
    // Spaces must travel as %20. The text also holds a real "+", which a form decoder reads as a
    // space unless it is encoded.
    EXPECT_EQ(body.find(' '), std::string::npos);
    // rfind with position 0 can match only at the start, so this compares the beginning of the
    // body. The brackets in the field names are encoded too.
    EXPECT_EQ(body.rfind("info%5Bphonetype%5D=K1%20Pro&info%5Bortherques%5D=a%20%26%20b%3Dc%20", 0),
              0u)
        << body;
    const auto fields = servicesim::DecodeForm(body);
    EXPECT_EQ(fields.size(), 15u) << "an \"&\" in a text adds no field";
    EXPECT_EQ(fields.at("info[ortherques]"), "a & b=c 你好\n+%");
    EXPECT_EQ(fields.at("info[source][2]"), "应用程序质量差");
    // The body carries the contact type exactly as the record holds it; turning it into the site's
    // key is ValidateContact's work.
    EXPECT_EQ(fields.at("info[cnt_type]"), "QQ");
    EXPECT_EQ(fields.at("info[cnt_value]"), "");
}

// Each test needs the product skin, since it finds the dialog's nodes by their skin names. If
// loading fails, gtest skips the test body but still runs TearDown.
class FeedbackDialogTest : public test::ServiceSimulatorTest {
  protected:
    void SetUp() override {
        ServiceSimulatorTest::SetUp();
        ASSERT_TRUE(app::LoadAppSkin(app::test::ProductSkinPath()));
    }
    void TearDown() override {
        FlushDeletes();
        ServiceSimulatorTest::TearDown();
    }
    static IPlugin* Node(CSuggestionFeedbackDlg& dialog, const wchar_t* name) {
        return GetPluginByName(dialog.GetSafeHwnd(), name);
    }
    // EXPECT_EQ does not stop the test, so an empty list is guarded before the first entry is
    // read. The empty map then makes the caller's at() throw, which fails the test too.
    std::map<std::string, std::string> OnlySubmission() {
        const auto submissions = services_.Feedback().Submissions();
        EXPECT_EQ(submissions.size(), 1u);
        return submissions.empty() ? std::map<std::string, std::string>() : submissions[0].fields;
    }
};

// DoModal blocks until the dialog closes, so the user's part is registered beforehand and runs
// inside the modal loop.
TEST_F(FeedbackDialogTest, WithoutAPhoneTheTypedFormReachesTheSite) {
    CSuggestionFeedbackDlg dialog;
    // Returning false means that no phone answers; the type field then stays empty and editable.
    // The hook must be set before DoModal, as its result already shows when the dialog opens.
    dialog.m_readPhone = [](std::wstring&, std::wstring&) { return false; };
    WhenOpen<CSuggestionFeedbackDlg>([&](CSuggestionFeedbackDlg& d) {
        EXPECT_TRUE(d.PhoneTypeEdit().IsWindowEnabled());
        EXPECT_EQ(d.PhoneTypeEdit().GetWindowText(), L"");
        d.PhoneTypeEdit().SetWindowText(L"K1 Pro");
        d.FreeTextEdit().SetWindowText(L"连接 很慢 & 常断开");
        ClickNode(d, Node(d, L"checkbox_5"));
        // The picture is taken before the submission, because a successful one closes the dialog.
        SaveWindow(d, "feedback_dialog");
        ClickNode(d, Node(d, L"Submit_Btn"));
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    const auto submissions = services_.Feedback().Submissions();
    ASSERT_EQ(submissions.size(), 1u);
    EXPECT_EQ(submissions[0].contentType, "application/x-www-form-urlencoded; charset=UTF-8");
    const auto& fields = submissions[0].fields;
    EXPECT_EQ(fields.at("info[phonetype]"), "K1 Pro");
    EXPECT_EQ(fields.at("info[ortherques]"), "连接 很慢 & 常断开");
    EXPECT_EQ(fields.at("info[fireware]"), "");
    EXPECT_EQ(fields.at("info[pcversion]"), "1.0.1.0");
    // Categories that were not ticked are still posted, with empty values; at() throws if a key is
    // missing.
    for (const char* key :
         {"info[connect][1]", "info[connect][2]", "info[connect][3]", "info[source][1]",
          "info[source][3]", "info[fun][1]", "info[fun][2]", "info[fun][3]"}) {
        EXPECT_EQ(fields.at(key), "") << key;
    }
    EXPECT_EQ(fields.at("info[source][2]"), "应用程序质量差");
    EXPECT_EQ(fields.at("info[cnt_type]"), "QQ") << "an empty contact keeps the way's own text";
    EXPECT_EQ(fields.at("info[cnt_value]"), "");
}

TEST_F(FeedbackDialogTest, AConnectedPhoneFillsTheTypeAndABadContactStopsTheSubmission) {
    CSuggestionFeedbackDlg dialog;
    dialog.m_readPhone = [](std::wstring& type, std::wstring& firmware) {
        type = L"VEXA K1";
        firmware = L"K1_V1.2.3_20260101";
        return true;
    };
    std::wstring complaint;
    WhenOpen<CSuggestionFeedbackDlg>([&](CSuggestionFeedbackDlg& d) {
        EXPECT_FALSE(d.PhoneTypeEdit().IsWindowEnabled());
        EXPECT_EQ(d.PhoneTypeEdit().GetWindowText(), L"VEXA K1");
        d.ContactEdit().SetWindowText(L"12a");
        // The handler has to be in place before the click. The complaint is compared right after
        // it, so the box must open and close while the click is being handled.
        WhenBoxOpens([&](CVexaMessageBoxImpl& box) {
            complaint = box.m_strText;
            box.EndDialog(IDOK);
        });
        ClickNode(d, Node(d, L"Submit_Btn"));
        EXPECT_EQ(complaint, L"QQ号不符合要求。");
        EXPECT_TRUE(services_.Feedback().Submissions().empty()) << "nothing is sent";
        // After the refusal the dialog is still open and takes a second try. Way 1 is the phone
        // number, which accepts the hyphen and reaches the site as "mobile".
        d.SelectContactWay(1);
        d.ContactEdit().SetWindowText(L"010-1234");
        ClickNode(d, Node(d, L"Submit_Btn"));
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    const auto fields = OnlySubmission();
    EXPECT_EQ(fields.at("info[phonetype]"), "VEXA K1");
    EXPECT_EQ(fields.at("info[fireware]"), "K1_V1.2.3_20260101");
    EXPECT_EQ(fields.at("info[cnt_type]"), "mobile");
    EXPECT_EQ(fields.at("info[cnt_value]"), "010-1234");
}

TEST_F(FeedbackDialogTest, AnUnusableAnswerEndsWithTheNetworkMessage) {
    // The short limit ends the stalled case after about a second without data.
    WriteSettings("[network]\nLowSpeedTimeout=1\n");
    for (const Fault fault : {Fault::kEmptyBody, Fault::kError500, Fault::kStall}) {
        services_.Faults().Set({fault, "zufeedback"});
        CSuggestionFeedbackDlg dialog;
        dialog.m_readPhone = [](std::wstring&, std::wstring&) { return false; };
        std::wstring title, shown;
        WhenOpen<CSuggestionFeedbackDlg>([&](CSuggestionFeedbackDlg& d) {
            // The box opens while the dialog's own handler is still running, so its handler is
            // registered from inside that one.
            WhenBoxOpens([&](CVexaMessageBoxImpl& box) {
                title = box.m_strTitle;
                shown = box.m_strText;
                box.EndDialog(IDOK);
            });
            ClickNode(d, Node(d, L"Submit_Btn"));
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL) << static_cast<int>(fault);
        EXPECT_EQ(title, L"意见反馈");
        EXPECT_EQ(shown, L"网络异常,提交失败") << static_cast<int>(fault);
        // The next round must meet only its own fault.
        services_.Faults().Clear();
    }
}

}  // namespace
}  // namespace vexa::shell
