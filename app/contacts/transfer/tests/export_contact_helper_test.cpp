/*
 * Runs the CSV and vCard exports against a simulated phone and checks the message shown, the file
 * written and what a cancel or a failure leaves behind. Helper() ties an export helper to the
 * fixture's fake chooser and to the first contacts of the loaded list; Run() executes the command
 * while a timer closes the boxes and collects their texts. The cancel tests also hold a phone
 * request at a gate, so that the click falls at a known contact.
 */
#include "app/contacts/transfer/export_contact_helper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/contacts/transfer/tests/transfer_phone.h"
#include "outside/brisk/brisk.h"

namespace vexa::contacts::test {
namespace {

constexpr std::uint8_t kFullRecord = 35;

class ExportContactTest : public ContactTransferTest {
  protected:
    ExportContactTest() : ContactTransferTest("127.0.63.1") {}

    void SetUp() override {
        ContactTransferTest::SetUp();
        LoadContacts();
    }

    CExportContactHelper Helper(const std::string& file, int count) {
        // The chooser belongs to the fixture and is shared, so a later Helper call changes the
        // answer for earlier helpers too; run each export before building the next helper.
        CExportContactHelper helper(nullptr);
        helper.m_pChooser = &chooser_;
        helper.m_selected = FirstContacts(count);
        chooser_.savePath = file.empty() ? L"" : WidePathOf(file);
        return helper;
    }

    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static std::size_t LineCount(const std::string& text) {
        std::size_t lines = 0;
        // Steps over both characters of a found pair, so "a\r\nb\r\n" counts 2. A lone line feed
        // is not counted, nor is text after the last pair.
        for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) {
            ++lines;
        }
        return lines;
    }
    int VCardCount(const std::string& file) {
        VCardList list;
        EXPECT_TRUE(list.Load(WidePathOf(file).c_str()));
        return list.GetCount();
    }
};

TEST_F(ExportContactTest, AnAnswerThatIsNoCsvOrVcfFileEndsSilently) {
    for (const char* answer : {"", "contacts.txt", "contacts.csv.bak"}) {
        CExportContactHelper helper = Helper(answer, 3);
        EXPECT_TRUE(Run([&] { helper.ExportCsv(); }).empty()) << answer;
        EXPECT_TRUE(Run([&] { helper.ExportVcf(); }).empty()) << answer;
    }
    for (const char* file : {"contacts.txt", "contacts.csv.bak", ".csv", ".vcf"}) {
        EXPECT_FALSE(std::filesystem::exists(PathOf(file))) << file;
    }
    EXPECT_EQ(chooser_.titles.front(), L"保存");
    EXPECT_EQ(chooser_.filters[0], L"CSV File|*.csv");
    EXPECT_EQ(chooser_.filters[1], L"VCF File|*.vcf");
}

TEST_F(ExportContactTest, ExportsTheSelectionWithTheDefaultExtension) {
    CExportContactHelper csv = Helper("all", 10);  // no extension: ".csv" is added
    EXPECT_EQ(Run([&] { csv.ExportCsv(); }), (std::vector<std::string>{"导出10个联系人"}));
    // One header and ten rows make 11; this is a lower bound because a line break inside a field
    // would be counted as well.
    EXPECT_GE(LineCount(Read(PathOf("all.csv"))), 11u);

    CExportContactHelper vcf = Helper("ALL.VCF", 10);
    EXPECT_EQ(Run([&] { vcf.ExportVcf(); }), (std::vector<std::string>{"导出10个联系人"}));
    EXPECT_EQ(VCardCount("ALL.VCF"), 10);
    for (Contact* contact : vcf.m_selected) {
        EXPECT_TRUE(contact->IsLoadDetail());
    }
}

TEST_F(ExportContactTest, AnEmptySelectionWritesAHeaderOrAnEmptyList) {
    CExportContactHelper csv = Helper("none.csv", 0);
    EXPECT_EQ(Run([&] { csv.ExportCsv(); }), (std::vector<std::string>{"导出0个联系人"}));
    EXPECT_EQ(LineCount(Read(PathOf("none.csv"))), 1u);
    CExportContactHelper vcf = Helper("none.vcf", 0);
    EXPECT_EQ(Run([&] { vcf.ExportVcf(); }), (std::vector<std::string>{"导出0个联系人"}));
    EXPECT_TRUE(std::filesystem::exists(PathOf("none.vcf")));
    EXPECT_EQ(VCardCount("none.vcf"), 0);
}

// The third contact's record is held until the cancel button was pressed.
class ExportCancelTest : public ExportContactTest {
  protected:
    std::vector<std::string> CancelAfterThree(const std::function<void()>& command,
                                              std::wstring* rate) {
        // The gate counts from its creation, so requests made in SetUp do not shift the third one.
        // Two contacts are done while it is held, which gives the rate "2/10".
        RequestGate& gate = GateRequests(module_contact, kFullRecord);
        gate.Hold(3);
        QTimer poll;
        bool clicked = false;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            CVexaProgressDlg* dlg = OpenProgress();
            // The timer goes on firing after the click, so the flag limits this to one press. The
            // gate is opened last: opened earlier, the export could move on to further contacts
            // before the cancel.
            if (!clicked && dlg && gate.Reached()) {
                clicked = true;
                *rate = app::test::TextOf(*dlg, L"progress_rate");
                app::test::ClickNode(*dlg, app::test::NodeOf(*dlg, L"cancel_button"));
                gate.Open();
            }
        });
        poll.start(5);
        return Run(command);
    }
};

TEST_F(ExportCancelTest, ACancelledCsvExportLeavesNoFile) {
    CExportContactHelper helper = Helper("cut.csv", 10);
    std::wstring rate;
    EXPECT_EQ(CancelAfterThree([&] { helper.ExportCsv(); }, &rate),
              (std::vector<std::string>{"导出已取消"}));
    EXPECT_EQ(rate, L"2/10");
    EXPECT_FALSE(std::filesystem::exists(PathOf("cut.csv")));
}

TEST_F(ExportCancelTest, ACancelledVcardExportKeepsTheContactsConverted) {
    CExportContactHelper helper = Helper("cut.vcf", 10);
    std::wstring rate;
    // The third record was already requested when the button was pressed; it is still received and
    // converted, so 3 are kept although the rate stood at 2.
    EXPECT_EQ(CancelAfterThree([&] { helper.ExportVcf(); }, &rate),
              (std::vector<std::string>{"导出3个联系人，导出已取消"}));
    EXPECT_EQ(VCardCount("cut.vcf"), 3);
}

TEST_F(ExportContactTest, ARecordThatCannotBeLoadedFailsTheExportWithoutAFile) {
    for (const char* file : {"fail.csv", "fail.vcf"}) {
        CExportContactHelper helper = Helper(file, 5);
        {
            // The third contact is deleted after the selection was made, so the helper still holds
            // it while the phone no longer has its record. The block gives the lock back before
            // the export starts.
            auto lock = phone_.Store().Lock();
            phone_.Store().Section<phonesim::ContactsSection>().DeleteContact(
                static_cast<std::int64_t>(helper.m_selected[2]->GetId()));
        }
        const bool csv = std::string(file).ends_with(".csv");
        EXPECT_EQ(Run([&] { csv ? helper.ExportCsv() : helper.ExportVcf(); }),
                  (std::vector<std::string>{"导出失败"}))
            << file;
        EXPECT_FALSE(std::filesystem::exists(PathOf(file))) << file;
        // Brings the list in line with the phone again; otherwise the next round would select the
        // contact deleted in this one.
        LoadContacts();
    }
}

TEST_F(ExportContactTest, WithoutAConnectedSessionNothingHappens) {
    CExportContactHelper helper = Helper("x.csv", 3);
    bridge_->CloseSession();
    EXPECT_TRUE(Run([&] { helper.ExportCsv(); }).empty());
    EXPECT_FALSE(std::filesystem::exists(PathOf("x.csv")));
}

}  // namespace
}  // namespace vexa::contacts::test
