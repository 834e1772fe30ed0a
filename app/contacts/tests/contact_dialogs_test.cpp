// The group dialog and the quick add-contact dialog as the user drives them, on the product
// skin, with the simulated sample phone behind the quick add.
#include <sys/file.h>

#include <QImage>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/contacts/edit_group_dlg.h"
#include "app/contacts/quick_add_contact_dlg.h"
#include "app/contacts/tests/contacts_fixture.h"
#include "app/ui/common_util.h"
#include "app/ui/image_cut_dialog.h"
#include "app/ui/message_box.h"
#include "app/ui/tests/box_driver.h"
#include "common/contact.h"
#include "common/contact_group.h"
#include "common/contact_items.h"
#include "phonesim/fault_switches.h"
#include "platform/base/text_convert.h"
#include "platform/base/unique_fd.h"

namespace vexa::app::test {
namespace {

// Adds a box-answering timer to the session fixture. DoModal holds the test until the dialog ends,
// so a test first registers its user steps with WhenOpen, then calls DoModal, and checks results
// afterwards from the dialog object and from locals the steps filled in.
class ContactDialogsTest : public ContactsSessionTest {
  protected:
    ContactDialogsTest() : ContactsSessionTest("127.0.40.5", PhoneSetup{}) {}

    void SetUp() override {
        ContactsSessionTest::SetUp();
        // A fatal failure in the base SetUp leaves just that function, so it has to be asked for
        // here; otherwise the timer would start on a half-built session.
        if (HasFatalFailure()) {
            return;
        }
        // A message box raised inside a dialog call would hold that call up, so the timer answers
        // it with OK and keeps its text for the test to compare later.
        QObject::connect(&boxPoll_, &QTimer::timeout, [this] {
            if (CVexaMessageBoxImpl* box = OpenWindowOf<CVexaMessageBoxImpl>()) {
                // The text is copied before EndDialog, while the box is certain to be there.
                boxTexts_.push_back(box->m_strText);
                box->EndDialog(IDOK);
            }
        });
        boxPoll_.start(5);
    }
    void TearDown() override {
        // Stopped before the base class takes the session apart, so no tick looks for windows
        // during that.
        boxPoll_.stop();
        ContactsSessionTest::TearDown();
    }

    // Writes a plain 120 x 90 picture into the test's folder and returns its path as wide text.
    // The image format follows from the extension in the name. EXPECT is used because ASSERT does
    // not compile in a function that returns a value.
    std::wstring PictureFile(const char* name) {
        QImage picture(120, 90, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        const std::string file = folders_.root() + "/" + name;
        EXPECT_TRUE(picture.save(QString::fromStdString(file)));
        return text::Utf8ToWide(file);
    }
    // A missing node and a node without text both give an empty string, so a comparison with real
    // text fails cleanly instead of reading through null.
    static std::wstring NodeText(CWnd& window, const wchar_t* name) {
        IPlugin* node = GetPluginByName(window.GetSafeHwnd(), name);
        return node && node->GetText() ? node->GetText() : L"";
    }
    // A missing node counts as not shown.
    static bool NodeShown(CWnd& window, const wchar_t* name) {
        IPlugin* node = GetPluginByName(window.GetSafeHwnd(), name);
        return node && Plugin_IsVisible(node) != 0;
    }
    // Walks every phone number of every contact in the combined store and returns the first exact
    // match, or null. Punctuation counts: a number stored as "138 0013-8000" would not be found
    // under its digits. The pointer is the one contacts_ hands out, so tests can compare it by
    // identity.
    vexa::Contact* CachedWithNumber(const std::wstring& number) {
        for (int i = 0; i < contacts_->GetContactCount(contact_store_all); ++i) {
            vexa::Contact* contact = contacts_->GetContact(contact_store_all, i);
            for (int p = 0; p < contact->GetPhoneCount(); ++p) {
                if (number == contact->GetPhone(p)->GetNumber()) {
                    return contact;
                }
            }
        }
        return nullptr;
    }

    QTimer boxPoll_;
    std::vector<std::wstring> boxTexts_;
};

// ---------------------------------------------------------------------------------------
// The group dialog

TEST_F(ContactDialogsTest, ANewGroupShowsTheDefaultPictureAndReturnsNoIconBytes) {
    CEditGroupDlg dialog(&host_);
    dialog.m_strTitle = L"添加群组";
    std::wstring shownFile;
    std::wstring cut;
    // Registered before DoModal, which does not return while the dialog is open. The click on OK
    // at the end of the steps is what lets the test go on.
    WhenOpen<CEditGroupDlg>([&](CEditGroupDlg& open) {
        shownFile = open.ShownPictureFile();
        EXPECT_TRUE(open.ImageView().HasImage());
        EXPECT_EQ(NodeText(open, edit_group_skin::kLayout), L"添加群组");
        // One character more than the box takes: 201 go in and 200 are read back, so a long name
        // is cut, not refused.
        open.NameBox().SetWindowText(std::wstring(201, L'组').c_str());
        cut = open.NameBox().GetWindowText();
        open.NameBox().SetWindowText(L"同事");
        SaveWindow(open, "edit_group_dialog");
        ClickNode(open, GetPluginByName(open.GetSafeHwnd(), edit_group_skin::kOk));
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // The comparison covers just the file name, since the folder in front of it depends on where
    // the skin lies.
    EXPECT_TRUE(shownFile.ends_with(L"/default_group_image.png"));
    EXPECT_EQ(cut.size(), 200u) << "the name box takes 200 characters";
    EXPECT_EQ(dialog.m_strName, L"同事");
    // The default picture is for display. A null pointer with size 0 tells the caller that no new
    // icon was chosen.
    EXPECT_EQ(dialog.m_pNewIcon, nullptr);
    EXPECT_EQ(dialog.m_nNewIconSize, 0u);
}

// Runs OnChooseImage three times on one file: locked, cancelled in the crop dialog, and cropped.
// The successful pass comes last, so the two null checks before it mean something.
TEST_F(ContactDialogsTest, APictureIsCroppedIntoNewIconBytesAndABusyFileIsRefused) {
    const std::wstring file = PictureFile("group.png");
    // The dialog gets a bare pointer and a size, so the array is declared first and outlives it.
    const unsigned char oldIcon[] = {1, 2, 3};
    CEditGroupDlg dialog(&host_);
    dialog.m_strTitle = L"编辑群组";
    dialog.m_strInitialName = L"家人";
    dialog.m_pOldIcon = oldIcon;
    dialog.m_nOldIconSize = 3;
    // Takes the place of the file picker; returning true means a file was picked.
    dialog.m_pickPictureFile = [&](std::wstring& path) {
        path = file;
        return true;
    };
    std::wstring resultFile;
    WhenOpen<CEditGroupDlg>([&](CEditGroupDlg& open) {
        EXPECT_EQ(open.NameBox().GetWindowText(), L"家人");
        EXPECT_TRUE(open.ShownPictureFile().empty()) << "the old icon shows";
        // Held by another program: refused.
        platform::UniqueFd busy(::open(text::WideToUtf8(file).c_str(), O_RDONLY));
        // A flock lock belongs to the open file description, not to the process, so this
        // descriptor can play the other program although test and dialog share one process.
        ASSERT_EQ(::flock(busy.get(), LOCK_EX), 0);
        // The box this raises is answered by boxPoll_, so the call returns and the lock can be
        // dropped for the next two passes.
        open.OnChooseImage();
        ::flock(busy.get(), LOCK_UN);
        EXPECT_EQ(open.m_pNewIcon, nullptr);
        // Cancelled in the crop dialog: nothing either.
        WhenOpen<CVexaImageCutDialog>([](CVexaImageCutDialog& crop) {
            ClickNode(crop, GetPluginByName(crop.GetSafeHwnd(), image_cut_skin::kCancel));
        });
        // The crop dialog runs inside this call, which is why its step had to be registered
        // beforehand.
        open.OnChooseImage();
        EXPECT_EQ(open.m_pNewIcon, nullptr);
        // Cropped: the cut-out's bytes, and its private file is gone.
        WhenOpen<CVexaImageCutDialog>([&](CVexaImageCutDialog& crop) {
            ClickNode(crop, GetPluginByName(crop.GetSafeHwnd(), image_cut_skin::kOk));
            // Kept in a local because the crop dialog is out of reach once OnChooseImage returns.
            resultFile = crop.m_strResultPath;
        });
        open.OnChooseImage();
        EXPECT_FALSE(resultFile.empty());
        EXPECT_FALSE(CCommonUtil::FileExists(resultFile));
        ClickNode(open, GetPluginByName(open.GetSafeHwnd(), edit_group_skin::kOk));
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // One text for three passes: neither the cancelled nor the completed crop raises a box.
    EXPECT_EQ(boxTexts_, std::vector<std::wstring>{L"文件已被占用,请先关闭"});
    ASSERT_NE(dialog.m_pNewIcon, nullptr);
    const QImage icon =
        QImage::fromData(dialog.m_pNewIcon, static_cast<int>(dialog.m_nNewIconSize));
    // The source was 120 x 90, so a square of 63 shows that the bytes are the cut-out and not the
    // chosen file.
    EXPECT_EQ(icon.size(), QSize(63, 63));
    EXPECT_EQ(dialog.m_strName, L"家人");
}

// IDCANCEL together with a null m_pNewIcon tells the caller that there is nothing to replace its
// icon with.
TEST_F(ContactDialogsTest, CancelKeepsTheCallersIcon) {
    CEditGroupDlg dialog(&host_);
    WhenOpen<CEditGroupDlg>([](CEditGroupDlg& open) {
        ClickNode(open, GetPluginByName(open.GetSafeHwnd(), edit_group_skin::kCancel));
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.m_pNewIcon, nullptr);
}

// ---------------------------------------------------------------------------------------
// The quick add-contact dialog

TEST_F(ContactDialogsTest, QuickAddStoresTheDigitsABlankNameAndTheChosenGroup) {
    // GetGroup(1) and row 2 below need at least two groups.
    ASSERT_GE(contacts_->GetGroupCount(), 2);
    vexa::Group* group = contacts_->GetGroup(1);
    CQuickAddContactDlg dialog(L"", &host_);
    RECT placed{};
    std::vector<std::wstring> rows;
    WhenOpen<CQuickAddContactDlg>([&](CQuickAddContactDlg& open) {
        // Read while the window exists; the position is checked after DoModal.
        open.GetWindowRect(&placed);
        for (const auto& row : open.GroupRows()) {
            rows.push_back(row.text);
        }
        EXPECT_EQ(NodeText(open, quick_add_skin::kNameLabel), L"输入姓名");
        EXPECT_EQ(NodeText(open, quick_add_skin::kNumberLabel), L"输入号码");
        open.OnNameLabelClick();
        // Blanks pass the check that refuses an empty name, yet the stored family name is empty.
        open.NameEdit().SetWindowText(L"   ");
        open.OnNumberLabelClick();
        open.NumberEdit().SetWindowText(L"138 0013-8000");
        // Row 0 is "（无）", so row 2 stands for the group at index 1.
        open.SelectGroupRow(2);
        SaveWindow(open, "quick_add_contact_dialog");
        ClickNode(open, GetPluginByName(open.GetSafeHwnd(), quick_add_skin::kAdd));
    });
    EXPECT_EQ(dialog.DoModal(), 0);
    // Centred on the main window (700 x 580) by the layout's size (340 x 230).
    EXPECT_EQ(placed.left, 180);
    // The top is (580 - 230) / 2 = 175, just as the left is (700 - 340) / 2 = 180.
    EXPECT_EQ(placed.top, 175);
    // One row more than there are groups, for "（无）". The assertion also guards the index 2 used
    // below.
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(contacts_->GetGroupCount() + 1));
    EXPECT_EQ(rows[0], L"（无）");
    EXPECT_EQ(rows[2], group->GetName());
    // Typed as "138 0013-8000" and looked up as bare digits, so blanks and dashes must be gone
    // from the stored number.
    vexa::Contact* stored = CachedWithNumber(L"13800138000");
    ASSERT_NE(stored, nullptr);
    // The dialog hands back the cached contact itself, not a copy.
    EXPECT_EQ(stored, dialog.m_pCreated);
    vexa::tagCONTACT_FORMATED_NAME name;
    stored->GetformatedName(&name);
    EXPECT_EQ(name.familyName, L"");
    ASSERT_EQ(stored->GetGroupCount(), 1);
    EXPECT_EQ(stored->GetGroup(0), group);
    EXPECT_EQ(Posted(CQuickAddContactDlg::kContactAdded).size(), 1u);
}

// One dialog takes four submits. The first three are refused and leave it open, so the same steps
// can go on using it; the fourth stores the contact and ends it.
TEST_F(ContactDialogsTest, QuickAddAsksForANameAndAValidNumberAndStaysOpen) {
    CQuickAddContactDlg dialog(L"", &host_);
    std::vector<std::wstring> hints;
    WhenOpen<CQuickAddContactDlg>([&](CQuickAddContactDlg& open) {
        open.Submit();  // no name
        open.NameEdit().SetWindowText(L"王五");
        open.Submit();  // no number
        hints.push_back(NodeText(open, quick_add_skin::kNumberLabel));
        // The letter makes the number invalid, and the label changes from the plain hint to the
        // one asking for a correct number.
        open.NumberEdit().SetWindowText(L"12a45");
        open.Submit();
        hints.push_back(NodeText(open, quick_add_skin::kNumberLabel));
        open.NumberEdit().SetWindowText(L"10010");
        open.Submit();  // "（无）" is chosen: no group
    });
    EXPECT_EQ(dialog.DoModal(), 0);
    // The missing name alone raises a box; number problems show in the label.
    EXPECT_EQ(boxTexts_, std::vector<std::wstring>{L"请先输入联系人姓名"});
    EXPECT_EQ(hints, (std::vector<std::wstring>{L"输入号码", L"输入正确的号码"}));
    vexa::Contact* stored = CachedWithNumber(L"10010");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->GetFullName(), L"王五");
    EXPECT_EQ(stored->GetGroupCount(), 0);
}

TEST_F(ContactDialogsTest, AFixedNumberCannotBeEditedAndEnterStoresAtOnce) {
    CQuickAddContactDlg dialog(L"95588", &host_);
    dialog.m_bNumberFixed = true;
    // Both flags start with the value the test does not want, so the checks fail if the steps
    // never run.
    bool editable = true;
    bool labelShown = true;
    WhenOpen<CQuickAddContactDlg>([&](CQuickAddContactDlg& open) {
        labelShown = NodeShown(open, quick_add_skin::kNumberLabel);
        // Clicked on purpose: with a fixed number the click must not make the edit usable.
        open.OnNumberLabelClick();
        editable = open.NumberEdit().IsWindowEnabled() != FALSE;
        open.OnNameLabelClick();
        open.NameEdit().SetWindowText(L"银行");
        // Return in the name box does the work of the add button and ends the dialog.
        QTest::keyClick(open.NameEdit().GetWidget(), Qt::Key_Return);
    });
    EXPECT_EQ(dialog.DoModal(), 0) << "a stored contact ends with 0, not IDOK";
    EXPECT_FALSE(labelShown);
    EXPECT_FALSE(editable);
    ASSERT_NE(dialog.m_pCreated, nullptr);
    EXPECT_EQ(std::wstring(dialog.m_pCreated->GetPhone(0)->GetNumber()), L"95588");
}

TEST_F(ContactDialogsTest, AFailedStoreEndsWithOneAndStoresNothing) {
    // Taken before the attempt, to show later that the cache has gained no entry.
    const int before = contacts_->GetContactCount(contact_store_all);
    CQuickAddContactDlg dialog(L"10086", &host_);
    WhenOpen<CQuickAddContactDlg>([&](CQuickAddContactDlg& open) {
        open.NameEdit().SetWindowText(L"客服");
        phonesim::FaultSwitches faults;
        faults.end = phonesim::ConnectionEnd::kResetBeforeReply;
        // Switched on just before Submit and off right after it, so the connection reset is aimed
        // at the store and not at opening the dialog or at teardown.
        phone_.SetFaults(faults);
        open.Submit();
        phone_.SetFaults({});
    });
    // A failed store also closes the dialog; the result 1, against 0 for a stored contact, is how
    // the caller tells them apart.
    EXPECT_EQ(dialog.DoModal(), 1);
    EXPECT_EQ(dialog.m_pCreated, nullptr);
    EXPECT_EQ(contacts_->GetContactCount(contact_store_all), before);
    EXPECT_TRUE(Posted(CQuickAddContactDlg::kContactAdded).empty());
}

}  // namespace
}  // namespace vexa::app::test
