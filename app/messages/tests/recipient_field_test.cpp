// The recipient candidates and their matching rule, and the recipient field with its
// completion pop-up as a real window on the offscreen screen, typed into key by key.
#include "app/messages/message_addr_ctrl.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/messages/popup_contact_wnd.h"
#include "app/messages/quick_reply_wnd.h"
#include "app/messages/recipient_candidates.h"
#include "app/messages/tests/messages_phone.h"
#include "app/ui/recipient_entry.h"
#include "app/ui/tests/popup_driver.h"
#include "pinyin/KW.h"

namespace vexa::messages::test {
namespace {

using app::test::ClickAt;
using app::test::LoopGuard;
using app::test::RecordingWindow;
using app::test::Soon;
using app::test::TypeText;
using app::test::WaitFor;

// ---------------------------------------------------------------------------------------
// Candidates

class RecipientCandidatesTest : public ::testing::Test {
  protected:
    // Matching a Chinese name by its reading needs the pinyin library, which reports success with
    // 1. It is initialised before each test, so repeated calls have to work.
    void SetUp() override { ASSERT_EQ(LKW_Init(), 1); }
};

// A query matches when it is a prefix of one of three texts. For 张三 these are the initials "zs",
// the reading "zhangsan" and the number, so "zh" hits through the reading only, while "san" and
// "0013" occur inside a text and miss.
TEST_F(RecipientCandidatesTest, AQueryBeginsTheInitialsTheFullReadingOrTheNumber) {
    struct Case {
        const wchar_t* name;
        const wchar_t* number;
        const wchar_t* query;
        bool matches;
    };
    const Case cases[] = {
        {L"张三", L"13800138000", L"zs", true},      // initials
        {L"张三", L"13800138000", L"zhangs", true},  // full reading
        {L"张三", L"13800138000", L"zh", true},      // full reading, first syllable cut
        {L"张三", L"13800138000", L"138", true},     // number prefix
        {L"张三", L"13800138000", L"0013", false},   // inside the number
        {L"张三", L"13800138000", L"san", false},    // inside the reading
        {L"张三", L"13800138000", L"ZS", false},     // compared exactly
        {L"Tom", L"123", L"to", true},               // Latin letters read as themselves
        {L"", L"456", L"45", true},                  // a contact without a name
        {L"李四", L"", L"l", true},
    };
    for (const Case& c : cases) {
        const RecipientCandidate candidate{0, c.name, c.number};
        EXPECT_EQ(RecipientCandidateMatches(candidate, c.query), c.matches)
            << "name " << QString::fromWCharArray(c.name).toStdString() << " query "
            << QString::fromWCharArray(c.query).toStdString();
    }
}

// Each candidate's number is its own id written as text, so the ids a query should return can be
// worked out. The limit is 4096 candidates with ids 0 to 4095, and one more is refused without
// changing the list.
TEST_F(RecipientCandidatesTest, IdsRunFromZeroAndTheCandidateAfterTheLastIdIsDropped) {
    RecipientCandidateList list;
    for (int i = 0; i < RecipientCandidateList::kMaxCandidates; ++i) {
        ASSERT_TRUE(AddRecipientCandidate(list, L"张三", std::to_wstring(i)));
    }
    EXPECT_FALSE(AddRecipientCandidate(list, L"李四", L"4096"));
    ASSERT_EQ(list.candidates.size(), 4096u);
    EXPECT_EQ(list.candidates.front().id, 0);
    EXPECT_EQ(list.candidates.back().id, 4095);

    std::vector<int> ids;
    EXPECT_EQ(MatchRecipientCandidates(L"409", &list, ids), 7);  // 409, 4090..4095
    // Hits come back in list order, so 409 stands before 4090.
    EXPECT_EQ(ids.front(), 409);
    EXPECT_EQ(MatchRecipientCandidates(L"l", &list, ids), 0) << "the dropped one is not there";
    std::wstring name;
    std::wstring number;
    EXPECT_TRUE(FindRecipientCandidate(&list, 4095, name, number));
    EXPECT_EQ(number, L"4095");
    // The refused candidate would have had this id, and looking it up reports failure.
    EXPECT_FALSE(FindRecipientCandidate(&list, 4096, name, number));
    // Without a list there is nothing to match, and the result is 0.
    EXPECT_EQ(MatchRecipientCandidates(L"1", nullptr, ids), 0);
}

class RecipientCandidatesFromPhoneTest : public MessagesPhoneTest {
  protected:
    RecipientCandidatesFromPhoneTest() : MessagesPhoneTest("127.0.0.151") {}
    // Frees the global list even when a test stopped early, so the next one starts without it.
    // After a full run the test has already freed it, so freeing has to accept a null list.
    void TearDown() override {
        FreeRecipientCandidates();
        MessagesPhoneTest::TearDown();
    }
};

TEST_F(RecipientCandidatesFromPhoneTest, EveryNumberOfEveryContactIsOneCandidate) {
    {
        // The lock ends with this block, before contacts are added and the lock is taken again.
        auto lock = phone_.Store().Lock();
        phone_.Store().Section<phonesim::ContactsSection>().DeleteAllContacts();
    }
    AddContact("王", "五", "13700000001");
    {
        auto lock = phone_.Store().Lock();
        // This contact is built by hand because it needs three numbers, and the AddContact helper
        // takes one.
        phonesim::PhoneContact contact;
        phonesim::ContactRow name;
        name.Data(3) = "赵";
        name.Data(2) = "六";
        contact.Rows(phonesim::kRowName).push_back(name);
        for (const char* number : {"111", "222", "333"}) {
            phonesim::ContactRow phone;
            phone.type = 2;
            phone.Data(1) = number;
            contact.Rows(phonesim::kRowPhone).push_back(phone);
        }
        phone_.Store().Section<phonesim::ContactsSection>().AddContact(std::move(contact));
    }
    // Order matters here: the contacts are stored on the phone, then loaded, and only then is the
    // candidate list built.
    ASSERT_EQ(session_->GetContactSystem()->LoadSimpleAll(), 0);

    BuildRecipientCandidates();
    ASSERT_NE(g_recipientCandidates, nullptr);
    // The three numbers of one contact are neighbours in the list; the order of contacts is
    // the device library's.
    const std::vector<int> sixIds = [&] {
        std::vector<int> ids;
        // "zl" are the initials of 赵六. 王五 has "ww" and a number beginning with 1, so only the
        // three numbers of 赵六 can match.
        MatchRecipientCandidates(L"zl", g_recipientCandidates, ids);
        return ids;
    }();
    ASSERT_EQ(sixIds.size(), 3u);
    EXPECT_EQ(sixIds[1], sixIds[0] + 1);
    EXPECT_EQ(sixIds[2], sixIds[0] + 2);
    // One number of 王五 and three of 赵六.
    EXPECT_EQ(g_recipientCandidates->candidates.size(), 4u);

    FreeRecipientCandidates();
    EXPECT_EQ(g_recipientCandidates, nullptr);
}

// ---------------------------------------------------------------------------------------
// Reading the recipients

TEST(RecipientTextTest, TheRecipientsOfAFieldText) {
    // The text is split at semicolons and empty pieces are dropped. A piece with angle brackets
    // gives what stands between them, even if that is empty, and a piece without gives itself,
    // spaces included. A bracket left open gives nothing, a closing bracket before the opening one
    // is passed over, and repeated numbers are kept.
    struct Case {
        const wchar_t* text;
        std::vector<std::wstring> recipients;
    };
    const Case cases[] = {
        {L"Tom<123>;456;", {L"123", L"456"}},
        {L"Tom<123", {}},
        {L";;", {}},
        {L"", {}},
        {L"Tom<>;", {L""}},
        {L"a<1,2>;  ", {L"1,2", L"  "}},
        {L"123;123", {L"123", L"123"}},
        {L"x>1<2>", {L"2"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseRecipients(c.text), c.recipients)
            << QString::fromWCharArray(c.text).toStdString();
    }
}

// ---------------------------------------------------------------------------------------
// Entries made from names that hold the recipient grammar's characters

// A contact name from the phone and the name as its entry carries it.
struct TrickyName {
    // As stored on the phone, possibly with a semicolon or angle brackets in it.
    const wchar_t* name;
    // The same name without those three characters, which may leave it empty.
    const wchar_t* inEntry;
};
// The last name holds none of the characters and must come through unchanged.
const TrickyName kTrickyNames[] = {
    {L"Li;Lei", L"LiLei"}, {L"王<10086>", L"王10086"}, {L"a>b<c", L"abc"},
    {L";<>", L""},         {L"张三", L"张三"},
};
// Begins with 1, which the field test at the end of the file types to find the candidate whatever
// its name is.
constexpr wchar_t kTrickyNumber[] = L"13800000000";

// Written as it stands, "Li;Lei" would be split at its semicolon and "Li" would become a recipient
// of its own. The characters are therefore taken out of the name before the entry is built, giving
// "LiLei<13800000000>;", which reads back as the one number.
TEST(RecipientEntryTest, ANameNeverAddsOrChangesARecipient) {
    for (const TrickyName& t : kTrickyNames) {
        SCOPED_TRACE(QString::fromWCharArray(t.name).toStdString());
        const std::wstring entry = std::wstring(t.inEntry) + L"<" + kTrickyNumber + L">";
        EXPECT_EQ(RecipientEntry(t.name, kTrickyNumber), entry);
        EXPECT_EQ(RecipientListEntry(t.name, kTrickyNumber), entry + L";");
        // The compose box, the SMS edit dialog and the MMS composer write chosen contacts so.
        const std::wstring chosen =
            ContactInsertText({{t.name, kTrickyNumber}, {t.name, L"10010"}});
        // The contact given last is written first, so 10010 comes before the other number.
        EXPECT_EQ(chosen, RecipientListEntry(t.name, L"10010") + entry + L";");
        // Two contacts went in and two numbers come out, also for the name that is empty once its
        // characters are removed.
        EXPECT_EQ(ParseRecipients(chosen), (std::vector<std::wstring>{L"10010", kTrickyNumber}));
    }
}

// ---------------------------------------------------------------------------------------
// The field and its pop-up

class RecipientFieldTest : public app::test::MainWindowTest {
  protected:
    // The candidates are in place before the field exists, because the field searches them as soon
    // as something is typed. The main window comes from the base fixture and is the field's
    // parent.
    void SetUp() override {
        MainWindowTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_EQ(LKW_Init(), 1);
        // The global pointer owns this list, and FreeRecipientCandidates in TearDown releases it.
        g_recipientCandidates = new RecipientCandidateList;
        AddRecipientCandidate(*g_recipientCandidates, L"张三", L"13800138000");
        AddRecipientCandidate(*g_recipientCandidates, L"张三", L"13900139000");
        AddRecipientCandidate(*g_recipientCandidates, L"李四", L"15000150000");
        AddRecipientCandidate(*g_recipientCandidates, L"Tom", L"123");
        ASSERT_TRUE(field_.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE,
                                  RECT{20, 20, 420, 80}, &main_, 10001));
        field_.SetFocus();
    }
    // The field goes first, since it uses the list, and the base fixture takes down the parent
    // window last.
    void TearDown() override {
        field_.DestroyWindow();
        FreeRecipientCandidates();
        MainWindowTest::TearDown();
    }

    QWidget* Edit() { return field_.GetWidget(); }
    // Sets the whole text and places the caret without a selection. Start(L"z;456", 1) leaves it
    // between the "z" and the semicolon.
    void Start(const std::wstring& text, long caret) {
        field_.SetWindowText(text.c_str());
        field_.SetSel(caret, caret);
    }
    void Type(const QString& text) { TypeText(Edit(), text); }
    void Key(Qt::Key key) { QTest::keyClick(Edit(), key); }
    std::wstring Text() const { return field_.GetWindowText(); }
    // The end of the selection, which is the caret position when nothing is selected.
    long Caret() const {
        long start = 0;
        long end = 0;
        field_.GetSel(start, end);
        return end;
    }
    // The positions that carry the protected effect.
    std::wstring ProtectedMap() const {
        // One character per text position, so that the bounds of an entry show up in a plain
        // string comparison.
        std::wstring map;
        for (long i = 0; i < field_.GetTextLength(); ++i) {
            map += field_.IsProtectedAt(i) ? L'P' : L'.';
        }
        return map;
    }
    // Types the text; `script` runs once the pop-up it opens is up. A pop-up the script
    // leaves open is closed (and the test fails).
    void TypeWithPopup(const QString& text, const std::function<void(CPopupContactWnd&)>& script) {
        bool ran = false;
        // Queued before typing, because Type does not return while the pop-up is open; the script
        // therefore runs inside the pop-up's own loop.
        Soon([&] {
            ASSERT_NE(field_.popup, nullptr) << "no pop-up opened";
            ran = true;
            script(*field_.popup);
        });
        // Must be alive while Type runs. Setting `done` ends the loop of a pop-up that the script
        // did not close, which would otherwise keep Type from returning.
        LoopGuard guard([this] {
            if (field_.popup) {
                field_.popup->done = true;
            }
        });
        Type(text);
        // Typing that opens no pop-up returns normally, so this flag is what shows that the
        // script's checks really took place.
        EXPECT_TRUE(ran);
        EXPECT_EQ(field_.popup, nullptr);
    }

    CMessageAddrCtrl field_;
};

// "Tom<123>;" takes positions 0 to 8, so the typed token starts at 9 and the caret is at 11 after
// "zh". The arrow keys go to the field but move the pop-up's selection, which stops at the last
// row, and Enter replaces the token with the entry of row 1.
TEST_F(RecipientFieldTest, ArrowsMoveInThePopupWhileTheCaretStaysAndEnterInsertsTheRow) {
    // Compared again at the end, to show that inserting an entry leaves the user's clipboard as it
    // was.
    QGuiApplication::clipboard()->setText(QStringLiteral("copied by the user"));
    Start(L"Tom<123>;z", 10);
    TypeWithPopup(QStringLiteral("h"), [&](CPopupContactWnd& popup) {
        EXPECT_EQ(popup.RowCount(), 2);
        EXPECT_EQ(popup.SelectedRow(), 0);
        Key(Qt::Key_Down);
        Key(Qt::Key_Down);  // already the last row
        EXPECT_EQ(popup.SelectedRow(), 1);
        Key(Qt::Key_Up);
        Key(Qt::Key_Down);
        EXPECT_EQ(popup.SelectedRow(), 1);
        EXPECT_EQ(QApplication::focusWidget(), Edit());
        EXPECT_EQ(Caret(), 11);
        EXPECT_EQ(Text(), L"Tom<123>;zh");
        Key(Qt::Key_Return);
    });
    // The new entry has 15 characters at positions 9 to 23 and its separator is at 24. The caret
    // goes behind the separator.
    EXPECT_EQ(Text(), L"Tom<123>;张三<13900139000>;");
    EXPECT_EQ(Caret(), static_cast<long>(Text().size()));
    // Only the new entry is protected: neither the plain entry before it nor the separator.
    EXPECT_EQ(ProtectedMap(), L".........PPPPPPPPPPPPPPP.");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("copied by the user"));
    std::vector<std::wstring> recipients;
    EXPECT_EQ(field_.GetRecipients(recipients), 2);
    EXPECT_EQ(recipients, (std::vector<std::wstring>{L"123", L"13900139000"}));
}

// The token grows while the pop-up is open: "1" begins all four numbers, "15" only that of 李四, and
// "159" none. The last key closes the pop-up, so the script needs no Enter or Esc.
TEST_F(RecipientFieldTest, TypingOnNarrowsThePopupAndATokenWithoutHitsClosesIt) {
    Start(L"", 0);
    TypeWithPopup(QStringLiteral("1"), [&](CPopupContactWnd& popup) {
        EXPECT_EQ(popup.RowCount(), 4) << "every number begins with 1";
        Type(QStringLiteral("5"));
        ASSERT_TRUE(WaitFor([&] { return popup.RowCount() == 1; }));
        Type(QStringLiteral("9"));
    });
    EXPECT_EQ(Text(), L"159");
}

// "li" matches 李四 alone, so the pop-up has a single row. However it is closed, the typed text has
// to stay as it is, with no entry and no protected character.
TEST_F(RecipientFieldTest, ThePopupClosesWithoutAChoiceOnEscAClickElsewhereOrAnotherWindow) {
    RecordingWindow other;
    ASSERT_TRUE(other.CreateEx(0, L"other", L"", WS_POPUP | WS_VISIBLE, RECT{660, 50, 760, 150},
                               nullptr, 0));
    struct Case {
        const char* name;
        std::function<void(CPopupContactWnd&)> script;
    };
    const std::vector<Case> cases = {
        {"Esc", [&](CPopupContactWnd&) { Key(Qt::Key_Escape); }},
        {"click elsewhere", [&](CPopupContactWnd&) { ClickAt(main_, QPoint(500, 300)); }},
        {"click on the empty part, then Esc",
         [&](CPopupContactWnd& popup) {
             // A point below the single row. The wait gives the click time to take effect, so that
             // a pop-up it had closed would be noticed.
             ClickAt(popup, QPoint(100, 90));
             QTest::qWait(20);
             EXPECT_FALSE(popup.done) << "an empty part of the list changes nothing";
             Key(Qt::Key_Escape);
         }},
        {"another window", [&](CPopupContactWnd&) { Activate(other); }},
    };
    for (const Case& c : cases) {
        // The last case activates the other window, so each round first brings the main window and
        // the focus back.
        ActivateMain();
        field_.SetFocus();
        Start(L"l", 1);
        TypeWithPopup(QStringLiteral("i"), c.script);
        EXPECT_EQ(Text(), L"li") << c.name;
        EXPECT_EQ(ProtectedMap(), L"..") << c.name;
    }
    other.DestroyWindow();
}

// The token "zh" ends at the semicolon already in the text. The entry takes the token's place and
// that semicolon serves as its separator. The caret then stays at 15, right behind the entry, and
// not behind a separator as it does when one had to be added.
TEST_F(RecipientFieldTest, AClickOnARowInsertsItBeforeTheSeparatorThatFollows) {
    Start(L"z;456", 1);
    TypeWithPopup(QStringLiteral("h"), [&](CPopupContactWnd&) {
        // Five pixels into the second row, which holds the second number of 张三.
        ClickAt(*field_.popup, QPoint(50, CPopupContactWnd::kRowHeight + 5));
    });
    EXPECT_EQ(Text(), L"张三<13900139000>;456") << "no second separator";
    EXPECT_EQ(Caret(), 15);
}

TEST_F(RecipientFieldTest, ArrowsJumpOverAnEntryAndBackspaceDeletesItWhole) {
    Start(L"Tom<123>;z", 10);
    TypeWithPopup(QStringLiteral("h"), [&](CPopupContactWnd&) { Key(Qt::Key_Return); });
    ASSERT_EQ(Text(), L"Tom<123>;张三<13800138000>;");
    // The entry starts behind the nine characters of "Tom<123>;" and is 15 long, so it covers 9 to
    // 23. Its end, 24, is also the position of the separator.
    const long entryStart = 9;
    const long entryEnd = 24;
    Key(Qt::Key_Left);
    EXPECT_EQ(Caret(), entryEnd) << "the separator is plain text";
    Key(Qt::Key_Left);
    EXPECT_EQ(Caret(), entryStart);
    Key(Qt::Key_Right);
    EXPECT_EQ(Caret(), entryEnd);
    // Tries every position inside the entry. Wherever the caret was put, Left leaves at the start
    // and never stops between two characters of the entry.
    for (long at = entryStart + 1; at < entryEnd; ++at) {
        field_.SetSel(at, at);
        Key(Qt::Key_Left);
        EXPECT_TRUE(Caret() == entryStart) << at;
    }
    // A character typed or committed by an input method into an entry is refused.
    field_.SetSel(entryStart + 3, entryStart + 3);
    Type(QStringLiteral("x"));
    // Text from an input method arrives as an event of its own and not as a key press, so it has
    // to be refused separately.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("李"));
    QApplication::sendEvent(Edit(), &commit);
    EXPECT_EQ(Text(), L"Tom<123>;张三<13800138000>;");
    // The same event is accepted in front of the plain text, which shows that only the position
    // decided the refusal.
    field_.SetSel(0, 0);
    QApplication::sendEvent(Edit(), &commit);
    EXPECT_EQ(Text(), L"李Tom<123>;张三<13800138000>;");
    EXPECT_EQ(Caret(), 1);
    // Removes the character just inserted, so that entryStart and entryEnd fit the text again.
    Key(Qt::Key_Backspace);

    field_.SetSel(entryEnd, entryEnd);
    Key(Qt::Key_Backspace);
    // One Backspace behind the entry takes all 15 characters. Both separators remain, and no
    // protected position is left.
    EXPECT_EQ(Text(), L"Tom<123>;;");
    EXPECT_EQ(ProtectedMap(), L"..........");
}

TEST_F(RecipientFieldTest, AClickInsideAnEntrySelectsItAndDeleteRemovesItWhole) {
    Start(L"z", 1);
    TypeWithPopup(QStringLiteral("s"), [&](CPopupContactWnd&) { Key(Qt::Key_Return); });
    ASSERT_EQ(Text(), L"张三<13800138000>;");
    auto* edit = qobject_cast<QTextEdit*>(Edit());
    ASSERT_NE(edit, nullptr);
    QTextCursor inside(edit->document());
    inside.setPosition(5);
    // The cursor rectangle is given in viewport coordinates, so the click goes to the viewport.
    // Position 5 lies within the number, behind "张三<13".
    const QPoint at = edit->cursorRect(inside).center();
    QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, at);
    long start = 0;
    long end = 0;
    field_.GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 15);
    // Drops the selection, so that Delete acts from a caret in front of the entry and still has to
    // remove all of it.
    field_.SetSel(0, 0);
    EXPECT_EQ(ProtectedMap(), L"PPPPPPPPPPPPPPP.");
    Key(Qt::Key_Delete);
    EXPECT_EQ(Text(), L";");
}

// No key has been typed, so the token comes from the caret alone. Position 5 is inside "def", and
// the whole of "def" is replaced up to the separators around it, not just the part before the
// caret.
TEST_F(RecipientFieldTest, AnEntryInsertedBeforeAnyTypingReplacesTheTokenAroundTheCaret) {
    Start(L"abc;def", 5);
    field_.InsertEntry(L"李四<15000150000>");
    EXPECT_EQ(Text(), L"abc;李四<15000150000>;");
    EXPECT_EQ(ProtectedMap(), L"....PPPPPPPPPPPPPPP.");
    // An empty entry changes nothing and adds no separator.
    field_.InsertEntry(L"");
    EXPECT_EQ(Text(), L"abc;李四<15000150000>;");
}

// Follows the names above through the field: the candidate is found by its number, inserted with
// Enter, and read back as a single recipient.
TEST_F(RecipientFieldTest, AChosenCandidateWhoseNameHoldsSeparatorsStaysOneRecipient) {
    for (const TrickyName& t : kTrickyNames) {
        SCOPED_TRACE(QString::fromWCharArray(t.name).toStdString());
        // Leaves one candidate in the list, so the first row of the pop-up is the one under test.
        g_recipientCandidates->candidates.clear();
        AddRecipientCandidate(*g_recipientCandidates, t.name, kTrickyNumber);
        Start(L"", 0);
        TypeWithPopup(QStringLiteral("1"), [&](CPopupContactWnd&) { Key(Qt::Key_Return); });
        EXPECT_EQ(Text(), RecipientListEntry(t.name, kTrickyNumber));
        std::vector<std::wstring> recipients;
        field_.GetRecipients(recipients);
        EXPECT_EQ(recipients, std::vector<std::wstring>{kTrickyNumber});
    }
}

// The quit is posted while two loops are running, the pop-up's inside the application's. The
// pop-up has to end and pass the quit on: a quit that it swallowed would leave exec running and
// code 7 would never come back.
TEST_F(RecipientFieldTest, AQuitEndsThePopupAndReachesTheLoopsAroundIt) {
    Start(L"z", 1);
    bool returned = false;
    // Typing has to start from inside exec, so that there is an outer loop for the quit to reach.
    QTimer::singleShot(0, qApp, [&] {
        Soon([&] {
            EXPECT_NE(field_.popup, nullptr);
            PostQuitMessage(7);
        });
        Type(QStringLiteral("h"));
        returned = true;
    });
    const int code = QCoreApplication::exec();
    EXPECT_EQ(code, 7);
    // Type came back after the pop-up ended, so the code around the pop-up finished normally
    // before exec returned.
    EXPECT_TRUE(returned);
    EXPECT_EQ(field_.popup, nullptr);
    // The quit counts as no choice: the typed token stays and no entry is inserted.
    EXPECT_EQ(Text(), L"zh");
}

}  // namespace
}  // namespace vexa::messages::test
