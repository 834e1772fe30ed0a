// CSyncContact against the phone simulator through a real session, with a PIM folder of its
// own whose cards another program wrote.
#include <QTimer>

#include <filesystem>
#include <map>
#include <set>

#include "app/contacts/outlook/sync_contact.h"
#include "app/contacts/transfer/tests/transfer_phone.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/string_table.h"
#include "common/contact_items.h"
#include "outside/pimstore/pim_folder_store.h"

namespace vexa::contacts::test {
namespace {

const char kZhangCard[] =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:zhang\r\nN:张;三丰;;;\r\nFN:张三丰\r\n"
    "TEL;TYPE=CELL:13912345678\r\nTEL;TYPE=WORK:010-88886666\r\n"
    "NOTE:太极\r\nNOTE:武当\r\nPRODID:-//Another Tool//EN\r\nEND:VCARD\r\n";
const char kLeeCard[] =
    "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:lee\r\nFN:Ann Lee\r\nTEL;TYPE=cell:+1 555 0100\r\n"
    "EMAIL;TYPE=work:ann@example.org\r\nEND:VCARD\r\n";

class SyncContactTest : public ContactTransferTest {
  protected:
    SyncContactTest() : ContactTransferTest("127.0.63.7") {}

    void SetUp() override {
        ContactTransferTest::SetUp();
        folders_.WriteFile("program/Mobivane.ini", "[sync]\nPimContactsPath=" + PimFolder() + "\n");
        {
            auto lock = phone_.Store().Lock();
            auto& section = phone_.Store().Section<phonesim::ContactsSection>();
            section.DeleteAllContacts();
            phonesim::AddSampleContacts(section, 7, 4);
        }
        LoadContacts();
    }

    std::string PimFolder() const { return folders_.root() + "/pim/contacts"; }

    std::vector<Contact*> AllContacts() {
        std::vector<Contact*> all;
        for (int i = 0; i < contacts_->GetContactCount(contact_store_all); ++i) {
            all.push_back(contacts_->GetContact(contact_store_all, i));
        }
        return all;
    }

    // Runs a synchronisation in the mode; the progress dialog is photographed and closed with
    // its complete button once it shows a final text. The final text.
    // `onOpen` runs once on the dialog when it first shows a direction text.
    std::wstring Sync(int mode, const char* screenshot = nullptr,
                      std::function<void(CVexaProgressDlg&)> onOpen = {}, int* result = nullptr) {
        CSyncContact sync(contacts_, [mode](int) {
            SyncOptions options;
            options.confirmed = true;
            options.syncApp = 1;
            options.syncMode = mode;
            return options;
        });
        const std::set<std::wstring> finals = {LoadResString(1054), LoadResString(1055),
                                               LoadResString(1056)};
        std::wstring final;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            CVexaProgressDlg* dlg = OpenProgress();
            if (dlg == nullptr || dlg->m_pRemindNode == nullptr) {
                return;
            }
            const std::wstring remind = dlg->m_pRemindNode->GetText();
            if (onOpen && remind.find(L"联系人正") == 0) {
                auto once = std::move(onOpen);
                onOpen = nullptr;
                once(*dlg);
            }
            if (finals.count(remind) != 0 || remind.find(L"同步已取消") == 0) {
                final = remind;
                if (screenshot) {
                    ui::test::SaveArtifact(dlg->GetWidget()->grab().toImage(), screenshot);
                }
                dlg->EndDialog(IDOK);
            }
        });
        poll.start(20);
        const int ran = sync.SyncOutlookContacts(AllContacts());
        if (result) {
            *result = ran;
        } else {
            EXPECT_EQ(ran, mode);
        }
        return final;
    }

    std::map<std::string, std::string> Cards() const {
        std::map<std::string, std::string> cards;
        for (const auto& item : pim::PimFolderStore(PimFolder(), "vcf").List()) {
            cards[item.id] = vexa::test::TempFolders::ReadFile(item.path);
        }
        return cards;
    }

    // Every phone contact's numbers, e-mails and notes, reloaded from the phone; fails the
    // test on a value that a contact holds twice.
    std::map<std::wstring, std::vector<std::wstring>> PhoneContacts() {
        EXPECT_EQ(contacts_->LoadSimpleAll(), 0);
        std::map<std::wstring, std::vector<std::wstring>> values;
        for (Contact* contact : AllContacts()) {
            EXPECT_TRUE(contacts_->LoadDetail(contact));
            std::vector<std::wstring>& own = values[contact->GetFullName()];
            std::set<std::wstring> seen;
            auto add = [&](const wchar_t* value) {
                const std::wstring text = value ? value : L"";
                EXPECT_TRUE(seen.insert(text).second)
                    << text::WideToUtf8(contact->GetFullName()) << " " << text::WideToUtf8(text);
                own.push_back(text);
            };
            for (int i = 0; i < contact->GetPhoneCount(); ++i) {
                add(contact->GetPhone(i)->GetNumber());
            }
            for (int i = 0; i < contact->GetEmailCount(); ++i) {
                add(contact->GetEmail(i)->GetEmail());
            }
            for (int i = 0; i < contact->GetRemarkCount(); ++i) {
                add(contact->GetRemark(i));
            }
        }
        return values;
    }

    DeviceGuardState frame_;
};

TEST_F(SyncContactTest, PhoneToPcWritesOneCardPerContactOnceOnly) {
    std::wstring direction;
    EXPECT_EQ(Sync(1, "sync_progress",
                   [&](CVexaProgressDlg& dlg) { direction = dlg.m_pRemindNode->GetText(); }),
              LoadResString(1056));
    EXPECT_EQ(direction, L"联系人正从手机同步到Windows Mail");
    const auto cards = Cards();
    EXPECT_EQ(cards.size(), AllContacts().size());
    EXPECT_EQ(Sync(1), LoadResString(1056));
    EXPECT_EQ(Cards(), cards);
}

TEST_F(SyncContactTest, PcToPhoneCreatesNewCardsAndTheSecondRunChangesNothing) {
    folders_.WriteFile("pim/contacts/zhang.vcf", kZhangCard);
    folders_.WriteFile("pim/contacts/lee.vcf", kLeeCard);
    folders_.WriteFile("pim/contacts/keep.txt", "other file");
    const std::size_t before = PhoneContactCount();
    std::wstring direction;
    EXPECT_EQ(
        Sync(0, nullptr, [&](CVexaProgressDlg& dlg) { direction = dlg.m_pRemindNode->GetText(); }),
        LoadResString(1056));
    EXPECT_EQ(direction, L"联系人正从Windows Mail同步到手机");
    EXPECT_EQ(PhoneContactCount(), before + 2);
    const auto first = PhoneContacts();
    ASSERT_EQ(first.count(L"张三丰"), 1u);
    EXPECT_EQ(first.at(L"张三丰"),
              (std::vector<std::wstring>{L"13912345678", L"01088886666", L"太极", L"武当"}));

    EXPECT_EQ(Sync(0), LoadResString(1056));
    EXPECT_EQ(PhoneContactCount(), before + 2);
    EXPECT_EQ(PhoneContacts(), first);
    EXPECT_EQ(vexa::test::TempFolders::ReadFile(PimFolder() + "/keep.txt"), "other file");
}

TEST_F(SyncContactTest, BothWaysUpdatesMatchedContactsAndIsStableOnASecondRun) {
    // A card of a phone contact, with an e-mail the phone lacks.
    Contact* phoneContact = AllContacts().front();
    ASSERT_TRUE(contacts_->LoadDetail(phoneContact));
    ASSERT_GT(phoneContact->GetPhoneCount(), 0);
    const std::string name = text::WideToUtf8(phoneContact->GetFullName());
    const std::string number = text::WideToUtf8(phoneContact->GetPhone(0)->GetNumber());
    folders_.WriteFile("pim/contacts/known.vcf",
                       "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + name + "\r\nTEL;TYPE=CELL:" + number +
                           "\r\nEMAIL:known@example.org\r\nEND:VCARD\r\n");
    folders_.WriteFile("pim/contacts/lee.vcf", kLeeCard);
    const std::size_t before = PhoneContactCount();

    EXPECT_EQ(Sync(2), LoadResString(1056));
    EXPECT_EQ(PhoneContactCount(), before + 1);
    const auto phone = PhoneContacts();
    const auto& known = phone.at(text::Utf8ToWide(name));
    EXPECT_NE(std::find(known.begin(), known.end(), L"known@example.org"), known.end());
    const auto cards = Cards();
    EXPECT_EQ(cards.size(), AllContacts().size());

    EXPECT_EQ(Sync(2), LoadResString(1056));
    EXPECT_EQ(PhoneContactCount(), before + 1);
    EXPECT_EQ(PhoneContacts(), phone);
    EXPECT_EQ(Cards(), cards);
}

TEST_F(SyncContactTest, NothingToSyncSaysSo) {
    EXPECT_EQ(Sync(0), LoadResString(1054));
}

TEST_F(SyncContactTest, FinalReportsTellFailureAndCancellation) {
    folders_.WriteFile("pim/contacts", "a file where the folder should be");
    EXPECT_EQ(Sync(1), LoadResString(1055));

    folders_.WriteFile("program/Mobivane.ini", "[sync]\nPimContactsPath=" + PimFolder() + "2\n");
    const std::wstring cancelled =
        Sync(1, nullptr, [](CVexaProgressDlg& dlg) { dlg.m_bCancelRequested = true; });
    EXPECT_EQ(cancelled.rfind(L"同步已取消，同步", 0), 0u) << text::WideToUtf8(cancelled);
}

TEST_F(SyncContactTest, ALostConnectionEndsTheProgress) {
    int result = 0;
    QTimer stopper;
    bool stopped = false;
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        if (!stopped && OpenProgress() != nullptr) {
            stopped = true;
            phone_.Stop();
        }
    });
    stopper.start(1);
    EXPECT_EQ(Sync(1, nullptr, {}, &result), L"") << "no final report";
    EXPECT_TRUE(stopped);
    EXPECT_EQ(result, 1);
}

TEST_F(SyncContactTest, CancelledOptionsDoNothing) {
    CSyncContact sync(contacts_, [](int) { return SyncOptions{}; });
    EXPECT_EQ(sync.SyncOutlookContacts(AllContacts()), -1);
    EXPECT_TRUE(Cards().empty());
}

TEST(SyncAppName, NamesThePcApplication) {
    EXPECT_EQ(CSyncContact::SyncAppName(0), L"Outlook");
    EXPECT_EQ(CSyncContact::SyncAppName(1), L"Windows Mail");
    EXPECT_EQ(CSyncContact::SyncAppName(2), L"");
}

}  // namespace
}  // namespace vexa::contacts::test
