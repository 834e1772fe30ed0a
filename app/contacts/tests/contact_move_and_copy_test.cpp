// Copy and move between phone memory and the SIM cards of the simulated dual-SIM sample
// phone: one SIM entry per number with names and numbers cut to what a SIM takes, the space
// check, moves that delete the source only after its copies, cancel, and the result texts.
#include "app/contacts/contact_move_and_copy_helper.h"

#include <gtest/gtest.h>

#include "app/contacts/contact_data_helper.h"
#include "app/contacts/tests/contact_ops_fixture.h"
#include "common/contact.h"

namespace vexa::app::test {
namespace {

namespace node = contact_node;

// With the 250 entries of SIM 1 this leaves three free, which the tests below fill exactly or
// exceed by one.
constexpr int kSimOneInUse = 247;

class MoveAndCopyTest : public ContactOpsTest {
  protected:
    MoveAndCopyTest() : ContactOpsTest("127.0.40.4", PhoneSetup{true, 3, 0, "2.0"}) {}

    void PreparePhone() override {
        // The full name has seven characters and the first number 25 digits, so both are over the
        // SIM limits; the second number fits.
        longName_ = PutContact("欧阳", "明日之星光", {"1234567890123456789012345", "13800000000"});
        latinName_ = PutContact("", "Abcdefghijklmnopqrst", {"10086"});
        nameOnly_ = PutContact("", "无号码", {});
        // With neither name nor number this contact yields no SIM entry, unlike the one above,
        // which has a name and takes one.
        nothing_ = PutContact("", "", {});
        simContact_ = PutContact("", "SimOne", {"13911112222"}, 2);
        // SIM 1 is nearly full: three entries are left.
        for (int i = static_cast<int>(PhoneContactsIn(1).size()); i < kSimOneInUse; ++i) {
            // The index goes into the name and the number, so no two filler entries are alike.
            PutContact("", "S" + std::to_string(i), {"100" + std::to_string(i)}, 1);
        }
    }

    vexa::Contact* Cached(std::int64_t id) { return CachedContact(id); }
    // Target 0 is the phone and 1 or 2 a SIM. The result is false for missing space, a refused
    // question or a failed delete, but true for a cancelled run or one that skipped a contact.
    bool Run(std::vector<std::int64_t> ids, int target, bool move) {
        std::vector<vexa::Contact*> contacts;
        for (std::int64_t id : ids) {
            contacts.push_back(Cached(id));
        }
        return helper_.Run(contacts, &page_->DataHelper(), target, move);
    }
    // The phone's contacts of the storage that were not there before.
    std::vector<phonesim::PhoneContact> NewIn(std::uint8_t storage,
                                              const std::vector<phonesim::PhoneContact>& before) {
        // Contacts are matched by id, so one that was merely changed does not count as new. The
        // order of PhoneContactsIn is kept, and the tests index into the result by it.
        std::vector<phonesim::PhoneContact> added;
        for (const phonesim::PhoneContact& contact : PhoneContactsIn(storage)) {
            bool old = false;
            for (const phonesim::PhoneContact& was : before) {
                old = old || was.id == contact.id;
            }
            if (!old) {
                added.push_back(contact);
            }
        }
        return added;
    }
    // Reads the first name row and gives an empty string when there is none, so a nameless contact
    // fails a comparison instead of crashing.
    static std::string GivenName(const phonesim::PhoneContact& contact) {
        const auto& names = contact.Rows(phonesim::kRowName);
        return names.empty() ? std::string() : names.front().Data(2);
    }
    static std::string Number(const phonesim::PhoneContact& contact) {
        const auto& phones = contact.Rows(phonesim::kRowPhone);
        return phones.empty() ? std::string() : phones.front().Data(1);
    }

    CContactMoveAndCopyHelper helper_;
    std::int64_t longName_ = 0;
    std::int64_t latinName_ = 0;
    std::int64_t nameOnly_ = 0;
    std::int64_t nothing_ = 0;
    std::int64_t simContact_ = 0;
};

TEST_F(MoveAndCopyTest, APhoneContactBecomesOneSimEntryPerNumberCutToWhatTheSimTakes) {
    const auto before = PhoneContactsIn(1);
    EXPECT_TRUE(Run({longName_, latinName_}, 1, false));
    const auto added = NewIn(1, before);
    // Two numbers make two entries and the Latin contact adds a third.
    ASSERT_EQ(added.size(), 3u);
    EXPECT_EQ(GivenName(added[0]), "欧阳明日之星");
    EXPECT_EQ(Number(added[0]), "12345678901234567890");
    EXPECT_EQ(GivenName(added[1]), "欧阳明日之星");
    EXPECT_EQ(Number(added[1]), "13800000000");
    // The 20 letters are cut to 14, while the Chinese name above keeps six characters, so the
    // limit depends on the script.
    EXPECT_EQ(GivenName(added[2]), "Abcdefghijklmn");
    EXPECT_EQ(Number(added[2]), "10086");
    EXPECT_TRUE(OnPhone(longName_) && OnPhone(latinName_)) << "a copy keeps its source";
    // The question comes before the result, and the result counts the 2 contacts, not the 3
    // entries made from them.
    EXPECT_EQ(boxTexts_,
              (std::vector<std::wstring>{
                  L"把联系人复制至SIM卡，将会损失除姓名和号码之外的其他信息。\n是否继续？",
                  L"成功复制2个联系人"}));
    // 247 + 3 is exactly 250, so a SIM may be filled to its last entry.
    EXPECT_EQ(contacts_->GetContactCount(contact_store_sim1), kSimOneInUse + 3);
}

TEST_F(MoveAndCopyTest, TooLittleSimSpaceStopsBeforeAnythingIsStored) {
    const std::vector<vexa::Contact*> contacts{Cached(longName_), Cached(nameOnly_),
                                               Cached(latinName_)};
    // Two numbers, one bare name and one number need 2 + 1 + 1 = 4 entries, one more than SIM 1
    // has left.
    EXPECT_EQ(CContactMoveAndCopyHelper::SimEntriesNeeded(contacts), 4);
    EXPECT_EQ(CContactMoveAndCopyHelper::SimEntriesNeeded({Cached(nothing_)}), 0);
    EXPECT_FALSE(Run({longName_, nameOnly_, latinName_}, 1, false));
    // The space message is the only box, so the space is checked before the user is asked about
    // losing details.
    EXPECT_EQ(boxTexts_,
              (std::vector<std::wstring>{L"SIM卡存储空间不足，请删除部份联系人。\n(247/250)"}));
    EXPECT_TRUE(ChangeRequests().empty());

    // No to the question: nothing either, and nothing more is said.
    yesNoAnswer_ = IDNO;
    EXPECT_FALSE(Run({latinName_}, 2, true));
    // The second box is the question itself; no result text follows a refusal.
    EXPECT_EQ(boxTexts_.size(), 2u);
    EXPECT_TRUE(ChangeRequests().empty());
}

TEST_F(MoveAndCopyTest, AMoveDeletesTheSourceOnlyAfterItsCopyWasStored) {
    const auto phoneBefore = PhoneContactsIn(0);
    // A SIM contact to the phone, and a contact without name and numbers to SIM 2.
    EXPECT_TRUE(Run({simContact_, nothing_}, 0, true));
    EXPECT_FALSE(OnPhone(simContact_));
    const auto added = NewIn(0, phoneBefore);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(GivenName(added[0]), "SimOne");
    EXPECT_EQ(Number(added[0]), "13911112222");
    EXPECT_EQ(ChangeRequests(), (std::vector<std::uint8_t>{kCreateRequest, kDeleteRequest}));
    EXPECT_EQ(boxTexts_.back(), L"成功转存1个联系人") << "the phone contact was skipped";

    const auto simBefore = PhoneContactsIn(2);
    // The log is emptied so that the check below sees the requests of the second move alone.
    phone_.Requests().Clear();
    EXPECT_TRUE(Run({nothing_}, 2, true));
    EXPECT_FALSE(OnPhone(nothing_));
    EXPECT_TRUE(NewIn(2, simBefore).empty());
    // Nothing has to be stored for an empty contact, so the move is a lone delete and still counts
    // as one moved contact.
    EXPECT_EQ(ChangeRequests(), (std::vector<std::uint8_t>{kDeleteRequest}));
    EXPECT_EQ(boxTexts_.back(), L"成功转存1个联系人");
}

TEST_F(MoveAndCopyTest, ASourceThatCannotBeDeletedCountsAsNotMoved) {
    // The contact is removed on the phone before the move, so deleting the source must fail and
    // the contact is reported as failed.
    DeleteOnPhone(simContact_);
    EXPECT_FALSE(Run({simContact_}, 0, true));
    EXPECT_EQ(boxTexts_.back(), L"成功转存0个联系人\r\n1个联系人转存失败");
}

TEST_F(MoveAndCopyTest, CancelStopsAfterTheContactInHand) {
    QTimer cancel;
    // The progress dialog exists only while Run works, so the timer keeps looking for it and sets
    // the flag once it is open. It must be started before Run, which blocks this function.
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        if (CVexaProgressDlg* dialog = OpenWindowOf<CVexaProgressDlg>()) {
            dialog->m_bCancelRequested = true;
        }
    });
    cancel.start(1);
    const auto before = PhoneContactsIn(2);
    // The first contact is finished and the second never begun; a cancelled run still returns
    // true.
    EXPECT_TRUE(Run({latinName_, nameOnly_}, 2, false));
    EXPECT_EQ(NewIn(2, before).size(), 1u);
    EXPECT_EQ(boxTexts_.back(), L"成功复制1个联系人");
}

TEST_F(MoveAndCopyTest, ThroughThePageATwoNumberContactGoesToSimOneAndOneEntryComesBack) {
    const auto before = PhoneContactsIn(1);
    CheckContacts({longName_});
    page_->DataHelper().CopyOrMoveSelected(1, false);
    const auto copies = NewIn(1, before);
    ASSERT_EQ(copies.size(), 2u);

    // The page works on what is checked in the shown list, so SIM 1 has to be shown before one of
    // its entries can be checked. The row count is taken before the move for the comparison below.
    ShowNode(node::kSim1);
    const int simRows = static_cast<int>(page_->List().RowMap().size());
    CheckContacts({copies[1].id});
    const auto phoneBefore = PhoneContactsIn(0);
    page_->DataHelper().CopyOrMoveSelected(0, true);
    EXPECT_FALSE(OnPhone(copies[1].id));
    const auto back = NewIn(0, phoneBefore);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(GivenName(back[0]), "欧阳明日之星");
    // copies[1] carries the second number, so one entry brings back one number and not the whole
    // original contact.
    EXPECT_EQ(Number(back[0]), "13800000000");
    EXPECT_EQ(static_cast<int>(page_->List().RowMap().size()), simRows - 1)
        << "a move refills the shown node";
    EXPECT_EQ(boxTexts_.back(), L"成功转存1个联系人");

    // Nothing checked: nothing to do.
    page_->DataHelper().CopyOrMoveSelected(2, false);
    EXPECT_EQ(boxTexts_.back(), L"不存在符合条件的联系人");
}

}  // namespace
}  // namespace vexa::app::test
