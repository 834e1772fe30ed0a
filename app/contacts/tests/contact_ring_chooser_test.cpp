// The ring-tone chooser and the postal-address hooks of the contact editor, against the
// simulated sample phone (three ring tones) over a Wi-Fi session.
#include "app/contacts/contact_ring_chooser.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/contacts/contact_address_editor.h"
#include "app/contacts/contact_field_editor_of_multi_field.h"
#include "app/contacts/tests/contacts_fixture.h"
#include "app/ui/combo_popup_list.h"
#include "common/file_system.h"
#include "common/ring.h"
#include "common/ring_system.h"
#include "platform/base/text_convert.h"

namespace vexa::app::test {
namespace {

// 120 wide and 28 high. Each call to ChooseContactRing here passes this same rectangle.
constexpr RECT kRingButton{100, 100, 220, 128};

// Takes the place of the file dialog. A test sets answer beforehand; an empty answer acts as a
// cancelled dialog, because the result is then false.
class AnsweringChooser : public IRingFileChooser {
  public:
    bool PickLocalRingFile(CWnd*, std::wstring& path) override {
        ++asked;
        // The path is overwritten even when the result is false, so a caller has to go by the
        // result and not by the path.
        path = answer;
        return !answer.empty();
    }
    std::wstring answer;
    int asked = 0;
};

class ContactRingChooserTest : public ContactsSessionTest {
  protected:
    ContactRingChooserTest() : ContactsSessionTest("127.0.0.174", PhoneSetup{}) {}

    void SetUp() override {
        ContactsSessionTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so the failure has to be
        // checked here before anything is built on the session.
        if (HasFatalFailure()) {
            return;
        }
        // A message box runs its own event loop and holds the test inside the call that opened it.
        // The timer still fires there, notes the text and closes the box, which lets the call
        // return.
        QObject::connect(&boxPoll_, &QTimer::timeout, [this] {
            if (CVexaMessageBoxImpl* box = OpenBox(); box && box->IsWindowVisible()) {
                boxTexts_.push_back(box->m_strText);
                box->EndDialog(IDOK);
            }
        });
        boxPoll_.start(5);
    }

    struct Outcome {
        bool chosen = false;
        std::wstring path;
        std::vector<std::wstring> items;
        int maxRows = 0;
    };
    // Opens the chooser and picks the entry of that index (-1: clicks away).
    Outcome Choose(int pick, const char* screenshot = nullptr) {
        Outcome outcome;
        // A marker for "not written". The empty string would not do, since it is a real result:
        // the phone's default ring.
        outcome.path = L"unchanged";
        auto* poll = new QTimer(qApp);
        // ChooseContactRing does not return until the menu is gone, so the pick is made from a
        // timer that is started before the call and fires while the menu is open.
        QObject::connect(poll, &QTimer::timeout, [&, poll, pick, screenshot] {
            CVexaComboPopupList* menu = OpenWindowOf<CVexaComboPopupList>();
            // The popup can be found before its list exists. The next tick, 2 ms later, tries
            // again.
            if (!menu || !menu->m_pList) {
                return;
            }
            // Stopped first, so that no later tick picks a second time. deleteLater is needed
            // because this code runs inside the timer's own signal.
            poll->stop();
            poll->deleteLater();
            // The entries and the row limit are copied while the menu is still open, because the
            // pick below ends it.
            for (const auto& entry : menu->m_items) {
                outcome.items.push_back(entry.text);
            }
            outcome.maxRows = menu->m_nMaxRows;
            if (screenshot) {
                SaveWindow(*menu, screenshot);
            }
            if (pick < 0) {
                menu->m_bDone = TRUE;
                return;
            }
            RECT rect{};
            menu->m_pList->GetRect(&rect);
            // The click lands 20 right of the list's left edge and 10 below the top of the chosen
            // row: pick 4 gives rect.top + 4 * kRowHeight + 10. This fits only a list that is not
            // scrolled.
            ClickAt(*menu,
                    QPoint(rect.left + 20, rect.top + pick * CVexaComboPopupList::kRowHeight + 10));
        });
        poll->start(2);
        outcome.chosen = ChooseContactRing(kRingButton, &host_, outcome.path, chooser_);
        return outcome;
    }

    QTimer boxPoll_;
    std::vector<std::wstring> boxTexts_;
    AnsweringChooser chooser_;
};

TEST_F(ContactRingChooserTest, TheDropDownOffersLocalAndDefaultThenThePhonesRings) {
    const Outcome preset = Choose(1, "contact_ring_menu");
    EXPECT_EQ(preset.items, (std::vector<std::wstring>{L"选择本地铃声", L"默认铃声", L"Morning",
                                                       L"叮咚", L"Classic Bell"}));
    EXPECT_EQ(preset.maxRows, 6);
    EXPECT_TRUE(preset.chosen);
    EXPECT_EQ(preset.path, L"") << "the phone's default ring";

    // Entries 0 and 1 are the fixed ones and the phone's rings start at 2, so 4 is the third ring.
    const Outcome ring = Choose(4);
    EXPECT_TRUE(ring.chosen);
    EXPECT_EQ(ring.path, L"/mnt/sdcard/external_sd/ringtones/Classic Bell.wav");

    const Outcome away = Choose(-1);
    EXPECT_FALSE(away.chosen);
    EXPECT_EQ(away.path, L"unchanged");
    EXPECT_TRUE(boxTexts_.empty());
    // Only entry 0 leads to the file dialog; the default ring, a phone ring and clicking away must
    // not ask for a file.
    EXPECT_EQ(chooser_.asked, 0);
}

TEST_F(ContactRingChooserTest, APhoneWithoutRingsStillOffersTheTwoFixedItems) {
    vexa::TRingSystem* rings = session_->GetRingSystem();
    ASSERT_TRUE(rings->ListAll());
    // Each deletion moves the next ring to index 0. The assertion also ends the loop if a deletion
    // fails, which would otherwise repeat without end.
    while (rings->GetCount() > 0) {
        ASSERT_TRUE(rings->DeleteRing(rings->GetAt(0)));
    }
    const Outcome outcome = Choose(1);
    EXPECT_EQ(outcome.items, (std::vector<std::wstring>{L"选择本地铃声", L"默认铃声"}));
    EXPECT_TRUE(outcome.chosen);
}

TEST_F(ContactRingChooserTest, ALocalFileIsUploadedAndItsPhonePathChosen) {
    // The program has read the phone's storages since it connected.
    ASSERT_TRUE(session_->GetFileSystem()->RefreshStorage());
    chooser_.answer = text::Utf8ToWide(folders_.WriteFile("Bell.mp3", std::string(4096, 'm')));
    const Outcome uploaded = Choose(0);
    EXPECT_TRUE(uploaded.chosen);
    EXPECT_EQ(uploaded.path, L"/mnt/sdcard/external_sd/ringtones/Bell.mp3");
    EXPECT_TRUE(boxTexts_.empty());
    EXPECT_EQ(chooser_.asked, 1);

    // A file another program holds, a missing one, and a cancelled dialog.
    const int fd = ::open(text::WideToUtf8(chooser_.answer).c_str(), O_RDONLY);
    // A flock lock belongs to the open file description, so this one conflicts with a lock
    // requested through another open of the same file, even within one process.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_FALSE(Choose(0).chosen);
    ::close(fd);
    chooser_.answer = L"/nonexistent/ring.mp3";
    EXPECT_FALSE(Choose(0).chosen);
    EXPECT_EQ(boxTexts_, (std::vector<std::wstring>{L"打开铃声文件失败", L"打开铃声文件失败"}));
    chooser_.answer.clear();
    EXPECT_FALSE(Choose(0).chosen);
    // Still two texts: the locked and the missing file gave one each, and cancelling is silent.
    EXPECT_EQ(boxTexts_.size(), 2u);
}

TEST_F(ContactRingChooserTest, FailuresOfTheListAndTheUploadAreTold) {
    // Without the phone's storages read there is nowhere to upload to.
    chooser_.answer = text::Utf8ToWide(folders_.WriteFile("Bell.mp3", std::string(4096, 'm')));
    const Outcome upload = Choose(0);
    EXPECT_FALSE(upload.chosen);
    // The file was picked, yet a failed upload must leave the caller's path as it was.
    EXPECT_EQ(upload.path, L"unchanged");
    EXPECT_EQ(boxTexts_, std::vector<std::wstring>{L"上传铃声失败，请检查存储空间是否已满"});

    // A list the phone cannot deliver.
    boxTexts_.clear();
    phone_.Handlers().Register(17, 1, [](const phonesim::Request&, phonesim::PhoneStore&) {
        return phonesim::Reply{1, 5, {}};
    });
    // Called directly and not through Choose, whose timer stops only once a menu appears and
    // refers to Choose's locals. This path ends with a message before any menu.
    std::wstring path = L"unchanged";
    EXPECT_FALSE(ChooseContactRing(kRingButton, &host_, path, chooser_));
    EXPECT_EQ(path, L"unchanged");
    EXPECT_EQ(boxTexts_, std::vector<std::wstring>{L"下载铃声列表失败"});
}

TEST_F(ContactRingChooserTest, AnAddressRowIsEditedInTheMultiFieldDialog) {
    ContactFieldRow row = MakeFieldRow(field_address, 1, L"", L"");
    row.street = L"长安街1号";
    row.city = L"北京";
    CContactFieldEditorOfMultiField dialog;
    dialog.m_bReportChanges = TRUE;
    FillAddressEditor(dialog, row);
    EXPECT_EQ(dialog.m_strTitle, L"编辑通信地址");
    ASSERT_EQ(dialog.RowCount(), 5);
    int postalMode = -1;
    // Registered before DoModal, which blocks until the dialog ends; the callback does the typing
    // and presses OK meanwhile.
    WhenOpen<CContactFieldEditorOfMultiField>([&](CContactFieldEditorOfMultiField& open) {
        IPlugin* postal = GetPluginByName(open.GetSafeHwnd(), L"list_item_template3");
        ASSERT_NE(postal, nullptr);
        // The row is looked up by its template name alone, so its label is checked before the
        // postal code is typed into it.
        EXPECT_EQ(std::wstring(postal->GetFirstChild()->GetText()), L"邮政编码");
        // The label's sibling holds the value. Clicking it brings up the dialog's edit, so the
        // input mode is read only after the click.
        ClickNode(open, postal->GetFirstChild()->GetNextSibling());
        postalMode = open.m_edit.m_nInputMode;
        TypeText(open.m_edit.GetWidget(), QStringLiteral("100000"));
        ClickNode(open, GetPluginByName(open.GetSafeHwnd(), L"button_ok"));
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(postalMode, InputDigits);
    ReadAddressEditor(dialog, row);
    EXPECT_EQ(row.street, L"长安街1号");
    EXPECT_EQ(row.city, L"北京");
    EXPECT_EQ(row.postalCode, L"100000");
    EXPECT_EQ(row.country, L"");
    vexa::Contact formatted;
    vexa::AddressItem* item = nullptr;
    // The expected text is built by Contact from the same parts, so the row's value must match the
    // contact's own formatting, whatever that is.
    ASSERT_TRUE(formatted.AddAddress(vexa::address_home, L"", L"长安街1号", L"北京", L"", L"100000",
                                     L"", &item));
    EXPECT_EQ(row.value, item->GetCombinedName());
    // Rules out a match of two empty strings above.
    EXPECT_FALSE(row.value.empty());
}

}  // namespace
}  // namespace vexa::app::test
