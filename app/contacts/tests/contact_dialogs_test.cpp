// The group dialog and the quick add-contact dialog as the user drives them, on the product
// skin, with the simulated sample phone behind the quick add.
#include <sys/file.h>

#include <QImage>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/contacts/edit_group_dlg.h"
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

class ContactDialogsTest : public ContactsSessionTest {
  protected:
    ContactDialogsTest() : ContactsSessionTest("127.0.40.5", PhoneSetup{}) {}

    void SetUp() override {
        ContactsSessionTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        QObject::connect(&boxPoll_, &QTimer::timeout, [this] {
            if (CVexaMessageBoxImpl* box = OpenWindowOf<CVexaMessageBoxImpl>()) {
                boxTexts_.push_back(box->m_strText);
                box->EndDialog(IDOK);
            }
        });
        boxPoll_.start(5);
    }
    void TearDown() override {
        boxPoll_.stop();
        ContactsSessionTest::TearDown();
    }

    std::wstring PictureFile(const char* name) {
        QImage picture(120, 90, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        const std::string file = folders_.root() + "/" + name;
        EXPECT_TRUE(picture.save(QString::fromStdString(file)));
        return text::Utf8ToWide(file);
    }
    static std::wstring NodeText(CWnd& window, const wchar_t* name) {
        IPlugin* node = GetPluginByName(window.GetSafeHwnd(), name);
        return node && node->GetText() ? node->GetText() : L"";
    }
    static bool NodeShown(CWnd& window, const wchar_t* name) {
        IPlugin* node = GetPluginByName(window.GetSafeHwnd(), name);
        return node && Plugin_IsVisible(node) != 0;
    }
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
    WhenOpen<CEditGroupDlg>([&](CEditGroupDlg& open) {
        shownFile = open.ShownPictureFile();
        EXPECT_TRUE(open.ImageView().HasImage());
        EXPECT_EQ(NodeText(open, edit_group_skin::kLayout), L"添加群组");
        open.NameBox().SetWindowText(std::wstring(201, L'组').c_str());
        cut = open.NameBox().GetWindowText();
        open.NameBox().SetWindowText(L"同事");
        SaveWindow(open, "edit_group_dialog");
        ClickNode(open, GetPluginByName(open.GetSafeHwnd(), edit_group_skin::kOk));
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(shownFile.ends_with(L"/default_group_image.png"));
    EXPECT_EQ(cut.size(), 200u) << "the name box takes 200 characters";
    EXPECT_EQ(dialog.m_strName, L"同事");
    EXPECT_EQ(dialog.m_pNewIcon, nullptr);
    EXPECT_EQ(dialog.m_nNewIconSize, 0u);
}

TEST_F(ContactDialogsTest, APictureIsCroppedIntoNewIconBytesAndABusyFileIsRefused) {
    const std::wstring file = PictureFile("group.png");
    const unsigned char oldIcon[] = {1, 2, 3};
    CEditGroupDlg dialog(&host_);
    dialog.m_strTitle = L"编辑群组";
    dialog.m_strInitialName = L"家人";
    dialog.m_pOldIcon = oldIcon;
    dialog.m_nOldIconSize = 3;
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
        ASSERT_EQ(::flock(busy.get(), LOCK_EX), 0);
        open.OnChooseImage();
        ::flock(busy.get(), LOCK_UN);
        EXPECT_EQ(open.m_pNewIcon, nullptr);
        // Cancelled in the crop dialog: nothing either.
        WhenOpen<CVexaImageCutDialog>([](CVexaImageCutDialog& crop) {
            ClickNode(crop, GetPluginByName(crop.GetSafeHwnd(), image_cut_skin::kCancel));
        });
        open.OnChooseImage();
        EXPECT_EQ(open.m_pNewIcon, nullptr);
        // Cropped: the cut-out's bytes, and its private file is gone.
        WhenOpen<CVexaImageCutDialog>([&](CVexaImageCutDialog& crop) {
            ClickNode(crop, GetPluginByName(crop.GetSafeHwnd(), image_cut_skin::kOk));
            resultFile = crop.m_strResultPath;
        });
        open.OnChooseImage();
        EXPECT_FALSE(resultFile.empty());
        EXPECT_FALSE(CCommonUtil::FileExists(resultFile));
        ClickNode(open, GetPluginByName(open.GetSafeHwnd(), edit_group_skin::kOk));
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(boxTexts_, std::vector<std::wstring>{L"文件已被占用,请先关闭"});
    ASSERT_NE(dialog.m_pNewIcon, nullptr);
    const QImage icon =
        QImage::fromData(dialog.m_pNewIcon, static_cast<int>(dialog.m_nNewIconSize));
    EXPECT_EQ(icon.size(), QSize(63, 63));
    EXPECT_EQ(dialog.m_strName, L"家人");
}

TEST_F(ContactDialogsTest, CancelKeepsTheCallersIcon) {
    CEditGroupDlg dialog(&host_);
    WhenOpen<CEditGroupDlg>([](CEditGroupDlg& open) {
        ClickNode(open, GetPluginByName(open.GetSafeHwnd(), edit_group_skin::kCancel));
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.m_pNewIcon, nullptr);
}

}  // namespace
}  // namespace vexa::app::test
