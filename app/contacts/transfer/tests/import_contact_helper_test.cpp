/*
 * Imports vCard and CSV files into a simulated phone whose contacts were cleared, then checks
 * three sides of each run: the messages shown, the requests the phone received and what its store
 * holds afterwards. ImportVcf() and ImportCsv() build a new helper for each run, let the shared
 * fake chooser answer with the given files and return the messages with the two result flags.
 * Request gates stop a create request in flight, so that progress can be read or a cancel pressed
 * at a known batch. Request counts are meaningful because SetUp clears the request record after
 * its own loading.
 */
#include "app/contacts/transfer/import_contact_helper.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/contacts/transfer/tests/transfer_phone.h"
#include "outside/jotter/jotter.h"
#include "testsupport/open_wifi_session.h"

namespace vexa::contacts::test {
namespace {

constexpr std::uint8_t kCreate = 2;

// A vCard file of `count` contacts "Name<i>" with one mobile number each, in the group.
std::string Cards(int count, const std::string& group = "", int first = 0) {
    // Contact i gets the number 1390000 followed by 1000 + i, so i = 0 gives 13900001000 and i =
    // 24 gives 13900001024; the numbers stay distinct and of equal length for i below 9000.
    // Without a group the CATEGORIES line is left out, so no group comes into play.
    std::string text;
    for (int i = first; i < first + count; ++i) {
        text += "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Name" + std::to_string(i) +
                ";;;;\r\nTEL;TYPE=CELL:1390000" + std::to_string(1000 + i) + "\r\n" +
                (group.empty() ? "" : "CATEGORIES:" + group + "\r\n") + "END:VCARD\r\n";
    }
    return text;
}

class ImportContactTest : public ContactTransferTest {
  protected:
    ImportContactTest() : ContactTransferTest("127.0.64.1") {}

    // Calls the session fixture directly, past ContactTransferTest::SetUp, and repeats that
    // method's steps around the store changes. A step added there must be added here too.
    void SetUp() override {
        SimulatedWifiSessionTest::SetUp();  // the phone's store is set before the session reads it
        ASSERT_EQ(LKW_Init(), 1);
        ASSERT_TRUE(app::LoadAppSkin(app::test::ProductSkinPath()));
        contacts_ = session_->GetContactSystem();
        {
            auto lock = phone_.Store().Lock();
            auto& section = phone_.Store().Section<phonesim::ContactsSection>();
            section.DeleteAllContacts();
            // Loops over a copy of the group map, because deleting from the map being walked would
            // invalidate the iteration. Coworkers, Family and Friends are still on the phone
            // afterwards, as the group names expected in the batch test show.
            for (const auto& [id, group] : std::map(section.Groups())) {
                section.DeleteGroup(id);
            }
            phonesim::PhoneGroup colleagues;  // beside the phone's own groups
            colleagues.name = "colleagues";
            section.AddGroup(colleagues);
        }
        // Loading after the deletion gives the session the emptied list. The requests this causes
        // are then dropped, so the tests count from zero.
        LoadContacts();
        phone_.Requests().Clear();
    }

    void Answer(CImportContactHelper& helper, const std::vector<std::string>& files) {
        helper.m_pChooser = &chooser_;
        // The chooser is shared by all runs of a test, so the files of the previous run have to go
        // first.
        chooser_.openPaths.clear();
        for (const std::string& file : files) {
            chooser_.openPaths.push_back(WidePathOf(file));
        }
    }

    // Both flags start as false and are handed to the import by reference, so a run that ends
    // early leaves them false. The import takes groups first and contacts second, while the reload
    // sink records contacts first; keep the two orders apart.
    struct Outcome {
        std::vector<std::string> messages;
        bool groupsCreated = false;
        bool contactsImported = false;
    };
    Outcome ImportVcf(const std::vector<std::string>& files, const char* screenshot = nullptr) {
        CImportContactHelper helper(nullptr, &reload_);
        Answer(helper, files);
        Outcome outcome;
        outcome.messages = Run(
            [&] { helper.ImportVcf(outcome.groupsCreated, outcome.contactsImported); }, screenshot);
        return outcome;
    }
    Outcome ImportCsv(const std::string& file) {
        CImportContactHelper helper(nullptr, &reload_);
        Answer(helper, {file});
        Outcome outcome;
        outcome.messages =
            Run([&] { helper.ImportCsv(outcome.groupsCreated, outcome.contactsImported); });
        return outcome;
    }
};

using Texts = std::vector<std::string>;

TEST_F(ImportContactTest, CreatesMissingGroupsThenContactsInBatchesOfTen) {
    folders_.WriteFile("a.vcf", Cards(25, "Colleagues"));
    // Each create request waits until the progress it follows was read.
    struct Stop {
        RequestGate* gate;
        std::wstring rate;
        int ticks = 0;
        bool done = false;
    } stops[3];
    // Each new gate wraps the handler registered before it, so every create request passes all
    // three and each gate counts them all. With holds at 1, 2 and 3, the first request stops at
    // gate 0, the second at gate 1 and the third at gate 2.
    for (int i = 0; i < 3; ++i) {
        stops[i].gate = &GateRequests(module_contact, kCreate);
        stops[i].gate->Hold(i + 1);
    }
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        CVexaProgressDlg* dlg = OpenProgress();
        // Finished stops are skipped and the loop breaks at the first unfinished one, so each tick
        // serves one stop and the stops are taken in order.
        for (int i = 0; dlg && i < 3; ++i) {
            Stop& stop = stops[i];
            if (stop.done) {
                continue;
            }
            if (stop.gate->Reached() && ++stop.ticks >= 3) {  // the posted progress has arrived
                stop.rate = app::test::TextOf(*dlg, L"progress_rate");
                if (i == 0) {
                    ui::test::SaveArtifact(dlg->GetWidget()->grab().toImage(),
                                           "contact_import_progress");
                }
                stop.done = true;
                stop.gate->Open();
            }
            break;
        }
    });
    poll.start(5);
    const Outcome outcome = ImportVcf({"a.vcf"}, "contact_import_result");
    EXPECT_EQ(outcome.messages, (Texts{"导入25个联系人"}));
    // The rate counts contacts finished before the held request: none at the first batch, 10 at
    // the second and 20 at the third.
    EXPECT_EQ(stops[0].rate + L" " + stops[1].rate + L" " + stops[2].rate, L"0/25 10/25 20/25");
    EXPECT_TRUE(outcome.contactsImported);
    EXPECT_TRUE(outcome.groupsCreated);
    EXPECT_EQ(reload_.calls, (std::vector<std::pair<bool, bool>>{{true, true}}));
    EXPECT_EQ(CreateCounts(module_contact), (std::vector<std::uint32_t>{10, 10, 5}));
    EXPECT_EQ(CreateCounts(module_group), (std::vector<std::uint32_t>{1}));
    // "Colleagues" is created beside "colleagues" because group names are matched with case.
    EXPECT_EQ(PhoneGroupNames(), (std::vector<std::string>{"Coworkers", "Family", "Friends",
                                                           "colleagues", "Colleagues"}));
    EXPECT_EQ(PhoneContactCount(), 25u);
    // The session's own list must have grown as well, without another load from the phone.
    EXPECT_EQ(contacts_->GetContactCount(contact_store_all), 25);
    EXPECT_EQ(contacts_->FindGroupByName(L"Colleagues")->GetContactCount(), 25);
}

TEST_F(ImportContactTest, ServiceMajorOneCreatesOneByOne) {
    // The version is changed between closing and reopening, so that the new session meets it. The
    // contact system has to be fetched again, since the old pointer belonged to the closed
    // session.
    bridge_->CloseSession();
    {
        auto lock = phone_.Store().Lock();
        phone_.Store().device.serviceVersion = "1.5";
    }
    int error = 0;
    session_ = vexa::test::OpenWifiSessionWithin(bridge_, L"1234", &error);
    ASSERT_NE(session_, nullptr);
    contacts_ = session_->GetContactSystem();
    LoadContacts();
    // Reopening and loading sent requests of their own; they are dropped so that the create
    // requests of the import stand alone.
    phone_.Requests().Clear();
    folders_.WriteFile("a.vcf", Cards(3));
    EXPECT_EQ(ImportVcf({"a.vcf"}).messages, (Texts{"导入3个联系人"}));
    EXPECT_EQ(CreateCounts(module_contact), (std::vector<std::uint32_t>{1, 1, 1}));
}

TEST_F(ImportContactTest, CancelAfterTheFirstBatchKeepsItsTenContacts) {
    folders_.WriteFile("a.vcf", Cards(25));
    RequestGate& gate = GateRequests(module_contact, kCreate);
    gate.Hold(1);
    QTimer poll;
    bool clicked = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        CVexaProgressDlg* dlg = OpenProgress();
        // The cancel is pressed while the first batch is held at the phone. That batch still
        // completes once the gate opens, so 10 contacts stay and the other 15 are never sent.
        if (!clicked && dlg && gate.Reached()) {
            clicked = true;
            app::test::ClickNode(*dlg, app::test::NodeOf(*dlg, L"cancel_button"));
            gate.Open();
        }
    });
    poll.start(5);
    const Outcome outcome = ImportVcf({"a.vcf"});
    EXPECT_EQ(outcome.messages, (Texts{"导入已取消，导入10个联系人"}));
    EXPECT_EQ(PhoneContactCount(), 10u);
    EXPECT_EQ(CreateCounts(module_contact), (std::vector<std::uint32_t>{10}));
}

TEST_F(ImportContactTest, FileProblemsEndWithTheirMessages) {
    // Each file stands for one way to end without contacts: line breaks only, a card with nothing
    // but a group, no card at all, a cut card after two whole ones, and the extension ".Vcf",
    // which the import passes over.
    folders_.WriteFile("empty.csv", "\r\n\r\n\r\n");
    folders_.WriteFile("useless.vcf",
                       "BEGIN:VCARD\r\nVERSION:3.0\r\nCATEGORIES:Friends\r\nEND:VCARD\r\n");
    folders_.WriteFile("blank.vcf", "\r\n");
    folders_.WriteFile("damaged.vcf", Cards(2) + "BEGIN:VCARD\r\nFN:cut");
    folders_.WriteFile("skipped.Vcf", Cards(5));
    folders_.WriteFile("three.vcf", Cards(3));
    EXPECT_EQ(ImportCsv("empty.csv").messages, (Texts{"指定的文件中不存在联系人信息"}));
    EXPECT_EQ(ImportCsv("missing.csv").messages, (Texts{"文件已被占用,请先关闭"}));
    EXPECT_EQ(ImportVcf({"useless.vcf"}).messages, (Texts{"导入0个联系人"}));
    EXPECT_EQ(ImportVcf({"blank.vcf"}).messages, (Texts{"指定的文件中不存在联系人信息"}));
    EXPECT_EQ(ImportVcf({"damaged.vcf"}).messages, (Texts{"打开文件失败"}));
    EXPECT_EQ(ImportVcf({"skipped.Vcf"}).messages, (Texts{"指定的文件中不存在联系人信息"}));
    // Covers the six runs above: the two whole cards ahead of the cut one were not imported
    // either, and the reload sink was not called.
    EXPECT_EQ(PhoneContactCount(), 0u);
    EXPECT_TRUE(reload_.calls.empty());
    // A passed-over file does not stop the others: the five cards of the first are left out and
    // the three of the second arrive.
    const Outcome two = ImportVcf({"skipped.Vcf", "three.vcf"});
    EXPECT_EQ(two.messages, (Texts{"导入3个联系人"}));
    EXPECT_EQ(PhoneContactCount(), 3u);
    EXPECT_EQ(chooser_.filters.back(), L"Vcf Files|*.vcf|many");
    EXPECT_EQ(chooser_.titles.back(), L"打开");
}

TEST_F(ImportContactTest, ALockedCsvFileIsRefusedBeforeAnythingElse) {
    const std::string path = folders_.WriteFile("locked.csv", "姓名,手机\r\n张三,13900001111\r\n");
    const int fd = ::open(path.c_str(), O_RDONLY);
    // flock ties the lock to this open file, so it conflicts with another open of the same path
    // even inside one process. Closing the descriptor releases it, after which the same file
    // imports.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_EQ(ImportCsv("locked.csv").messages, (Texts{"文件已被占用,请先关闭"}));
    ::close(fd);
    // The refusal comes before any request is sent to the phone.
    EXPECT_EQ(phone_.Requests().Count(), 0u);
    EXPECT_EQ(ImportCsv("locked.csv").messages, (Texts{"导入1个联系人"}));
}

TEST_F(ImportContactTest, AForeignCsvWithChineseAndEnglishHeadersLandsOnThePhone) {
    // Headers of another program in both languages; "mobile" is no alias (case counts).
    folders_.WriteFile("foreign.csv",
                       "姓,名,Mobile,Home Phone 2,电子邮件,Business e-mail,公司,Job title,生日,"
                       "Notes,群组,City,QQ,mobile\r\n"
                       "王,芳,13900001111,01061234567,fang@home.cn,fang@work.cn,远景科技,经理,"
                       "1988-03-04,老同学,colleagues,北京,12345,13988887777\r\n");
    EXPECT_EQ(ImportCsv("foreign.csv").messages, (Texts{"导入1个联系人"}));
    // Held to the end of the test, because the references below point into the phone's store.
    auto lock = phone_.Store().Lock();
    const auto& section = phone_.Store().Section<phonesim::ContactsSection>();
    ASSERT_EQ(section.Contacts().size(), 1u);
    const phonesim::PhoneContact& contact = section.Contacts().begin()->second;
    const auto rows = [&contact](phonesim::ContactRowKind kind) {
        std::vector<std::pair<int, std::string>> found;
        for (const phonesim::ContactRow& row : contact.Rows(kind)) {
            found.emplace_back(row.type, row.Data(1));
        }
        return found;
    };
    using Rows = std::vector<std::pair<int, std::string>>;
    ASSERT_EQ(contact.Rows(phonesim::kRowName).size(), 1u);
    EXPECT_EQ(contact.Rows(phonesim::kRowName)[0].Data(3), "王");
    EXPECT_EQ(contact.Rows(phonesim::kRowName)[0].Data(2), "芳");
    // The type comes first in each pair: mobile is 2 and home is 1. The number under the
    // lower-case "mobile" header does not appear, so that column was ignored.
    EXPECT_EQ(rows(phonesim::kRowPhone), (Rows{{2, "13900001111"}, {1, "01061234567"}}));
    EXPECT_EQ(rows(phonesim::kRowEmail), (Rows{{1, "fang@home.cn"}, {2, "fang@work.cn"}}));
    ASSERT_EQ(contact.Rows(phonesim::kRowOrganisation).size(), 1u);
    EXPECT_EQ(contact.Rows(phonesim::kRowOrganisation)[0].Data(1), "远景科技");
    EXPECT_EQ(contact.Rows(phonesim::kRowOrganisation)[0].Data(4), "经理");
    EXPECT_EQ(rows(phonesim::kRowEvent).size(), 1u);
    EXPECT_EQ(rows(phonesim::kRowNote), (Rows{{0, "老同学"}}));
    ASSERT_EQ(contact.Rows(phonesim::kRowAddress).size(), 1u);
    EXPECT_EQ(contact.Rows(phonesim::kRowAddress)[0].type, 1);
    EXPECT_EQ(contact.Rows(phonesim::kRowAddress)[0].Data(7), "北京");
    ASSERT_EQ(contact.Rows(phonesim::kRowIm).size(), 1u);
    EXPECT_EQ(contact.Rows(phonesim::kRowIm)[0].Data(1), "12345");
    EXPECT_EQ(contact.Rows(phonesim::kRowIm)[0].Data(5), "4");
    // The row belongs to "colleagues", the group SetUp put on the phone and the file names in its
    // group column.
    EXPECT_EQ(contact.Rows(phonesim::kRowMembership).size(), 1u);
}

TEST_F(ImportContactTest, WhatTheFilesHeldThatThePhoneCannotTakeIsCountedAndNamed) {
    folders_.WriteFile("numbers.csv",
                       "Name,Mobile Phone,Home Phone,Birthday\r\n"
                       "Ann,(010) 1234 5678,555.010.0100,12/31/1985\r\n"
                       "Bob,1-800-FLOWERS,+1 (555) 010-0199,31/12/1985\r\n");
    // Brackets, spaces, dots and dashes are no obstacle in a number, but the letters of Bob's
    // mobile number are. Dates with slashes are read month first, so 12/31 passes and 31/12 is
    // refused. The contacts are created without the refused values.
    EXPECT_EQ(
        ImportCsv("numbers.csv").messages,
        (Texts{"导入2个联系人\n2个值未能导入：Bob的号码“1-800-FLOWERS”；Bob的生日“31/12/1985”"}));
    EXPECT_EQ(PhoneContactCount(), 2u);

    folders_.WriteFile("long.vcf", "BEGIN:VCARD\r\nFN:Cy\r\nNOTE:" + std::string(70000, 'n') +
                                       "\r\nEND:VCARD\r\n");
    // The contact is created without its note, and the message quotes the first 40 of the 70000
    // characters.
    EXPECT_EQ(ImportVcf({"long.vcf"}).messages,
              (Texts{"导入1个联系人\n1个值未能导入：Cy的备注“" + std::string(40, 'n') + "”"}));
}

TEST_F(ImportContactTest, AFailedGroupOrContactCreationFailsTheRunAndIsLogged) {
    // Logging has to be running before the imports, as the end of the test looks for their
    // failures in the log file.
    ASSERT_EQ(LOG_Init(), 1);
    folders_.WriteFile("group.vcf", Cards(2, std::string(201, 'g')));  // a name no group takes
    const Outcome group = ImportVcf({"group.vcf"});
    EXPECT_EQ(group.messages, (Texts{"导入失败"}));
    EXPECT_FALSE(group.contactsImported);
    // The groups come before the contacts, so a group that cannot be made ends the run before a
    // contact is sent.
    EXPECT_EQ(CreateCounts(module_contact), (std::vector<std::uint32_t>{}));

    // Replaces the create handler: the request is answered, but with an empty reply, so the import
    // must notice the missing result by itself.
    phone_.Handlers().Register(module_contact, kCreate,
                               [](const phonesim::Request&, phonesim::PhoneStore&) {
                                   return phonesim::Reply{};  // stores nothing
                               });
    folders_.WriteFile("contacts.vcf", Cards(3));
    const Outcome contact = ImportVcf({"contacts.vcf"});
    EXPECT_EQ(contact.messages, (Texts{"导入失败"}));
    EXPECT_EQ(PhoneContactCount(), 0u);
    LOG_Free();
    // The log file carries the name of the running executable, which glibc gives in
    // program_invocation_short_name.
    const std::string log = vexa::test::TempFolders::ReadFile(
        folders_.programFolder() + "/log/" + program_invocation_short_name + ".log");
    // The search is literal, so the spelling and the space before the full stop must match the
    // logged text.
    EXPECT_NE(log.find("creat group failed ."), std::string::npos) << log;
    EXPECT_NE(log.find("creat contact failed ."), std::string::npos) << log;
}

}  // namespace
}  // namespace vexa::contacts::test
