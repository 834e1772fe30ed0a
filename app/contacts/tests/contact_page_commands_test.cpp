// The contacts page's commands on the simulated dual-SIM sample phone: the menus, delete by
// the node shown, the group commands' name checks, the number choice of an SMS, the card
// text, and a full SIM.
#include <QPainter>

#include <gtest/gtest.h>

#include "app/contacts/edit_group_dlg.h"
#include "app/contacts/tests/contact_ops_fixture.h"
#include "app/messages/sms_edit_dlg.h"
#include "app/ui/combo_popup_list.h"
#include "app/ui/recipient_entry.h"
#include "app/ui/tests/box_driver.h"
#include "app/ui/two_column_selection_dlg.h"
#include "common/contact.h"
#include "common/contact_group.h"

namespace vexa::app::test {
namespace {

namespace node = contact_node;
namespace skin = contact_page_skin;

// Drives the contacts page through its window messages and reads back the texts of answered
// message boxes, the phone's request log and the page's own tree, list and menus. The base
// fixture's timer answers a box while SendMessage is still inside the command, so a test sets
// answer_ before it sends. Rows are checked first, and a dialog's script is armed with WhenOpen
// before the command that opens the dialog. The first test needs neither page nor phone, only
// contacts built in memory.
std::unique_ptr<vexa::Contact> MadeContact(const wchar_t* name,
                                           const std::vector<const wchar_t*>& numbers) {
    auto contact = std::make_unique<vexa::Contact>();
    contact->SetName(vexa::name_given, name);
    for (const wchar_t* number : numbers) {
        contact->AddPhone(vexa::phone_mobile, L"", number, nullptr);
    }
    return contact;
}

TEST(ContactPageTexts, CardAndRecipientTexts) {
    // The blank after Ann is deliberate: the card text below has the bracket directly after the
    // name, so the name has to be trimmed.
    const auto blankEnd = MadeContact(L"Ann ", {L"123", L"456"});
    const auto noName = MadeContact(L"", {L"789"});
    const auto noNumber = MadeContact(L"Bob", {});
    EXPECT_EQ(CContactPage::CardText({blankEnd.get()}), L"Ann<123,456>;  ");
    // A contact without a number adds nothing, and one without a name gives only its bracketed
    // number. The two blanks stand once at the end, not after each entry.
    EXPECT_EQ(CContactPage::CardText({blankEnd.get(), noNumber.get(), noName.get()}),
              L"Ann<123,456>;<789>;  ");
    EXPECT_EQ(CContactPage::CardText({}), L"");
    // A name from the phone cannot add or change a recipient.
    EXPECT_EQ(RecipientListEntry(L"王<1>;x", L"10086"), L"王1x<10086>;");
}

class PageCommandsTest : public ContactOpsTest {
  protected:
    PageCommandsTest() : ContactOpsTest("127.0.46.1", PhoneSetup{true, 3, 0, "2.0"}) {}

    // Runs inside the base SetUp before LoadSimpleAll, so the page's first list already contains
    // these contacts.
    void PreparePhone() override {
        mailA_ = PutMail("邮甲", {"a@x.cn"});
        mailB_ = PutMail("邮乙", {"b@x.cn", "c@x.cn"});
        single_ = PutContact("", "单号", {"13000000001"});
        double_ = PutContact("", "双号", {"13000000002", "13000000003"});
        // The start value is read once, before anything is added, so storage 2 ends at 250
        // whatever the sample holds below that. With 10 contacts there, i runs from 10 to 249 and
        // adds 240. The full-SIM test depends on this total.
        for (int i = static_cast<int>(PhoneContactsIn(2).size()); i < 250; ++i) {
            PutContact("", "T" + std::to_string(i), {"200" + std::to_string(i)}, 2);
        }
    }
    void Select(ContactNodeId id) {
        // ShowNode sends the node change and settles; the row is then looked up afresh and
        // selected again, so that tree and list agree when a command follows.
        ShowNode(id);
        page_->Tree().Select(page_->Tree().ElementOf(id));
    }
    // Runs the group dialog's script with the name typed, then OK.
    void NameGroupAs(const std::wstring& name) {
        // The name is captured by value because the script runs only when the dialog opens, after
        // this method has returned and a temporary argument is gone.
        WhenOpen<CEditGroupDlg>([name](CEditGroupDlg& dialog) {
            dialog.NameBox().SetWindowText(name.c_str());
            ClickNode(dialog, GetPluginByName(dialog.GetSafeHwnd(), edit_group_skin::kOk));
        });
    }
    std::vector<std::wstring> MenuTexts(const std::vector<CContactPage::MenuItem>& items) {
        std::vector<std::wstring> texts;
        for (const auto& item : items) {
            texts.push_back(item.text);
        }
        return texts;
    }

    std::int64_t PutMail(const std::string& name, const std::vector<std::string>& addresses) {
        phonesim::PhoneContact contact;
        phonesim::ContactRow row;
        row.Data(2) = name;
        contact.Rows(phonesim::kRowName).push_back(row);
        for (const std::string& address : addresses) {
            phonesim::ContactRow mail;
            mail.type = 1;
            mail.Data(1) = address;
            contact.Rows(phonesim::kRowEmail).push_back(mail);
        }
        // The contact is complete before the lock is taken, and the lock is held until the id has
        // been read from the stored contact.
        auto lock = phone_.Store().Lock();
        return phone_.Store().Section<phonesim::ContactsSection>().AddContact(contact).id;
    }

    std::int64_t single_ = 0;
    std::int64_t double_ = 0;
    std::int64_t mailA_ = 0;
    std::int64_t mailB_ = 0;
};

TEST_F(PageCommandsTest, TheMenusFollowTheChecksAndTheSimCards) {
    EXPECT_EQ(MenuTexts(page_->MoreMenu()), std::vector<std::wstring>{L"同步联系人"});
    EXPECT_EQ(MenuTexts(page_->NewContactMenu()),
              (std::vector<std::wstring>{L"手机联系人", L"SIM卡1联系人", L"SIM卡2联系人"}));
    CheckRows(1);
    EXPECT_EQ(MenuTexts(page_->MoreMenu()),
              (std::vector<std::wstring>{L"发送名片", L"发送信息", L"发送邮件", L"更改分组",
                                         L"转存联系人", L"复制联系人", L"同步联系人"}));

    // The menu under the more button, as the user sees it.
    QImage shot;
    auto* poll = new QTimer(qApp);
    // The timer is captured by value and deleted with deleteLater, because its own signal is still
    // being handled when it ends itself.
    QObject::connect(poll, &QTimer::timeout, [&, poll] {
        CVexaComboPopupList* menu = OpenWindowOf<CVexaComboPopupList>();
        // The popup can be found before its list exists; the next tick, 5 ms later, tries again.
        if (!menu || !menu->m_pList) {
            return;
        }
        poll->stop();
        poll->deleteLater();
        shot = page_->GetWidget()->grab().toImage();
        QPainter painter(&shot);
        // The popup is a window of its own and is missing from the page's picture, so its global
        // position is mapped into the page and its picture painted there.
        const QPoint at = page_->GetWidget()->mapFromGlobal(menu->GetWidget()->pos());
        painter.drawImage(at, menu->GetWidget()->grab().toImage());
        painter.end();
        menu->m_bDone = TRUE;
    });
    poll->start(5);
    ClickNode(*page_, GetPluginByName(page_->GetSafeHwnd(), skin::kMore));
    ASSERT_TRUE(WaitFor([&] { return !shot.isNull(); }, 3000));
    EXPECT_TRUE(ui::test::SaveArtifact(shot, "contact_page_more_menu"));
}

TEST_F(PageCommandsTest, DeleteFollowsTheNodeShown) {
    // The contacts root: nothing at all.
    CheckRows(1);
    // Only the tree's selection moves to the root, without the kNodeChanged message that ShowNode
    // sends. A row has been checked before, so the silence comes from the node and not from an
    // empty choice.
    page_->Tree().Select(page_->Tree().ElementOf(node::kContactsRoot));
    page_->SendMessage(CContactPage::kDeleteCommand);
    EXPECT_TRUE(boxTexts_.empty());

    // With Cancel as the answer no case changes the phone, which the empty request log at the end
    // confirms.
    answer_ = IDCANCEL;
    struct Case {
        ContactNodeId node;
        const wchar_t* asked;
    };
    const ContactNodeId group = static_cast<ContactNodeId>(contacts_->GetGroup(0)->GetId());
    for (const Case& c : {Case{node::kAllContacts, L"确定要删除所选联系人吗"},
                          Case{node::kFavorites, L"确定要将所选联系人移出收藏夹吗"},
                          Case{group, L"确定要将所选联系人移出群组"}}) {
        Select(c.node);
        CheckRows(1);
        boxTexts_.clear();
        page_->SendMessage(CContactPage::kDeleteCommand);
        ASSERT_EQ(boxTexts_.size(), 1u) << c.node;
        EXPECT_NE(boxTexts_[0].find(c.asked), std::wstring::npos) << c.node;
    }
    EXPECT_TRUE(ChangeRequests().empty());
}

TEST_F(PageCommandsTest, GroupNamesAreCheckedBeforeThePhoneIsAsked) {
    // The names are copied into strings, so the later comparison does not depend on the group's
    // own text staying unchanged.
    const std::wstring first = contacts_->GetGroup(0)->GetName();
    const std::wstring second = contacts_->GetGroup(1)->GetName();
    // The group command takes 1 to make a group and 2 to rename the group whose id is in the
    // second parameter.
    const auto id = static_cast<LPARAM>(contacts_->GetGroup(0)->GetId());
    NameGroupAs(L"");
    page_->SendMessage(CContactPage::kGroupCommand, 1, 0);
    NameGroupAs(second);
    page_->SendMessage(CContactPage::kGroupCommand, 1, 0);
    NameGroupAs(second);
    page_->SendMessage(CContactPage::kGroupCommand, 2, id);
    EXPECT_EQ(boxTexts_,
              (std::vector<std::wstring>{L"群组名不能为空", L"该群组已经存在", L"该群组已经存在"}));
    EXPECT_EQ(std::wstring(contacts_->GetGroup(0)->GetName()), first) << "not renamed";

    // Its own name is accepted; a new name makes a new node.
    NameGroupAs(first);
    page_->SendMessage(CContactPage::kGroupCommand, 2, id);
    NameGroupAs(L"球友");
    const int groups = contacts_->GetGroupCount();
    page_->SendMessage(CContactPage::kGroupCommand, 1, 0);
    // Still the three texts from the refused names: neither accepted name brought a box.
    EXPECT_EQ(boxTexts_.size(), 3u);
    ASSERT_EQ(contacts_->GetGroupCount(), groups + 1);
    vexa::Group* made = contacts_->FindGroupByName(L"球友");
    ASSERT_NE(made, nullptr);
    EXPECT_NE(page_->Tree().ElementOf(static_cast<ContactNodeId>(made->GetId())), nullptr);
}

TEST_F(PageCommandsTest, TheNumberChoiceListsEveryNumberWithSingleNumbersTicked) {
    CheckContacts({single_, double_});
    std::vector<std::pair<std::wstring, int>> rows;
    WhenOpen<CTwoColumnMultiSelectionDlg>([&](CTwoColumnMultiSelectionDlg& dialog) {
        for (const auto& row : dialog.m_items) {
            rows.emplace_back(row.text2, row.checked);
        }
        dialog.EndDialog(IDCANCEL);
    });
    page_->SendMessage(CContactPage::kSendSms);
    // 单号 has one number, so it comes ticked; the two numbers of 双号 leave a choice and start
    // unticked.
    EXPECT_EQ(rows, (std::vector<std::pair<std::wstring, int>>{
                        {L"13000000001", 1}, {L"13000000002", 0}, {L"13000000003", 0}}));

    // One number only: straight to the message dialog.
    page_->List().EmptySelection();
    // CheckContacts only adds checks, so the selection is emptied first; otherwise 双号 would still
    // count and the choice would open again.
    CheckContacts({single_});
    std::wstring recipients;
    WhenOpen<CSmsEditDlg>([&](CSmsEditDlg& dialog) {
        recipients = dialog.recipientsText;
        dialog.EndDialog(IDCANCEL);
    });
    page_->SendMessage(CContactPage::kSendSms);
    EXPECT_EQ(recipients, L"单号<13000000001>;");
}

TEST_F(PageCommandsTest, MailGoesToTheChosenAddressesAfterTheDetailsAreLoaded) {
    std::vector<std::wstring> opened;
    // Replacing the opener keeps the addresses in order and starts no mail program.
    page_->m_openAddress = [&](const std::wstring& address) { opened.push_back(address); };
    // One address: straight to the mail program.
    CheckContacts({mailA_});
    page_->SendMessage(CContactPage::kSendMail);
    // Three addresses: the user ticks two.
    page_->List().EmptySelection();
    CheckContacts({mailA_, mailB_});
    std::size_t offered = 0;
    WhenOpen<CTwoColumnMultiSelectionDlg>([&](CTwoColumnMultiSelectionDlg& dialog) {
        offered = dialog.m_items.size();
        dialog.m_items[0].checked = 1;
        dialog.m_items[2].checked = 1;
        dialog.EndDialog(IDOK);
    });
    page_->SendMessage(CContactPage::kSendMail);
    EXPECT_EQ(offered, 3u);
    // None: said so.
    page_->List().EmptySelection();
    CheckContacts({single_});
    page_->SendMessage(CContactPage::kSendMail);
    // A single address has no closing semicolon, while the chosen list has one after each address.
    EXPECT_EQ(opened, (std::vector<std::wstring>{L"mailto:a@x.cn", L"mailto:a@x.cn;c@x.cn;"}));
    EXPECT_EQ(boxTexts_, std::vector<std::wstring>{L"不存在可用的邮件地址"});
}

TEST_F(PageCommandsTest, AFullSimTakesNoNewContact) {
    page_->SendMessage(CContactPage::kNewSim2Contact);
    EXPECT_EQ(boxTexts_,
              std::vector<std::wstring>{L"SIM卡存储空间不足，请删除部份联系人。\n(250/250)"});
    page_->SendMessage(CContactPage::kNewSim1Contact);
    // The texts are not cleared in between, so a count of one means that the second command
    // brought no box.
    EXPECT_EQ(boxTexts_.size(), 1u) << "SIM 1 has room";
}

}  // namespace
}  // namespace vexa::app::test
