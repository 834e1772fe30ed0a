// The contact editor as the user meets it, with the product skin on the offscreen screen,
// against the simulated dual-SIM sample phone over a Wi-Fi session.
#include "app/contacts/contact_edit_ctrl.h"

#include <QTest>

#include <gtest/gtest.h>

#include <tuple>

#include "app/contacts/contact_web_address.h"
#include "app/contacts/tests/contacts_fixture.h"
#include "app/ui/combo_popup_list.h"
#include "app/ui/image_cut_dialog.h"
#include "app/ui/one_line_text_edit_dlg.h"
#include "common/contact.h"
#include "common/contact_group.h"
#include "platform/base/text_convert.h"

namespace vexa::app::test {
namespace {

namespace skin = contact_edit_skin;

// The editor posts the save and cancel numbers without being told them, so these two must match
// its own. The favourite and SMS numbers are handed to it by the tests.
constexpr UINT kSave = WM_USER + 5;
constexpr UINT kCancel = WM_USER + 6;
constexpr UINT kFavoriteOn = WM_USER + 14;
constexpr UINT kFavoriteOff = WM_USER + 15;
constexpr UINT kSendSms = WM_USER + 16;

// Puts the editor into host_ as a child window and makes host_ its edit owner, so messages it
// posts can be read back with Posted after Settle. The page owner stays unset until a test needs
// it, because the editor behaves differently without one. A timer answers message boxes and
// records their texts, as a box would otherwise hold up the test.
class ContactEditCtrlTest : public ContactsSessionTest {
  protected:
    ContactEditCtrlTest() : ContactsSessionTest("127.0.0.175", PhoneSetup{}) {}

    void SetUp() override {
        ContactsSessionTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // Sized before the editor is created, so the 398 x 529 child fits inside.
        host_.MoveWindow(0, 0, 420, 560);
        ASSERT_TRUE(editor_.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 398, 529},
                                   &host_, 102));
        // Save and cancel are posted to this window.
        editor_.m_hEditOwner = host_.GetSafeHwnd();
        // The user works in the active window.
        host_.SetFocus();
        // Activation is reported through the event loop, so SetFocus returning does not mean that
        // the window is active yet.
        ASSERT_TRUE(WaitFor([this] { return QApplication::activeWindow() == host_.GetWidget(); }));
        QObject::connect(&boxPoll_, &QTimer::timeout, [this] {
            // Waits until the box is visible, so one still being set up is left alone until a
            // later tick.
            if (CVexaMessageBoxImpl* box = OpenBox(); box && box->IsWindowVisible()) {
                boxTexts_.push_back(box->m_strText);
                box->EndDialog(IDOK);
            }
        });
        boxPoll_.start(5);
    }
    void TearDown() override {
        // The editor is a child of host_, so its window goes before the base class tears the
        // session down.
        editor_.DestroyWindow();
        ContactsSessionTest::TearDown();
    }

    IPlugin* Node(const wchar_t* name) { return GetPluginByName(editor_.GetSafeHwnd(), name); }
    // A missing node counts as not visible, so a false result does not tell hidden from absent.
    bool Visible(const wchar_t* name) {
        IPlugin* node = Node(name);
        return node && Plugin_IsVisible(node);
    }
    void Click(const wchar_t* name) { ClickNode(editor_, Node(name)); }
    // The text a row shows in the preview, and a section's caption.
    std::wstring RowText(int kind, int index) {
        IPlugin* text = editor_.RowPart(editor_.RowKey(kind, index), skin::kRowText);
        return text ? text->GetText() : L"<none>";
    }
    std::wstring HeaderText(int kind) {
        IPlugin* header = editor_.HeaderNode(kind);
        // A header's first child is its caption; the add button is the sibling after it, which
        // other tests click.
        return header && header->GetFirstChild() ? header->GetFirstChild()->GetText() : L"<none>";
    }
    // Clicks a field, types over its text and ends with Enter, as the user does.
    void TypeInto(const wchar_t* name, const QString& text) {
        Click(name);
        // On failure this leaves the helper, not the calling test, before keys go to an edit box
        // that is not open.
        ASSERT_TRUE(editor_.IsEditingInline());
        // Selects the present text, so the typed characters replace it instead of joining it.
        QTest::keyClick(editor_.EditBox().GetWidget(), Qt::Key_A, Qt::ControlModifier);
        TypeText(editor_.EditBox().GetWidget(), text);
        EndEdit();
    }
    void EndEdit() {
        // Return commits the edit; Settle then lets its effects finish before the caller checks
        // them.
        QTest::keyClick(editor_.EditBox().GetWidget(), Qt::Key_Return);
        Settle();
    }
    vexa::Contact* SimContact() {
        // Entries without a number are skipped because the tests read GetPhone(0). Callers must
        // check for null.
        for (int i = 0; i < contacts_->GetContactCount(contact_store_sim1); ++i) {
            vexa::Contact* contact = contacts_->GetContact(contact_store_sim1, i);
            if (contact->GetPhoneCount() > 0) {
                return contact;
            }
        }
        return nullptr;
    }

    CContactEditCtrl editor_;
    QTimer boxPoll_;
    std::vector<std::wstring> boxTexts_;
};

TEST_F(ContactEditCtrlTest, APhoneContactShowsEveryFieldInPreviewAndEditStyle) {
    EXPECT_TRUE(Visible(skin::kNoPreview)) << "no contact yet";
    EXPECT_FALSE(editor_.ShowsPreview());
    const std::int64_t id = AddFullSampleContact(PhoneGroupIds().at(0));
    vexa::Contact* contact = CachedContact(id);
    ASSERT_NE(contact, nullptr);

    editor_.ShowSelection(contact, 1);
    EXPECT_TRUE(editor_.ShowsPreview());
    EXPECT_FALSE(editor_.IsEditStyle());
    EXPECT_EQ(editor_.NodeText(skin::kName), L"周小明");
    EXPECT_EQ(editor_.NodeText(skin::kNickname), L"明明");
    EXPECT_EQ(editor_.NodeText(skin::kOrg), L"远景科技 经理");
    EXPECT_EQ(editor_.NodeText(skin::kRing), L"默认铃声");
    EXPECT_FALSE(Visible(skin::kSimArea));
    EXPECT_TRUE(Visible(skin::kNameDetail));
    EXPECT_FALSE(Visible(skin::kToolbar));
    // A row reads as type name, full-width colon and value. Where there is no type name, as in the
    // note below, the colon goes too.
    EXPECT_EQ(RowText(field_phone, 0), L"手机：13912345678");
    EXPECT_EQ(RowText(field_note, 0), L"老同学") << "a note has no name";
    // The three trailing blanks belong to the caption, and the comparison is exact.
    EXPECT_EQ(HeaderText(field_phone), L"电话   ");
    EXPECT_FALSE(Visible(skin::kAddMore)) << "every kind has a row";
    SaveWindow(editor_, "contact_editor_preview");

    // Opening a contact for editing marks it modified and shows the toolbar at once, whereas an
    // edit begun by a click in the preview does so after a real change.
    editor_.StartEditContact(*contact);
    EXPECT_TRUE(editor_.IsEditStyle());
    EXPECT_TRUE(editor_.m_bModified);
    EXPECT_TRUE(Visible(skin::kToolbar));
    EXPECT_EQ(editor_.m_pContact, nullptr) << "the editor keeps no reference";
    SaveWindow(editor_, "contact_editor_edit");

    // Dropping the selection also clears the modified mark.
    editor_.ShowSelection(nullptr, 0);
    EXPECT_TRUE(Visible(skin::kNoPreview));
    EXPECT_FALSE(editor_.m_bModified);
}

TEST_F(ContactEditCtrlTest, ASimContactShowsOnlyNameNumberGroupAndRing) {
    vexa::Contact* contact = SimContact();
    ASSERT_NE(contact, nullptr);
    editor_.ShowContact(contact);
    EXPECT_TRUE(Visible(skin::kSimArea));
    EXPECT_TRUE(Visible(skin::kSimMessage));
    // One line checks five nodes, so the node's name goes into the failure message.
    for (const wchar_t* hidden :
         {skin::kNickname, skin::kOrg, skin::kAddMore, skin::kRowsFrame, skin::kNameDetail}) {
        EXPECT_FALSE(Visible(hidden)) << text::WideToUtf8(hidden);
    }
    // Checked as disabled, not as hidden: for a SIM contact the picture tells which card it is on.
    EXPECT_TRUE(Node(skin::kImage)->IsDisabled());
    EXPECT_EQ(editor_.NodeText(skin::kSimNumber), std::wstring(contact->GetPhone(0)->GetNumber()));
    SaveWindow(editor_, "contact_editor_sim");

    // Its message button asks the page for an SMS to the name and number.
    editor_.m_hPageOwner = host_.GetSafeHwnd();
    // The SMS request needs both the page owner and a message number.
    editor_.m_nSendSmsMsg = kSendSms;
    Click(skin::kSimMessage);
    Settle();
    ASSERT_EQ(Posted(kSendSms).size(), 1u);
    // Both parameters point to wide text, the name in wParam and the number in lParam. They are
    // read here after delivery, so the editor must keep that text alive beyond the post.
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(Posted(kSendSms)[0].wParam)),
              editor_.Data().displayName);
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(Posted(kSendSms)[0].lParam)),
              editor_.Data().simNumber);

    // A SIM name is cut to what the card takes.
    TypeInto(skin::kName, QStringLiteral("一二三四五六七"));
    // Seven characters are typed and six stay; the box names the limit.
    EXPECT_EQ(editor_.Data().displayName, L"一二三四五六");
    EXPECT_EQ(boxTexts_, std::vector<std::wstring>{L"不能超过6个中文字符，或14个英文字符"});
}

TEST_F(ContactEditCtrlTest, ATypedNameReplacesTheStructuredNameButKeepsPrefixAndReadings) {
    const std::int64_t id = AddFullSampleContact(PhoneGroupIds().at(0));
    editor_.ShowContact(CachedContact(id));
    // A copy, not a reference, because the prefix and the reading are compared with it after the
    // editor's data has changed.
    vexa::tagCONTACT_FORMATED_NAME name = editor_.Data().name;
    ASSERT_EQ(name.familyName, L"周");

    // Committed unchanged: no change, no toolbar.
    Click(skin::kName);
    ASSERT_TRUE(editor_.IsEditingInline());
    // The box opens with the joined name, while the data holds its parts, such as the family name
    // "周".
    EXPECT_EQ(editor_.EditBox().GetWindowText(), L"周小明");
    EndEdit();
    EXPECT_FALSE(editor_.IsEditingInline());
    EXPECT_FALSE(editor_.m_bModified);
    EXPECT_FALSE(Visible(skin::kToolbar));

    TypeInto(skin::kName, QStringLiteral("小周"));
    const vexa::tagCONTACT_FORMATED_NAME& typed = editor_.Data().name;
    // The whole typed text becomes the given name and is not split. Family name, middle name and
    // suffix are emptied, so no piece of the old name shows beside "小周".
    EXPECT_EQ(typed.givenName, L"小周");
    EXPECT_EQ(typed.familyName, L"");
    EXPECT_EQ(typed.middleName, L"");
    EXPECT_EQ(typed.suffix, L"");
    EXPECT_EQ(typed.prefix, name.prefix);
    EXPECT_EQ(typed.phoneticFamilyName, name.phoneticFamilyName);
    EXPECT_EQ(editor_.NodeText(skin::kName), L"小周");
    EXPECT_TRUE(editor_.m_bModified);
    EXPECT_TRUE(Visible(skin::kToolbar));

    TypeInto(skin::kNickname, QStringLiteral("阿周"));
    EXPECT_EQ(editor_.Data().nickname, L"阿周");
}

TEST_F(ContactEditCtrlTest, SaveCancelAndFavouriteTellTheirOwners) {
    editor_.StartNewContact(0);
    EXPECT_FALSE(Visible(skin::kToolbar));
    // The row keeps this key while its value changes, so one lookup serves the whole test.
    const int number = editor_.RowKey(field_phone, 0);
    // Set and then emptied again: the value is back where it began, but the toolbar stays. That
    // leaves a contact with nothing in it, which save must refuse.
    ASSERT_TRUE(editor_.SetRowValue(number, L"1"));
    ASSERT_TRUE(editor_.SetRowValue(number, L""));
    EXPECT_TRUE(Visible(skin::kToolbar));
    Click(skin::kSave);
    Settle();
    EXPECT_EQ(boxTexts_, std::vector<std::wstring>{L"无效输入，不能保存"});
    // The refusal stays in the editor; its owner hears nothing.
    EXPECT_EQ(Posted(kSave).size(), 0u);

    ASSERT_TRUE(editor_.SetRowValue(number, L"13800138000"));
    Click(skin::kSave);
    Settle();
    EXPECT_EQ(Posted(kSave).size(), 1u);
    // The click itself clears the mark, without waiting for the owner to report the contact as
    // stored.
    EXPECT_FALSE(editor_.m_bModified);
    Click(skin::kCancel);
    Settle();
    // Cancel is posted even though the save has just cleared the modified mark.
    EXPECT_EQ(Posted(kCancel).size(), 1u);

    // Without a page owner the favourite stars post nothing; with one they do.
    Click(skin::kNoFavorite);
    Settle();
    // The star changes the data whether or not there is a page to tell.
    EXPECT_EQ(editor_.Data().favourite, 1);
    EXPECT_TRUE(Visible(skin::kFavorite));
    EXPECT_EQ(Posted(kFavoriteOn).size(), 0u);
    editor_.m_hPageOwner = host_.GetSafeHwnd();
    editor_.m_nFavoriteOnMsg = kFavoriteOn;
    editor_.m_nFavoriteOffMsg = kFavoriteOff;
    // The contact is a favourite at this point, so the filled star is the one to click. That turns
    // it off and brings up the empty star for the second click, so the order matters.
    Click(skin::kFavorite);
    Click(skin::kNoFavorite);
    Settle();
    EXPECT_EQ(Posted(kFavoriteOff).size(), 1u);
    EXPECT_EQ(Posted(kFavoriteOn).size(), 1u);
    EXPECT_FALSE(editor_.m_bModified) << "a favourite click is no edit";
}

TEST_F(ContactEditCtrlTest, ClearingTheGroupsIsAChangeOnlyWhenThereWereAny) {
    const std::int64_t id = AddFullSampleContact(PhoneGroupIds().at(0));
    editor_.ShowContact(CachedContact(id));
    // The sample contact was added with one group, so the empty list takes something away.
    editor_.SetGroups({});
    EXPECT_EQ(editor_.NodeText(skin::kGroup), L"未加入群组");
    EXPECT_TRUE(editor_.m_bModified);

    editor_.StartNewContact(0);
    // The same call on a new contact, which has no group, leaves the mark alone although the shown
    // text is the same.
    editor_.SetGroups({});
    EXPECT_EQ(editor_.NodeText(skin::kGroup), L"未加入群组");
    EXPECT_FALSE(editor_.m_bModified);
}

TEST_F(ContactEditCtrlTest, NewRowsTakeTheFirstFreeTypeAndAKindWithoutRowsIsOfferedAgain) {
    editor_.StartNewContact(0);
    // A new contact begins with phone and e-mail rows, so those two are missing from this list.
    EXPECT_EQ(editor_.HiddenKinds(),
              (std::vector<int>{field_address, field_im, field_birthday, field_note}));
    EXPECT_TRUE(Visible(skin::kAddMore));
    // Phones after the first (mobile): home, work, work fax, home fax, other, car, ISDN, other.
    std::vector<int> types;
    for (int i = 0; i < 8; ++i) {
        const int key = editor_.AddRowOfKind(field_phone);
        types.push_back(editor_.DisplayedRows().at(key)->type);
    }
    // Seven rows use up the free types in order. The eighth finds none left and falls back to 7,
    // "other", which the fifth row already has.
    EXPECT_EQ(types, (std::vector<int>{1, 3, 4, 5, 7, 9, 11, 7}));
    EXPECT_FALSE(editor_.m_bModified) << "an empty row is no change yet";

    // Instant messaging starts with QQ, whose box takes digits only.
    const int qq = editor_.AddRowOfKind(field_im);
    EXPECT_EQ(editor_.DisplayedRows().at(qq)->type, vexa::im_qq);
    // Adding a row starts editing it at once, and the input mode of the edit box follows the row's
    // type.
    EXPECT_EQ(editor_.EditingRowKey(), qq);
    EXPECT_EQ(editor_.EditBox().m_nInputMode, InputDigits);
    const int msn = editor_.AddRowOfKind(field_im);
    // QQ is taken by the row above, so the next free type is used; the edit box moves to the new
    // row and changes its mode.
    EXPECT_EQ(editor_.DisplayedRows().at(msn)->type, vexa::im_msn);
    EXPECT_EQ(editor_.EditBox().m_nInputMode, InputNoChinese);

    // One birthday, today's date, a change at once.
    const int birthday = editor_.AddRowOfKind(field_birthday);
    ASSERT_GE(birthday, 0);
    // A date such as 1988-03-04 has ten characters. The length alone is checked, as the value
    // depends on the day the test runs.
    EXPECT_EQ(editor_.DisplayedRows().at(birthday)->value.size(), 10u);
    EXPECT_TRUE(editor_.m_bModified);
    EXPECT_TRUE(Visible(skin::kToolbar));
    // The kind takes a single row, and -1 says that none was added.
    EXPECT_EQ(editor_.AddRowOfKind(field_birthday), -1);
    EXPECT_FALSE(
        Plugin_IsVisible(editor_.HeaderNode(field_birthday)->GetFirstChild()->GetNextSibling()))
        << "the birthday header offers no second one";

    // The last e-mail row removed: the section goes and is offered again.
    ASSERT_NE(editor_.HeaderNode(field_email), nullptr);
    // This is the new contact's sole e-mail row.
    editor_.DeleteRow(editor_.RowKey(field_email, 0));
    EXPECT_EQ(editor_.HeaderNode(field_email), nullptr);
    // Messaging and birthday have left the list because they gained rows above. E-mail returns at
    // the front, so the order is that of the kinds, not of removal.
    EXPECT_EQ(editor_.HiddenKinds(), (std::vector<int>{field_email, field_address, field_note}));
}

TEST_F(ContactEditCtrlTest, AddMoreOffersTheKindsWithoutRowsAndTheBirthdayTakesThePickedDate) {
    editor_.StartNewContact(0);
    std::vector<std::wstring> offered;
    auto* poll = new QTimer(qApp);
    // Started before the click that opens the menu, because that click may not return until an
    // entry is taken. The list is checked too, since the menu window can be found before it has
    // one.
    QObject::connect(poll, &QTimer::timeout, [poll, &offered] {
        if (CVexaComboPopupList* menu = OpenWindowOf<CVexaComboPopupList>();
            menu && menu->m_pList) {
            // Stopped before the click, so that no later tick clicks again. deleteLater is needed
            // because this code runs inside the timer's own signal.
            poll->stop();
            poll->deleteLater();
            // The texts are copied now, since the click below closes the menu.
            for (const auto& entry : menu->m_items) {
                offered.push_back(entry.text);
            }
            // Entries are kRowHeight apart and counted from 0, so the third begins two row heights
            // below the top of the list; the extra 10 lands inside it.
            RECT rect{};
            menu->m_pList->GetRect(&rect);
            // The third entry: the birthday.
            ClickAt(*menu,
                    QPoint(rect.left + 20, rect.top + 2 * CVexaComboPopupList::kRowHeight + 10));
        }
    });
    poll->start(2);
    Click(skin::kAddMore);
    Settle();
    EXPECT_EQ(offered, (std::vector<std::wstring>{L"通信地址", L"即时消息", L"生日", L"备注"}));
    const int birthday = editor_.RowKey(field_birthday, 0);
    ASSERT_GE(birthday, 0);
    EXPECT_TRUE(editor_.m_bModified);
    ASSERT_TRUE(editor_.DatePicker().IsWindowVisible()) << "the date picker edits the birthday";
    // Both ends of the accepted range with the day just outside each: 1920-01-01 and 2050-12-31
    // are taken, 1919-12-31 and 2051-01-01 are refused.
    for (const auto& [year, month, day, taken] :
         {std::tuple{1919, 12, 31, false}, std::tuple{1920, 1, 1, true},
          std::tuple{2050, 12, 31, true}, std::tuple{2051, 1, 1, false}}) {
        SYSTEMTIME date{};
        date.wYear = static_cast<WORD>(year);
        date.wMonth = static_cast<WORD>(month);
        date.wDay = static_cast<WORD>(day);
        EXPECT_EQ(editor_.DatePicker().SetTime(date) != FALSE, taken) << year;
    }
    // Set after the loop, whose last accepted date would otherwise be the one committed.
    editor_.DatePicker().SetDateText(L"1988-03-04");
    // SendMessage returns after the editor has handled the message, so the checks follow without
    // Settle.
    editor_.SendMessage(CContactEditCtrl::kDateDoneMsg);
    EXPECT_FALSE(editor_.DatePicker().IsWindowVisible());
    EXPECT_EQ(editor_.DisplayedRows().at(birthday)->value, L"1988-03-04");
    // No row is being edited any more.
    EXPECT_EQ(editor_.EditingRowKey(), -1);

    // The header's add button adds a row of its kind.
    const int phones = static_cast<int>(
        std::count_if(editor_.DisplayedRows().begin(), editor_.DisplayedRows().end(),
                      [](const auto& entry) { return entry.second->kind == field_phone; }));
    IPlugin* header = editor_.HeaderNode(field_phone);
    ASSERT_NE(header, nullptr);
    ClickNode(editor_, header->GetFirstChild()->GetNextSibling());
    Settle();
    // Positions count from 0, so before the click this one lay just past the last phone row; it
    // exists now because the click added a row.
    EXPECT_NE(editor_.RowKey(field_phone, phones), -1);
    EXPECT_EQ(editor_.EditingRowKey(), editor_.RowKey(field_phone, phones));
}

TEST_F(ContactEditCtrlTest, RowsInThePreviewShowTheirTypeAndAskThePageForMessages) {
    constexpr UINT kSendMail = WM_USER + 17;
    const std::int64_t id = AddFullSampleContact(PhoneGroupIds().at(0));
    editor_.m_hPageOwner = host_.GetSafeHwnd();
    editor_.m_nSendSmsMsg = kSendSms;
    editor_.m_nSendMailMsg = kSendMail;
    editor_.ShowContact(CachedContact(id));
    // The same row part asks for different things by kind: an SMS from a phone row, a mail from an
    // e-mail row.
    ClickNode(editor_, editor_.RowPart(editor_.RowKey(field_phone, 0), skin::kRowAction));
    ClickNode(editor_, editor_.RowPart(editor_.RowKey(field_email, 1), skin::kRowAction));
    Settle();
    ASSERT_EQ(Posted(kSendSms).size(), 1u);
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(Posted(kSendSms)[0].wParam)),
              L"周小明");
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(Posted(kSendSms)[0].lParam)),
              L"13912345678");
    ASSERT_EQ(Posted(kSendMail).size(), 1u);
    // A mail request carries the address in wParam, where an SMS request has the name.
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(Posted(kSendMail)[0].wParam)),
              L"ming@work.cn");
    EXPECT_FALSE(editor_.m_bModified);

    // A click on a row's text edits it in place; the typed number is kept.
    ClickNode(editor_, editor_.RowPart(editor_.RowKey(field_phone, 1), skin::kRowText));
    ASSERT_TRUE(editor_.IsEditingInline());
    EXPECT_EQ(editor_.EditBox().m_nInputMode, InputPhoneChars);
    EXPECT_EQ(editor_.EditBox().GetWindowText(), L"01061234567");
    // Moves the caret to the end without a selection, so the 8 is appended: 01061234567 becomes
    // 010612345678.
    QTest::keyClick(editor_.EditBox().GetWidget(), Qt::Key_End);
    TypeText(editor_.EditBox().GetWidget(), QStringLiteral("8"));
    EndEdit();
    EXPECT_EQ(editor_.DisplayedRows().at(editor_.RowKey(field_phone, 1))->value, L"010612345678");
    EXPECT_TRUE(editor_.m_bModified);
    EXPECT_EQ(RowText(field_phone, 1), L"住宅：010612345678");

    // A type outside the menu shows the number alone and an empty type button.
    const int odd = editor_.AddRow(MakeFieldRow(field_phone, 6, L"", L"12345"));
    // Type 6 is likewise absent from the types that added phone rows run through: 1, 3, 4, 5, 7, 9
    // and 11.
    EXPECT_EQ(std::wstring(editor_.RowPart(odd, skin::kRowType)->GetText()), L"");
}

TEST_F(ContactEditCtrlTest, ACustomTypeTakesItsLabelAndACancelledLabelKeepsTheType) {
    editor_.StartNewContact(0);
    const int key = editor_.RowKey(field_phone, 0);
    ASSERT_TRUE(editor_.SetRowValue(key, L"13800138000"));
    // Runs ChooseRowType, which shows the type menu and then the label dialog before it returns.
    // One timer serves both windows: a tick that finds the menu clicks the custom entry, and a
    // later tick finds the label dialog and ends it.
    const auto chooseCustom = [&](bool giveLabel) {
        auto* poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, [poll, giveLabel] {
            if (CVexaComboPopupList* menu = OpenWindowOf<CVexaComboPopupList>();
                menu && menu->m_pList) {
                RECT rect{};
                menu->m_pList->GetRect(&rect);
                // "自定义" is the seventh entry of the phone menu.
                ClickAt(*menu, QPoint(rect.left + 20,
                                      rect.top + 6 * CVexaComboPopupList::kRowHeight + 10));
            } else if (auto* label = OpenWindowOf<COneLineTextEditDlg>()) {
                // The timer stops here and not at the menu, because the label dialog still has to
                // be answered after that.
                poll->stop();
                poll->deleteLater();
                // The text is filled in for the cancelled case too, so that case shows a given
                // label being dropped.
                label->m_strText = L"秘书";
                label->EndDialog(giveLabel ? IDOK : IDCANCEL);
            }
        });
        poll->start(2);
        return editor_.ChooseRowType(key);
    };
    EXPECT_FALSE(chooseCustom(false));
    EXPECT_EQ(editor_.DisplayedRows().at(key)->type, vexa::phone_mobile);
    EXPECT_TRUE(chooseCustom(true));
    EXPECT_EQ(editor_.DisplayedRows().at(key)->type, vexa::phone_custom);
    EXPECT_EQ(editor_.DisplayedRows().at(key)->label, L"秘书");
    // RowText reads the preview form, in which the custom label takes the place of the type name.
    editor_.SetEditStyle(false);
    EXPECT_EQ(RowText(field_phone, 0), L"秘书：13800138000");
}

TEST_F(ContactEditCtrlTest, APhotoIsChosenCroppedAndDeleted) {
    editor_.StartNewContact(0);
    EXPECT_TRUE(editor_.ShownPicture().ends_with(L"/contact_edit_ctrl/default_contact_image.png"));
    std::wstring answer = L"/nonexistent/photo.png";
    // Captures answer by reference, so assigning a new path later changes what the next pick
    // returns.
    editor_.m_pickPictureFile = [&answer](std::wstring& path) {
        path = answer;
        return true;
    };
    // A file that cannot be read.
    editor_.ModifyPhoto();
    Settle();
    EXPECT_EQ(boxTexts_, std::vector<std::wstring>{L"打开图片文件失败"});
    // A failed read leaves the contact as it was: no photo and no modified mark.
    EXPECT_TRUE(editor_.Data().photo.empty());
    EXPECT_FALSE(editor_.m_bModified);

    // A picture, cropped and taken.
    QImage picture(120, 90, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const std::string file = folders_.root() + "/photo.png";
    ASSERT_TRUE(picture.save(QString::fromStdString(file)));
    answer = text::Utf8ToWide(file);
    // Cropping happens inside ModifyPhoto, so its step is registered first. With no photo yet, the
    // call goes straight to the picker and shows no menu.
    WhenOpen<CVexaImageCutDialog>([](CVexaImageCutDialog& crop) {
        ClickNode(crop, GetPluginByName(crop.GetSafeHwnd(), image_cut_skin::kOk));
    });
    editor_.ModifyPhoto();
    EXPECT_FALSE(editor_.Data().photo.empty());
    // ShownPicture names a file while a stock picture is up; empty means that the image comes from
    // the contact's own data.
    EXPECT_TRUE(editor_.ShownPicture().empty()) << "the photo itself shows";
    EXPECT_TRUE(editor_.m_bModified);
    // A photo alone is enough for a new contact to count as filled in.
    EXPECT_FALSE(editor_.IsEmpty());

    // With a photo the button offers set and delete; delete drops it.
    auto* poll = new QTimer(qApp);
    std::vector<std::wstring> offered;
    QObject::connect(poll, &QTimer::timeout, [poll, &offered] {
        if (CVexaComboPopupList* menu = OpenWindowOf<CVexaComboPopupList>();
            menu && menu->m_pList) {
            poll->stop();
            poll->deleteLater();
            for (const auto& entry : menu->m_items) {
                offered.push_back(entry.text);
            }
            RECT rect{};
            menu->m_pList->GetRect(&rect);
            // One row height down plus 10 lands in the second entry, the delete one.
            ClickAt(*menu, QPoint(rect.left + 20, rect.top + CVexaComboPopupList::kRowHeight + 10));
        }
    });
    poll->start(2);
    editor_.ModifyPhoto();
    EXPECT_EQ(offered, (std::vector<std::wstring>{L"设置大头贴", L"删除大头贴"}));
    EXPECT_TRUE(editor_.Data().photo.empty());
    // With the photo gone, the stock picture is back.
    EXPECT_TRUE(editor_.ShownPicture().ends_with(L"default_contact_image.png"));
}

TEST_F(ContactEditCtrlTest, ASimContactsPictureFollowsItsCard) {
    vexa::Contact* contact = SimContact();
    ASSERT_NE(contact, nullptr);
    editor_.ShowContact(contact);
    // SimContact takes its entry from the first card's store, hence the icon with 1 in its name.
    EXPECT_TRUE(editor_.ShownPicture().ends_with(L"/contact_edit_ctrl/sim1_contact_icon.PNG"))
        << "the sample phone has two cards";
}

TEST(ContactWebAddress, OnlyWebAddressesAreOpened) {
    const struct {
        std::wstring value;
        std::wstring opened;
    } cases[] = {
        {L"https://ming.example.cn", L"https://ming.example.cn"},
        {L"HTTP://A.cn/x", L"HTTP://A.cn/x"},
        {L"  www.example.cn ", L"http://www.example.cn"},
        {L"--new-window", L"http://--new-window"},
        {L"file:///etc/passwd", L""},
        {L"ftp://example.cn", L""},
        {L"javascript://x", L""},
        {L"www.a.cn b", L""},
        {L"", L""},
    };
    for (const auto& c : cases) {
        // The tried value goes into the failure message, since one line checks the whole table.
        EXPECT_EQ(WebAddressToOpen(c.value), c.opened) << text::WideToUtf8(c.value);
    }
}

}  // namespace
}  // namespace vexa::app::test
