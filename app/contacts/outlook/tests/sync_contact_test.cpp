// CSyncContact against the phone simulator through a real session, with a PIM folder of its
// own whose cards another program wrote.
#include <QCoreApplication>
#include <QDesktopServices>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>

#include <array>
#include <filesystem>
#include <map>
#include <set>

#include "app/contacts/outlook/sync_contact.h"
#include "app/contacts/transfer/tests/transfer_phone.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/string_table.h"
#include "common/contact_items.h"
#include "outside/jotter/jotter.h"
#include "outside/pimstore/pim_folder_store.h"
#include "phonesim/modules/contacts_section.h"
#include "testsupport/open_wifi_session.h"

namespace vexa::contacts::test {
namespace {

// The hyphen in the work number and the two NOTE lines are there on purpose: the test expects the
// number without the hyphen and two separate notes on the phone.
const char kZhangCard[] =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:zhang\r\nN:张;三丰;;;\r\nFN:张三丰\r\n"
    "TEL;TYPE=CELL:13912345678\r\nTEL;TYPE=WORK:010-88886666\r\n"
    "NOTE:太极\r\nNOTE:武当\r\nPRODID:-//Another Tool//EN\r\nEND:VCARD\r\n";
// Version 4.0 and no N line, so the name can come only from FN.
const char kLeeCard[] =
    "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:lee\r\nFN:Ann Lee\r\nTEL;TYPE=cell:+1 555 0100\r\n"
    "EMAIL;TYPE=work:ann@example.org\r\nEND:VCARD\r\n";

// Calls a function before the application delivers any event.
class EventWatcher : public QObject {
  public:
    // A filter on the application object sees the events of every object in the main thread, so no
    // single dialog has to be known beforehand.
    explicit EventWatcher(std::function<void()> look) : look_(std::move(look)) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    // Taken off while look_ still exists, so that no event can reach a half destroyed watcher.
    ~EventWatcher() override { QCoreApplication::instance()->removeEventFilter(this); }

  private:
    bool eventFilter(QObject*, QEvent*) override {
        look_();
        // False lets the event go on to its receiver; the watcher only looks.
        return false;
    }
    std::function<void()> look_;
};

// Each test starts with sample contacts on the simulated phone and the PIM folder set in the
// program's ini file. Tests put cards into that folder, call Sync with a mode (0 PC to phone, 1
// phone to PC, 2 both ways) and compare what Cards and PhoneContacts report. BecomePhone replaces
// session_ and contacts_, so contact pointers taken before it must not be used after it.
class SyncContactTest : public ContactTransferTest {
  protected:
    SyncContactTest() : ContactTransferTest("127.0.63.7") {}

    void SetUp() override {
        ContactTransferTest::SetUp();
        folders_.WriteFile("program/Mobivane.ini", "[sync]\nPimContactsPath=" + PimFolder() + "\n");
        {
            // The lock is given up at the end of the block, before LoadContacts asks the phone for
            // its contacts.
            auto lock = phone_.Store().Lock();
            auto& section = phone_.Store().Section<phonesim::ContactsSection>();
            section.DeleteAllContacts();
            phonesim::AddSampleContacts(section, 7, 4);
        }
        LoadContacts();
    }

    // The tests write to "pim/contacts/..." through folders_, which is this same folder.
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
        // The function stands in for the option dialogs: it confirms at once with application 1
        // and the wanted mode, so the progress dialog is the one left to handle.
        CSyncContact sync(contacts_, [mode](int) {
            SyncOptions options;
            options.confirmed = true;
            options.syncApp = 1;
            options.syncMode = mode;
            return options;
        });
        // The tests below tie the texts to outcomes: 1054 nothing to synchronise, 1055 failure,
        // 1056 success. A cancellation is recognised by its beginning instead, as more text
        // follows.
        const std::set<std::wstring> finals = {LoadResString(1054), LoadResString(1055),
                                               LoadResString(1056)};
        std::wstring final;
        // Guards against re-entry: taking the picture, the caller's function or closing the dialog
        // may deliver events, and each of those calls look again.
        bool looking = false;
        const auto look = [&] {
            CVexaProgressDlg* dlg = OpenProgress();
            if (looking || !final.empty() || dlg == nullptr || dlg->m_pRemindNode == nullptr) {
                return;
            }
            looking = true;
            const std::wstring remind = dlg->m_pRemindNode->GetText();
            if (onOpen && remind.find(L"联系人正") == 0) {
                // Moved out and then set to null, because a moved-from std::function is not
                // certain to be empty. This way it runs once, even though later texts may begin
                // the same.
                auto once = std::move(onOpen);
                onOpen = nullptr;
                once(*dlg);
            }
            if (finals.count(remind) != 0 || remind.find(L"同步已取消") == 0) {
                final = remind;
                // The picture has to be taken before EndDialog, while the dialog still shows its
                // final text.
                if (screenshot) {
                    ui::test::SaveArtifact(dlg->GetWidget()->grab().toImage(), screenshot);
                }
                dlg->EndDialog(endWith_);
            }
            looking = false;
        };
        // Each text reaches the dialog in an event of its own: looking before every event
        // sees each one, however late a loaded machine serves the events.
        EventWatcher watcher(look);
        // The watcher looks only when an event is delivered. A tick every 20 ms keeps events
        // coming even when the synchronisation itself is quiet; the slot has nothing to do.
        QTimer keepEventsComing;
        QObject::connect(&keepEventsComing, &QTimer::timeout, [] {});
        keepEventsComing.start(20);
        // Does not return until the progress dialog has ended, which look brings about from within
        // the event loop.
        const int ran = sync.SyncOutlookContacts(AllContacts());
        // With a result pointer the caller judges the return value; otherwise it has to be the
        // mode that was asked for.
        if (result) {
            *result = ran;
        } else {
            EXPECT_EQ(ran, mode);
        }
        // Stays empty if the dialog closed without showing a final text.
        return final;
    }

    // Maps each card's id to the whole content of its file, so comparing two of these maps reveals
    // a single changed byte. Only vcf files are listed.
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
        // The list is loaded anew so that the values come from the phone and not from what the
        // synchronisation left in memory. LoadDetail then has to run for each contact before its
        // items are read.
        EXPECT_EQ(contacts_->LoadSimpleAll(), 0);
        std::map<std::wstring, std::vector<std::wstring>> values;
        for (Contact* contact : AllContacts()) {
            EXPECT_TRUE(contacts_->LoadDetail(contact));
            // Contacts with the same full name share one list, while seen starts afresh for each
            // contact. Two namesakes may therefore hold the same number without failing the test.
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

    // Makes the simulated phone another phone: the device id it reports and a contact store
    // of its own, whose ids count from 1 again, holding the contacts (family and given name,
    // a mobile number); then connects to it anew.
    void BecomePhone(const std::string& deviceId,
                     const std::vector<std::array<std::string, 3>>& people) {
        // The old session is closed before the phone changes its identity beneath it.
        bridge_->CloseSession();
        {
            auto lock = phone_.Store().Lock();
            phone_.Store().device.deviceId = deviceId;
            auto& section = phone_.Store().Section<phonesim::ContactsSection>();
            section = phonesim::ContactsSection();
            for (const auto& [family, given, number] : people) {
                phonesim::PhoneContact contact;
                phonesim::ContactRow name;
                // Data(3) is the family name and Data(2) the given name, so {"Smith", "Alice",
                // ...} shows up as the full name Alice Smith.
                name.Data(3) = family;
                name.Data(2) = given;
                contact.Rows(phonesim::kRowName).push_back(name);
                phonesim::ContactRow mobile;
                mobile.type = 2;
                mobile.Data(1) = number;
                contact.Rows(phonesim::kRowPhone).push_back(mobile);
                section.AddContact(contact);
            }
        }
        int error = -1;
        session_ = vexa::test::OpenWifiSessionWithin(bridge_, L"1234", &error);
        ASSERT_NE(session_, nullptr) << "error " << error;
        // The contact system belongs to the session, so the pointer has to be fetched again from
        // the new one.
        contacts_ = session_->GetContactSystem();
        LoadContacts();
    }

    DeviceGuardState frame_;
    // The result the progress dialog is closed with. A test sets another value to act as if a
    // different button had been pressed.
    INT_PTR endWith_ = IDOK;
};

// The second run must leave the same files with the same bytes, which shows that contacts are
// matched with their cards and not written again.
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

// Two cards give two new contacts. The text file lies in the same folder and must be neither read
// as a card nor changed.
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
    // The order is that of PhoneContacts: numbers, then e-mails, then notes. The card's
    // 010-88886666 arrives as 01088886666.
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
    // The first number goes into the card below, so there has to be one.
    ASSERT_GT(phoneContact->GetPhoneCount(), 0);
    const std::string name = text::WideToUtf8(phoneContact->GetFullName());
    const std::string number = text::WideToUtf8(phoneContact->GetPhone(0)->GetNumber());
    // The card shares only name and number with the phone contact and has no UID, so the match
    // must come from those values.
    folders_.WriteFile("pim/contacts/known.vcf",
                       "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + name + "\r\nTEL;TYPE=CELL:" + number +
                           "\r\nEMAIL:known@example.org\r\nEND:VCARD\r\n");
    folders_.WriteFile("pim/contacts/lee.vcf", kLeeCard);
    const std::size_t before = PhoneContactCount();

    EXPECT_EQ(Sync(2), LoadResString(1056));
    // Two cards but one new contact: the known card has to update its contact, and only Ann Lee is
    // created.
    EXPECT_EQ(PhoneContactCount(), before + 1);
    const auto phone = PhoneContacts();
    const auto& known = phone.at(text::Utf8ToWide(name));
    EXPECT_NE(std::find(known.begin(), known.end(), L"known@example.org"), known.end());
    const auto cards = Cards();
    // Both ways, every contact ends up with exactly one card, including the sample contacts that
    // had none.
    EXPECT_EQ(cards.size(), AllContacts().size());

    EXPECT_EQ(Sync(2), LoadResString(1056));
    EXPECT_EQ(PhoneContactCount(), before + 1);
    EXPECT_EQ(PhoneContacts(), phone);
    EXPECT_EQ(Cards(), cards);
}

// PC to phone with no card in the folder.
TEST_F(SyncContactTest, NothingToSyncSaysSo) {
    EXPECT_EQ(Sync(0), LoadResString(1054));
}

TEST_F(SyncContactTest, FinalReportsTellFailureAndCancellation) {
    // With a file in the folder's place no card can be written, which forces the failure report.
    folders_.WriteFile("pim/contacts", "a file where the folder should be");
    EXPECT_EQ(Sync(1), LoadResString(1055));

    // The first path is now taken by a file, so the cancelled run gets another folder, ending in
    // contacts2.
    folders_.WriteFile("program/Mobivane.ini", "[sync]\nPimContactsPath=" + PimFolder() + "2\n");
    // The cancel is requested as soon as a direction text shows, which is while the
    // synchronisation is under way.
    const std::wstring cancelled =
        Sync(1, nullptr, [](CVexaProgressDlg& dlg) { dlg.m_bCancelRequested = true; });
    // rfind with position 0 tests only the beginning of the text.
    EXPECT_EQ(cancelled.rfind(L"同步已取消，同步", 0), 0u) << text::WideToUtf8(cancelled);
}

TEST_F(SyncContactTest, ALostConnectionEndsTheProgress) {
    int result = 0;
    QTimer stopper;
    bool stopped = false;
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        // The phone is stopped once, and not before the progress dialog is open, so the connection
        // is lost during the run and not ahead of it.
        if (!stopped && OpenProgress() != nullptr) {
            stopped = true;
            phone_.Stop();
        }
    });
    stopper.start(1);
    // The dialog has to close by itself here: look closes it only on a final text, and none is
    // expected.
    EXPECT_EQ(Sync(1, nullptr, {}, &result), L"") << "no final report";
    EXPECT_TRUE(stopped);
    EXPECT_EQ(result, 1);
}

// Options left unconfirmed make the call return -1, and no card may have been written.
TEST_F(SyncContactTest, CancelledOptionsDoNothing) {
    CSyncContact sync(contacts_, [](int) { return SyncOptions{}; });
    EXPECT_EQ(sync.SyncOutlookContacts(AllContacts()), -1);
    EXPECT_TRUE(Cards().empty());
}

// Contact ids count from 1 on every phone, so an id alone cannot tell whose card it is. The two
// phones here differ in device id, and each one's only contact has id 1.
TEST_F(SyncContactTest, TwoPhonesWithTheSameContactIdsNeverChangeEachOthersCards) {
    BecomePhone("phone-A-860000000000001", {{"Smith", "Alice", "13800000001"}});
    EXPECT_EQ(Sync(1), LoadResString(1056));
    const auto aliceOnly = Cards();
    ASSERT_EQ(aliceOnly.size(), 1u);

    // Phone B's Bob has Alice's contact id. Phone to PC: a card of his own.
    BecomePhone("phone-B-860000000000002", {{"Roe", "Bob", "13900000002"}});
    // Makes sure that the clash of ids this test is about really exists.
    ASSERT_EQ(AllContacts().front()->GetId(), 1u);
    EXPECT_EQ(Sync(1), LoadResString(1056));
    const auto both = Cards();
    ASSERT_EQ(both.size(), 2u);
    // Alice's card must be the same file with the same content, not one rewritten with Bob's
    // values.
    EXPECT_EQ(both.at(aliceOnly.begin()->first), aliceOnly.begin()->second);

    // PC to phone: Bob keeps his name and number; Alice's card becomes a contact of B.
    EXPECT_EQ(Sync(0), LoadResString(1056));
    const auto phoneB = PhoneContacts();
    ASSERT_EQ(phoneB.count(L"Bob Roe"), 1u);
    EXPECT_EQ(phoneB.at(L"Bob Roe"), std::vector<std::wstring>{L"13900000002"});
    ASSERT_EQ(phoneB.count(L"Alice Smith"), 1u);
    EXPECT_EQ(phoneB.at(L"Alice Smith"), std::vector<std::wstring>{L"13800000001"});
    // The run towards the phone must leave the cards on the PC alone.
    EXPECT_EQ(Cards(), both);

    // Back on phone A nothing of Bob reaches Alice either way.
    BecomePhone("phone-A-860000000000001", {{"Smith", "Alice", "13800000001"}});
    EXPECT_EQ(Sync(2), LoadResString(1056));
    const auto phoneA = PhoneContacts();
    ASSERT_EQ(phoneA.count(L"Alice Smith"), 1u);
    EXPECT_EQ(phoneA.at(L"Alice Smith"), std::vector<std::wstring>{L"13800000001"});
    EXPECT_EQ(Cards().at(aliceOnly.begin()->first), aliceOnly.begin()->second);
}

TEST_F(SyncContactTest, ACardOfAnotherProgramKeepsEveryLineThePhoneDidNotChange) {
    // Apart from the name and the mobile number, the phone contact has none of this: the e-mails,
    // web addresses, X- lines, categories, note and photo must all survive a run from the phone to
    // the PC.
    const std::string card =
        "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Another Tool//EN\r\nUID:ann-1\r\n"
        "N:Lee;Ann;;Dr.;\r\nFN:Ann Lee\r\nTEL;TYPE=CELL:13700000007\r\n"
        "EMAIL;TYPE=HOME:ann@home.example\r\nEMAIL;TYPE=WORK:ann@work.example\r\n"
        "EMAIL:third@example.org\r\nURL:https://ann.example\r\nURL:https://second.example\r\n"
        "X-QQ:12345\r\nX-CUSTOM;X-P=1:kept\r\nCATEGORIES:Friends,Chess\r\n"
        "NOTE:first line\\nsecond line\r\nPHOTO;ENCODING=b;TYPE=PNG:iVBORw0KGgo=\r\n"
        "END:VCARD\r\n";
    folders_.WriteFile("pim/contacts/ann.vcf", card);
    // On the phone Ann has the card's name and number and a second number.
    BecomePhone("phone-A-860000000000001", {{"Lee", "Ann", "13700000007"}});
    {
        auto lock = phone_.Store().Lock();
        auto& section = phone_.Store().Section<phonesim::ContactsSection>();
        // Works on a copy; the phone's contact changes only when UpdateContact hands it back.
        phonesim::PhoneContact changed = section.Contacts().begin()->second;
        phonesim::ContactRow work;
        work.type = 3;
        work.Data(1) = "010 8888 6666";
        changed.Rows(phonesim::kRowPhone).push_back(work);
        section.UpdateContact(changed);
    }
    LoadContacts();
    EXPECT_EQ(Sync(1), LoadResString(1056));
    std::string expected = card;
    // The expected card is the old text with one new line just before END:VCARD, so any line
    // reordered or reformatted fails the test.
    expected.insert(expected.find("END:VCARD"), "TEL;TYPE=WORK,VOICE:010 8888 6666\r\n");
    // The id comes from the file name ann.vcf; the UID inside the card is ann-1.
    EXPECT_EQ(Cards().at("ann"), expected);
    EXPECT_EQ(Sync(1), LoadResString(1056));
    EXPECT_EQ(Cards().at("ann"), expected) << "a second run changes nothing";
}

TEST_F(SyncContactTest, TheViewButtonOpensThePcContactStoreInTheFileManager) {
    // The desktop opener's handler of local addresses: a text browser of the test's own,
    // whose source tells what it was asked to open.
    QTextBrowser opened;
    // Takes the place of the real file manager: QDesktopServices calls setSource on the browser
    // with the address it is asked to open.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "setSource");
    // Sync now closes the dialog with the result that stands for the view button.
    endWith_ = CVexaProgressDlg::kViewResult;
    EXPECT_EQ(Sync(1), LoadResString(1056));
    // Unregistered before opened goes out of scope, so that no later address is sent to a
    // destroyed object.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_EQ(opened.source(), QUrl::fromLocalFile(QString::fromStdString(PimFolder())));

    // A store that cannot be opened is logged.
    ASSERT_EQ(LOG_Init(), 1);
    // A plain file is set as the contact folder, so opening it as a store has to fail.
    folders_.WriteFile("not-a-folder", "x");
    folders_.WriteFile("program/Mobivane.ini",
                       "[sync]\nPimContactsPath=" + folders_.root() + "/not-a-folder\n");
    CSyncContact::StartMailProgram(1);
    // The log is shut down before its file is read.
    LOG_Free();
    const std::string log = vexa::test::TempFolders::ReadFile(
        folders_.programFolder() + "/log/" + program_invocation_short_name + ".log");
    EXPECT_NE(log.find("not-a-folder cannot be opened"), std::string::npos) << log;
}

// An application number other than 0 and 1, here 2, gives an empty name.
TEST(SyncAppName, NamesThePcApplication) {
    EXPECT_EQ(CSyncContact::SyncAppName(0), L"Outlook");
    EXPECT_EQ(CSyncContact::SyncAppName(1), L"Windows Mail");
    EXPECT_EQ(CSyncContact::SyncAppName(2), L"");
}

}  // namespace
}  // namespace vexa::contacts::test
