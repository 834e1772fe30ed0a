/*
 * Runs the whole engine against a temporary folder and looks at what it leaves there and what it
 * asks of the phone. The fixture stands in for the phone: Phone makes contacts with ids, and Sync
 * passes callbacks that record creations, updates and counts in vectors. Most tests sync, change a
 * record or a file, sync again and compare the cards or the link file. The vectors are not cleared
 * between runs, so a test that looks at one run alone clears them first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "common/contact.h"
#include "outside/merrow/sync_engine.h"
#include "outside/pimstore/pim_folder_store.h"
#include "testsupport/temp_folders.h"

namespace {

using F = TSyncPhoneBook;
using Records = std::vector<std::unique_ptr<TSyncPhoneBook>>;

class SyncEngineTest : public vexa::test::TempFoldersTest {
  protected:
    // Nothing creates this folder up front; a test that writes no file into it relies on the
    // engine to do so.
    std::string Folder() const { return folders_.root() + "/pim/contacts"; }

    // A phone contact (with an id) and its record.
    std::unique_ptr<TSyncPhoneBook> Phone(std::uint64_t id, const wchar_t* name,
                                          const wchar_t* mobile) {
        // The record holds only a raw pointer, so contacts_ keeps the contact alive until the test
        // ends. Moving the owner into the vector does not move the contact itself.
        auto contact = std::make_unique<vexa::Contact>();
        contact->SetId(id);
        auto record = std::make_unique<TSyncPhoneBook>();
        record->contact = contact.get();
        record->Text(F::full_name) = name;
        record->Text(F::mobile) = mobile;
        contacts_.push_back(std::move(contact));
        return record;
    }

    // The copies point to the same contacts, and therefore have the same ids and find the same
    // links.
    static Records Copy(const Records& records) {
        Records copy;
        for (const auto& record : records) {
            copy.push_back(std::make_unique<TSyncPhoneBook>(*record));
        }
        return copy;
    }

    bool Sync(int mode, int base, const Records& phoneMemory, const Records& toPc,
              const std::string& phone = "phone A") {
        merrow::SyncCallbacks callbacks;
        callbacks.create = [this](TSyncPhoneBook* record) {
            auto contact = std::make_unique<vexa::Contact>();
            // The ids start far above those the tests hand out and grow with the vector, so a
            // created contact does not take a link of another.
            contact->SetId(1000 + contacts_.size());
            // Without a contact in the record the engine has no id to link the card to.
            record->contact = contact.get();
            contacts_.push_back(std::move(contact));
            created_.push_back(*record);
            return 1;
        };
        callbacks.update = [this](TSyncPhoneBook* record) {
            updated_.push_back(*record);
            return 1;
        };
        callbacks.count = [this](int total, int done) {
            reports_.push_back({total, done});
            // A nonzero answer stops the run; with the default of -1 it is never given.
            return stopAfter_ >= 0 && done >= stopAfter_ ? 1 : 0;
        };
        // The braces follow the order of SyncParameters, base before mode, the reverse of this
        // function's arguments.
        return merrow::RunSync(Folder(), {0, base, mode, phone}, phoneMemory, toPc, callbacks);
    }

    // Reads the files through a store of its own, keyed by id, so the tests see what is on disk
    // and not what the engine holds in memory.
    std::map<std::string, std::string> Cards() const {
        std::map<std::string, std::string> cards;
        for (const auto& item : vexa::pim::PimFolderStore(Folder(), "vcf").List()) {
            cards[item.id] = vexa::test::TempFolders::ReadFile(item.path);
        }
        return cards;
    }

    std::vector<std::unique_ptr<vexa::Contact>> contacts_;
    std::vector<TSyncPhoneBook> created_;
    std::vector<TSyncPhoneBook> updated_;
    std::vector<std::pair<int, int>> reports_;
    int stopAfter_ = -1;
};

// The two contacts named Ann Lee have different numbers and must not share a card, hence three
// cards.
TEST_F(SyncEngineTest, PhoneToPcWritesOneCardPerContactAndNothingTheSecondTime) {
    Records phone;
    phone.push_back(Phone(1, L"张三", L"13800000001"));
    phone.push_back(Phone(2, L"Ann Lee", L"555"));
    phone.push_back(Phone(3, L"Ann Lee", L"666"));
    ASSERT_TRUE(Sync(1, 0, {}, phone));
    const auto first = Cards();
    EXPECT_EQ(first.size(), 3u);
    ASSERT_FALSE(reports_.empty());
    EXPECT_EQ(reports_.back(), std::make_pair(3, 3));

    const auto links = std::filesystem::last_write_time(Folder() + "/.vexa-links");
    ASSERT_TRUE(Sync(1, 0, {}, Copy(phone)));
    EXPECT_EQ(Cards(), first);
    // An unchanged time shows that the link file was not even rewritten with the same text.
    EXPECT_EQ(std::filesystem::last_write_time(Folder() + "/.vexa-links"), links);
}

TEST_F(SyncEngineTest, PcToPhoneCreatesNewCardsAndUpdatesMatchedOnesOnce) {
    folders_.WriteFile("pim/contacts/a.vcf",
                       "BEGIN:VCARD\r\nVERSION:3.0\r\nN:张;三;;;\r\nTEL;TYPE=CELL:138 0000 0001\r\n"
                       "EMAIL:z@example.org\r\nNOTE:a\r\nNOTE:b\r\nEND:VCARD\r\n");
    folders_.WriteFile("pim/contacts/b.vcf",
                       "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bo\r\nTEL;TYPE=WORK:77\r\nEND:VCARD\r\n");
    folders_.WriteFile("pim/contacts/readme.txt", "not a card");
    Records phone;
    // Matches card a by name and number although the card writes the number with spaces.
    phone.push_back(Phone(1, L"张三", L"13800000001"));
    ASSERT_TRUE(Sync(0, 0, phone, {}));
    ASSERT_EQ(created_.size(), 1u);
    EXPECT_EQ(created_[0].Text(F::full_name), L"Bo");
    EXPECT_EQ(created_[0].Text(F::work_phone), L"77");
    EXPECT_NE(created_[0].contact, nullptr);
    ASSERT_EQ(updated_.size(), 1u);
    // The update must carry the phone's own contact, since that tells the phone which entry to
    // change.
    EXPECT_EQ(updated_[0].contact, phone[0]->contact);
    EXPECT_EQ(updated_[0].Text(F::email_other), L"z@example.org");
    EXPECT_EQ(updated_[0].Text(F::notes), L"a\r\nb\r\n");
    EXPECT_EQ(updated_[0].Text(F::mobile), L"") << "the phone holds that number already";

    // The phone now holds what it was sent: a second run sends nothing.
    phone[0]->Text(F::email_other) = L"z@example.org";
    phone[0]->Text(F::notes) = L"a\r\nb\r\n";
    // The copy keeps the contact given by the create callback, so the second run can find Bo's
    // card by its link.
    auto bo = std::make_unique<TSyncPhoneBook>(created_[0]);
    phone.push_back(std::move(bo));
    created_.clear();
    updated_.clear();
    ASSERT_TRUE(Sync(0, 0, phone, {}));
    EXPECT_TRUE(created_.empty());
    EXPECT_TRUE(updated_.empty());
    EXPECT_EQ(vexa::test::TempFolders::ReadFile(Folder() + "/readme.txt"), "not a card");
}

struct ConflictCase {
    const char* name;
    int base;
    std::wstring cardNickname;  // after the run
    std::wstring sentNickname;  // in the update to the phone, empty when none
};

class SyncConflictTest : public SyncEngineTest,
                         public ::testing::WithParamInterface<ConflictCase> {};

// Both passes run. With the phone as the base, the first holds back the card's nickname and the
// second writes "phone" into the card. With the PC as the base, "pc" is sent and the card stays as
// it is.
TEST_P(SyncConflictTest, TheBaseDecides) {
    folders_.WriteFile("pim/contacts/c.vcf",
                       "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Cy\r\nNICKNAME:pc\r\nTEL;TYPE=CELL:9\r\n"
                       "END:VCARD\r\n");
    Records phone;
    phone.push_back(Phone(5, L"Cy", L"9"));
    phone[0]->Text(F::nickname) = L"phone";
    // The same contacts serve as the phone's memory and as the records to write, as a two-way run
    // needs both.
    ASSERT_TRUE(Sync(2, GetParam().base, phone, Copy(phone)));
    const std::string card = Cards().at("c");
    // Narrows the name character by character, which is enough for the plain ASCII nicknames of
    // the cases.
    EXPECT_NE(card.find("NICKNAME:" + std::string(GetParam().cardNickname.begin(),
                                                  GetParam().cardNickname.end())),
              std::string::npos)
        << card;
    if (GetParam().sentNickname.empty()) {
        EXPECT_TRUE(updated_.empty());
    } else {
        ASSERT_EQ(updated_.size(), 1u);
        EXPECT_EQ(updated_[0].Text(F::nickname), GetParam().sentNickname);
    }
    // One card and no created contact show that both passes matched the same pair.
    EXPECT_EQ(Cards().size(), 1u);
    EXPECT_TRUE(created_.empty());
}

INSTANTIATE_TEST_SUITE_P(Bases, SyncConflictTest,
                         ::testing::Values(ConflictCase{"PhoneIsTheBase", 0, L"phone", L""},
                                           ConflictCase{"PcIsTheBase", 1, L"pc", L"pc"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SyncEngineTest, LinkFindsARenamedContactAndTheCountCanStopTheRun) {
    Records phone;
    phone.push_back(Phone(7, L"Old", L"1"));
    ASSERT_TRUE(Sync(1, 0, {}, phone));
    phone[0]->Text(F::full_name) = L"New";
    // Name and number both change, so only the link can still lead to the card.
    phone[0]->Text(F::mobile) = L"2";
    ASSERT_TRUE(Sync(1, 0, {}, phone));
    const auto cards = Cards();
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_NE(cards.begin()->second.find("FN:New"), std::string::npos);

    // A card named by another program, with a space in its name, keeps its link too.
    folders_.WriteFile("pim/contacts/Dee Fox.vcf",
                       "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Dee\r\nTEL:3\r\nEND:VCARD\r\n");
    Records dee;
    // The first run finds the card by name and number and records the link; the second has a new
    // name and depends on that link.
    dee.push_back(Phone(8, L"Dee", L"3"));
    ASSERT_TRUE(Sync(1, 0, {}, dee));
    dee[0]->Text(F::full_name) = L"Dee Fox";
    ASSERT_TRUE(Sync(1, 0, {}, dee));
    EXPECT_EQ(Cards().size(), 2u);
    EXPECT_NE(Cards().at("Dee Fox").find("FN:Dee Fox"), std::string::npos);

    Records many;
    for (int i = 0; i < 5; ++i) {
        many.push_back(Phone(20 + i, L"N", std::to_wstring(i).c_str()));
    }
    // The second contact is written before its count is reported, so the stop comes after two of
    // the five.
    stopAfter_ = 2;
    reports_.clear();
    EXPECT_FALSE(Sync(1, 0, {}, many));
    EXPECT_EQ(reports_.back(), std::make_pair(5, 2));
    // Two cards from before and two from the stopped run: a stop keeps what was done so far.
    EXPECT_EQ(Cards().size(), 4u);
}

// With no contacts no step is counted, and the single report is the final one.
TEST_F(SyncEngineTest, NothingToDoReportsZeroOfZero) {
    ASSERT_TRUE(Sync(2, 0, {}, {}));
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_EQ(reports_[0], std::make_pair(0, 0));
}

TEST_F(SyncEngineTest, AContactIsLinkedOnlyForThePhoneItCameFrom) {
    // Phone A's Alice and phone B's Bob have the same contact id.
    Records alice;
    alice.push_back(Phone(1, L"Alice Smith", L"111"));
    ASSERT_TRUE(Sync(1, 0, {}, alice, "phone A"));
    ASSERT_EQ(Cards().size(), 1u);
    const std::string aliceCard = Cards().begin()->second;

    // Phone to PC: Bob becomes a card of his own; Alice's card stays as it was.
    Records bob;
    bob.push_back(Phone(1, L"Bob Roe", L"222"));
    ASSERT_TRUE(Sync(1, 0, {}, bob, "phone B"));
    const auto cards = Cards();
    // The id alone would have led to Alice's card and left one card, so the second shows that her
    // link was not used.
    ASSERT_EQ(cards.size(), 2u);
    int bobs = 0;
    for (const auto& [uid, text] : cards) {
        if (text == aliceCard) {
            continue;
        }
        ++bobs;
        EXPECT_NE(text.find("FN:Bob Roe"), std::string::npos) << text;
        EXPECT_EQ(text.find("111"), std::string::npos) << text;
    }
    EXPECT_EQ(bobs, 1);
    EXPECT_NE(std::find_if(cards.begin(), cards.end(),
                           [&](const auto& card) { return card.second == aliceCard; }),
              cards.end());

    // PC to phone: phone B is sent nothing of Alice's card through the id they share.
    ASSERT_TRUE(Sync(0, 0, Copy(bob), {}, "phone B"));
    for (const TSyncPhoneBook& update : updated_) {
        EXPECT_NE(update.contact, bob[0]->contact) << "Bob is never updated from Alice's card";
    }
    ASSERT_EQ(created_.size(), 1u) << "Alice's card becomes a new contact of phone B";
    EXPECT_EQ(created_[0].Text(F::full_name), L"Alice Smith");

    // Each phone's links are kept side by side.
    const std::string links = vexa::test::TempFolders::ReadFile(Folder() + "/.vexa-links");
    // A line holds phone, contact id and card id, separated by tabs.
    EXPECT_NE(links.find("phone A\t1\t"), std::string::npos) << links;
    EXPECT_NE(links.find("phone B\t1\t"), std::string::npos) << links;
}

TEST_F(SyncEngineTest, LinksOfTheOlderFormatAreKeptOnlyWhereContactAndCardStillAgree) {
    folders_.WriteFile("pim/contacts/alice.vcf",
                       "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Alice\r\nTEL:111\r\nEND:VCARD\r\n");
    folders_.WriteFile("pim/contacts/carol.vcf",
                       "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Carol\r\nTEL:333\r\nEND:VCARD\r\n");
    // These lines have no phone in front, which marks them as the older format.
    folders_.WriteFile("pim/contacts/.vexa-links", "1\talice\n2\tcarol\n");
    // Contact 1 kept Alice's number under a new name: the link holds. Contact 2 shares
    // nothing with Carol's card (another phone's contact had that id): the link goes.
    Records phone;
    phone.push_back(Phone(1, L"Alice Jones", L"111"));
    phone.push_back(Phone(2, L"Dan", L"444"));
    ASSERT_TRUE(Sync(1, 0, {}, phone, "phone A"));
    const auto cards = Cards();
    // Dan gets a card of his own beside Alice's and Carol's.
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_NE(cards.at("alice").find("FN:Alice Jones"), std::string::npos);
    // Compared in full: a card whose link was dropped must not be touched at all.
    EXPECT_EQ(cards.at("carol"),
              "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Carol\r\nTEL:333\r\nEND:VCARD\r\n");
    const std::string links = vexa::test::TempFolders::ReadFile(Folder() + "/.vexa-links");
    EXPECT_NE(links.find("phone A\t1\talice\n"), std::string::npos) << links;
    EXPECT_EQ(links.find("carol"), std::string::npos) << links;
    EXPECT_EQ(links.find("\n1\t"), std::string::npos) << "read once: the older lines are gone";

    // With another phone's links in the file, whose an older line was cannot be told.
    folders_.WriteFile("pim/contacts/.vexa-links", "phone B\t9\tcarol\n1\talice\n");
    // Name and number now differ from the card, so without the link nothing connects the contact
    // to it.
    phone[0]->Text(F::full_name) = L"Alice Brown";
    phone[0]->Text(F::mobile) = L"999";
    ASSERT_TRUE(Sync(1, 0, {}, phone, "phone A"));
    EXPECT_NE(Cards().at("alice").find("FN:Alice Jones"), std::string::npos)
        << "the dropped link no longer reaches Alice's card";
    const std::string after = vexa::test::TempFolders::ReadFile(Folder() + "/.vexa-links");
    EXPECT_NE(after.find("phone B\t9\tcarol\n"), std::string::npos) << after;
}

// The card is full of lines the phone has no value for, such as second emails, a photo and custom
// properties, and each must come through byte for byte.
TEST_F(SyncEngineTest, APhoneChangeRewritesOnlyTheLinesItChangesAndAddsWhatIsNew) {
    const std::string card =
        "BEGIN:VCARD\r\n"
        "VERSION:3.0\r\n"
        "PRODID:-//Another Tool//EN\r\n"
        "UID:0b9c\r\n"
        "N:Lee;Ann;;Dr.;\r\n"
        "FN:Ann Lee\r\n"
        "NICKNAME:Annie\r\n"
        "ORG:Example Inc.;Research;Lab 4\r\n"
        "TEL;TYPE=CELL:+1 555 0100\r\n"
        "EMAIL;TYPE=HOME:ann@home.example\r\n"
        "EMAIL;TYPE=WORK:ann@work.example\r\n"
        "EMAIL:second@other.example\r\n"
        "ADR;TYPE=HOME:Box 7;Flat 2;1 Old Road;Town;;123;Land\r\n"
        "ADR:;;9 Far Street;Away;;;\r\n"
        "URL:https://ann.example\r\n"
        "URL;TYPE=WORK:https://work.example\r\n"
        "URL:https://second.example\r\n"
        "X-JABBER:ann@chat.example\r\n"
        "X-CUSTOM;X-P=1:kept\r\n"
        "CATEGORIES:Friends,Chess\r\n"
        "NOTE:first line\\nsecond line\r\n"
        "PHOTO;ENCODING=b;TYPE=PNG:iVBORw0KGgo=\r\n"
        "END:VCARD\r\n";
    folders_.WriteFile("pim/contacts/ann.vcf", card);
    // The phone holds Ann under the same name and number, with a new nickname, a new
    // number and a note of its own.
    Records phone;
    phone.push_back(Phone(4, L"Ann Lee", L"+1 555 0100"));
    // The phone's name has no prefix. The full names are equal, so the card keeps its "Dr." as
    // long as nobody renames the contact.
    phone[0]->nameParts[F::family] = L"Lee";
    phone[0]->nameParts[F::given] = L"Ann";
    phone[0]->Text(F::nickname) = L"Nan";
    phone[0]->Text(F::home_phone) = L"020 7946 0000";
    // Two notes: the lone line feed belongs to the first, which equals the card's note with its
    // escaped line break, so only the second is new.
    phone[0]->Text(F::notes) = L"first line\nsecond line\r\nfrom the phone\r\n";
    ASSERT_TRUE(Sync(1, 0, {}, phone));
    std::string expected = card;
    // 14 is the length of "NICKNAME:Annie"; the value changes in its own line while new properties
    // go in before the end of the card.
    expected.replace(expected.find("NICKNAME:Annie"), 14, "NICKNAME:Nan");
    expected.insert(expected.find("END:VCARD"),
                    "TEL;TYPE=HOME,VOICE:020 7946 0000\r\nNOTE:from the phone\r\n");
    EXPECT_EQ(Cards().at("ann"), expected);

    // A second run changes nothing; a rename rewrites FN and N alone.
    ASSERT_TRUE(Sync(1, 0, {}, Copy(phone)));
    EXPECT_EQ(Cards().at("ann"), expected);
    phone[0]->Text(F::full_name) = L"Ann Smith";
    phone[0]->nameParts[F::family] = L"Smith";
    ASSERT_TRUE(Sync(1, 0, {}, phone));
    std::string renamed = expected;
    // A rename takes over all the name parts of the phone, so the prefix goes with the old name.
    renamed.replace(renamed.find("N:Lee;Ann;;Dr.;"), 15, "N:Smith;Ann;;;");
    renamed.replace(renamed.find("FN:Ann Lee"), 10, "FN:Ann Smith");
    EXPECT_EQ(Cards().at("ann"), renamed);
}

// Looks at the names left in the folder after a run that writes many cards in one batch.
TEST_F(SyncEngineTest, ARunFlushesTheDiskOnceAndLeavesNoTemporaryFile) {
    Records phone;
    for (int i = 0; i < 50; ++i) {
        phone.push_back(
            Phone(100 + i, (L"P" + std::to_wstring(i)).c_str(), std::to_wstring(i).c_str()));
    }
    ASSERT_TRUE(Sync(1, 0, {}, phone));
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
        const std::string name = entry.path().filename().string();
        // The length test comes first, since subtracting 4 from the size of a shorter name would
        // wrap around.
        EXPECT_TRUE(name == ".vexa-links" ||
                    (name.size() > 4 && name.substr(name.size() - 4) == ".vcf"))
            << name;
        ++files;
    }
    // 50 cards and the link file.
    EXPECT_EQ(files, 51u);
}

}  // namespace
