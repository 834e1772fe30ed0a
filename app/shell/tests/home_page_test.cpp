// The home page and its connect window, real windows on the offscreen screen with the product
// skin, against the simulated phone over a Wi-Fi session of the device library. A recording
// window stands in for the main window and receives the page's requests.
#include "app/shell/home_page.h"

#include <QDesktopServices>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/backup/sel_backup_content_dlg.h"
#include "app/backup/sel_restore_dialogs.h"
#include "app/shell/home_page_messages.h"
#include "app/shell/home_page_rules.h"
#include "app/shell/incompatible_model_tip.h"
#include "app/shell/vexa_mobile_zunaria_app.h"
#include "app/ui/device_busy_state.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/tests/popup_driver.h"
#include "common/vm_messages.h"
#include "platform/base/win_time.h"
#include "testsupport/simulated_wifi_session.h"

namespace vexa::shell {
namespace {

using app::test::ClickNode;
using app::test::OpenBox;
using app::test::RecordingWindow;
using app::test::SaveWindow;
using app::test::WaitFor;
using app::test::WhenBoxOpens;
using app::test::WhenOpen;

// A loopback address of this fixture's own; the fixtures for the home widgets and the page loader
// pass different ones to the same base class.
constexpr const char* kPhoneAddress = "127.0.0.181";
// What the simulated sample phone reports.
constexpr const wchar_t* kSampleDeviceId = L"860123456789012";

// The record starts zeroed because wcsncpy adds no terminator when the source fills the limit of
// 63 characters.
DeviceRecord Phone(const wchar_t* model, const wchar_t* serial) {
    DeviceRecord record{};
    std::wcsncpy(record.brand, L"VEXA", 63);
    std::wcsncpy(record.model, model, 63);
    std::wcsncpy(record.serial, serial, 63);
    return record;
}

// The page sits in a pointer so that a test can first arrange the session, the attached phones and
// the stored names and then call OpenPage: the page picks its connected or disconnected look from
// the session it finds when it is created.
class HomePageTest : public test::SimulatedWifiSessionTest {
  protected:
    HomePageTest() : SimulatedWifiSessionTest(kPhoneAddress) {}

    // The skin is loaded before any window here is made. The device list and the busy state
    // outlive a fixture, so they are reset: phones left by an earlier test would show up as extra
    // rows.
    void SetUp() override {
        SimulatedWifiSessionTest::SetUp();
        ASSERT_TRUE(app::LoadAppSkin(app::test::ProductSkinPath()));
        ASSERT_TRUE(frame_.CreateEx(0, L"frame", L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 978, 573},
                                    nullptr, 0));
        AfxSetMainWnd(&frame_);
        theApp.SetDeviceList(nullptr, 0);
        SetDeviceBusyState(kDeviceIdle);
    }
    // The page goes before the frame that is its parent, and the frame stops being the main window
    // before it is destroyed. The session ends last.
    void TearDown() override {
        page_.reset();
        AfxSetMainWnd(nullptr);
        frame_.DestroyWindow();
        app::test::FlushDeletes();
        theApp.SetDeviceList(nullptr, 0);
        SimulatedWifiSessionTest::TearDown();
    }

    // Ends only the session. A page that is already open is told separately, by the test's own
    // call of OnDisconnected.
    void Disconnect() { bridge_->CloseSession(); }
    void SetPhones(std::initializer_list<DeviceRecord> phones) {
        const std::vector<DeviceRecord> list(phones);
        theApp.SetDeviceList(list.data(), static_cast<int>(list.size()));
    }

    void OpenPage() {
        page_ = std::make_unique<CHomePage>();
        // The receiver and its four message ids are set before Create, so the page knows where its
        // requests go from the moment its window exists.
        page_->SetFrameTarget(frame_.GetSafeHwnd(), VM_SELECT_TAB, VM_QUERY_TRUE,
                              VM_DISCONNECT_DEVICE, VM_CONNECT_DEVICE);
        ASSERT_TRUE(page_->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 978, 573},
                                  &frame_, 1));
    }
    IPlugin* Node(const wchar_t* name) const { return GetPluginByName(page_->GetSafeHwnd(), name); }
    bool Shown(const wchar_t* name) const { return Plugin_IsVisible(Node(name)) != 0; }
    // Needs a disconnected page: ConnectWindow() is null while a phone is connected, and the
    // pointer is dereferenced here.
    CConnectHwndobj& Connect() const { return *page_->ConnectWindow(); }
    // Searches the connect window, whose nodes are apart from those of the page that Node()
    // searches. A name that is not there gives null, which is how a removed row is recognised.
    IPlugin* ConnectNode(const std::wstring& name) const {
        return GetPluginByName(Connect().GetSafeHwnd(), name.c_str());
    }
    // Row nodes carry the zero-based row number as a suffix, so row 1 reads "usb_device_name1". A
    // missing row gives "?", and the comparison then fails with readable text.
    std::wstring RowText(int row) const {
        IPlugin* node = ConnectNode(L"usb_device_name" + std::to_wstring(row));
        return node ? node->GetText() : L"?";
    }
    bool WaitForRows(std::size_t count) const {
        return WaitFor([&] { return Connect().Rows().size() == count; });
    }
    // The text a connect request carried to the main window.
    static std::wstring RequestText(const ui::test::Received& request) {
        return reinterpret_cast<const wchar_t*>(request.lParam);
    }

    DeviceGuardState guard_;
    RecordingWindow frame_;
    std::unique_ptr<CHomePage> page_;
};

TEST_F(HomePageTest, WithoutAPhoneTheConnectWindowListsTheAttachedPhones) {
    Disconnect();
    // Names are stored by serial and only SER-B has one, so row 1 shows it while the other rows
    // fall back to "我的 " and the model.
    theApp.SetDeviceDisplayName(L"SER-B", L"老王的手机");
    SetPhones({Phone(L"Z1", L"SER-A"), Phone(L"Z2", L"SER-B"), Phone(L"R286", L"SER-C"),
               Phone(L"Z3", L"SER-D")});
    OpenPage();

    EXPECT_FALSE(page_->IsConnected());
    EXPECT_TRUE(Shown(L"disconnected_area"));
    EXPECT_FALSE(Shown(L"connected_area"));
    ASSERT_NE(page_->ConnectWindow(), nullptr);
    EXPECT_EQ(Connect().GetDlgCtrlID(), kConnectWindowId);
    ASSERT_TRUE(WaitForRows(4));
    EXPECT_EQ(RowText(0), L"我的 Z1");
    EXPECT_EQ(RowText(1), L"老王的手机");
    EXPECT_EQ(RowText(2), L"我的 R286");
    EXPECT_EQ(RowText(3), L"我的 Z3");
    IPlugin* frameNode = ConnectNode(L"usb_device_layout");
    // Four rows make the area 121 high and two rows make it 81 below, so a row accounts for 20 and
    // a fixed 41 remains.
    EXPECT_EQ(frameNode->GetHeight(), 121);
    EXPECT_TRUE(Plugin_IsVisible(frameNode));

    // A change of the attached phones rebuilds the rows.
    SetPhones({Phone(L"Z1", L"SER-A"), Phone(L"Z2", L"SER-B")});
    // The rows are rebuilt before this call returns, so they are checked without a wait. Numbering
    // starts at 0: template2 was the third row, SER-C.
    page_->RefreshDeviceList();
    ASSERT_EQ(Connect().Rows().size(), 2u);
    EXPECT_EQ(frameNode->GetHeight(), 81);
    EXPECT_EQ(ConnectNode(L"usb_device_list_item_template2"), nullptr) << "old rows are gone";
    QTest::qWait(20);
    SaveWindow(*page_, "home_page_disconnected");

    SetPhones({});
    page_->RefreshDeviceList();
    EXPECT_TRUE(Connect().Rows().empty());
    EXPECT_FALSE(Plugin_IsVisible(frameNode));
}

TEST_F(HomePageTest, ARowAsksTheMainWindowToConnectItsPhoneUnlessItsModelIsRefused) {
    Disconnect();
    SetPhones({Phone(L"R286", L"SER-R"), Phone(L"Z1", L"SER-A")});
    OpenPage();
    ASSERT_TRUE(WaitForRows(2));

    int tipsShown = 0;
    // Armed before the click, so that it is in place when the tip opens.
    WhenOpen<CTipOfIncompatiblePhoneModel>([&](CTipOfIncompatiblePhoneModel& tip) {
        ++tipsShown;
        ClickNode(tip, GetPluginByName(tip.GetSafeHwnd(), L"button_ok"));
    });
    ClickNode(Connect(), ConnectNode(L"usb_device_list_item_template0"));
    // Both conditions are needed: no open tip is also true before it appears, and a count of 1 is
    // also true while it is still closing.
    ASSERT_TRUE(WaitFor([&] {
        return tipsShown == 1 && !app::test::OpenWindowOf<CTipOfIncompatiblePhoneModel>();
    }));
    // An absent message cannot be waited for, so the event loop runs for 20 ms to let a wrongly
    // posted request arrive before the count is read.
    QTest::qWait(20);
    EXPECT_EQ(frame_.Count(VM_CONNECT_DEVICE), 0u) << "a refused model starts no connection";

    // Clicks the name inside row 1 and not the row's own node: a click on the text has to count
    // for its row, whose serial is SER-A.
    ClickNode(Connect(), ConnectNode(L"usb_device_name1"));
    ASSERT_TRUE(WaitFor([&] { return frame_.Count(VM_CONNECT_DEVICE) == 1; }));
    // One message serves both ways to connect: wParam 0 with the serial as its text for USB,
    // wParam 1 with the typed code for Wi-Fi.
    const auto* request = frame_.Last(VM_CONNECT_DEVICE);
    EXPECT_EQ(request->wParam, 0u) << "USB";
    EXPECT_EQ(RequestText(*request), L"SER-A");
}

TEST_F(HomePageTest, TheWifiButtonNeedsACode) {
    Disconnect();
    OpenPage();
    EXPECT_FALSE(Plugin_IsVisible(ConnectNode(L"usb_device_layout"))) << "no phone attached";

    std::wstring boxText;
    WhenBoxOpens([&](CVexaMessageBoxImpl& box) {
        boxText = box.m_strText;
        box.EndDialog(IDOK);
    });
    // The code field is still untouched, so this click ends in the message box. The wait also
    // covers its closing, so the second click does not meet an open box.
    ClickNode(Connect(), ConnectNode(L"wifi_connect_btn"));
    ASSERT_TRUE(WaitFor([&] { return !boxText.empty() && !OpenBox(); }));
    EXPECT_EQ(boxText, L"请输入验证码");
    QTest::qWait(20);
    EXPECT_EQ(frame_.Count(VM_CONNECT_DEVICE), 0u);

    Connect().CodeEdit().SetWindowText(L"4821");
    ClickNode(Connect(), ConnectNode(L"wifi_connect_btn"));
    ASSERT_TRUE(WaitFor([&] { return frame_.Count(VM_CONNECT_DEVICE) == 1; }));
    const auto* request = frame_.Last(VM_CONNECT_DEVICE);
    EXPECT_EQ(request->wParam, 1u) << "Wi-Fi";
    EXPECT_EQ(RequestText(*request), L"4821");
}

// The test's program folder has no help file unless a test copies one there, as the next test
// does, so the click finds nothing to open.
TEST_F(HomePageTest, AMissingConnectionHelpIsReported) {
    Disconnect();
    OpenPage();
    std::wstring boxText;
    WhenBoxOpens([&](CVexaMessageBoxImpl& box) {
        boxText = box.m_strText;
        box.EndDialog(IDOK);
    });
    ClickNode(Connect(), ConnectNode(L"cannot_connect"));
    ASSERT_TRUE(WaitFor([&] { return !boxText.empty() && !OpenBox(); }));
    EXPECT_EQ(boxText, L"帮助文档丢失");
}

TEST_F(HomePageTest, TheShippedConnectionHelpOpensWithTheDesktopsDefaultProgram) {
    const std::string help = std::string(kConnectHelpFile);
    // VEXA_BIN_DIR has to be set for this test: the shipped file is copied from there to the
    // program folder, where the page looks for it.
    std::filesystem::copy_file(std::string(std::getenv("VEXA_BIN_DIR")) + "/" + help,
                               folders_.programFolder() + "/" + help);
    // The desktop's opener hands local files to the handler of "file" addresses: here a
    // browser of the test's own instead of the desktop's.
    QTextBrowser viewer;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &viewer, "setSource");
    Disconnect();
    OpenPage();
    ClickNode(Connect(), ConnectNode(L"cannot_connect"));
    const bool opened = WaitFor([&] { return !viewer.source().isEmpty(); });
    // The handler is registered for the whole process, so it is removed before the assertion,
    // which may leave the test early. File addresses opened by later tests must not come to this
    // viewer.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_TRUE(opened);
    EXPECT_EQ(viewer.source().toLocalFile().toStdString(), folders_.programFolder() + "/" + help);
    EXPECT_EQ(OpenBox(), nullptr) << "no message";
    // It tells how to switch USB debugging on, about the companion app and the Wi-Fi code.
    const std::string text = viewer.toPlainText().toStdString();
    for (const char* topic : {"连接问题帮助文档", "USB调试", "手机助手应用", "验证码"}) {
        EXPECT_NE(text.find(topic), std::string::npos) << topic;
    }
}

TEST_F(HomePageTest, AConnectedPhoneShowsTheConnectedAreaUntilItIsGone) {
    theApp.SetDeviceDisplayName(kSampleDeviceId, L"测试手机");
    SYSTEMTIME twoHoursAgo{};
    // 7260 seconds, a minute more than two hours, keep the age off the exact boundary for the
    // label "2小时前".
    ASSERT_TRUE(platform::TimeToLocalSystemTime(std::time(nullptr) - 2 * 3600 - 60, &twoHoursAgo));
    theApp.SetLastBackupTime(kSampleDeviceId, FormatBackupTime(twoHoursAgo));

    OpenPage();  // the session is connected: the page starts connected
    EXPECT_TRUE(page_->IsConnected());
    EXPECT_FALSE(Shown(L"disconnected_area"));
    EXPECT_TRUE(Shown(L"connected_area"));
    EXPECT_EQ(page_->ConnectWindow(), nullptr);
    EXPECT_EQ(std::wstring(Node(L"backup_time")->GetText()), L"上次备份时间：2小时前");
    EXPECT_TRUE(Shown(L"backup_time"));
    ASSERT_NE(page_->Recommendations(), nullptr);
    EXPECT_TRUE(page_->Recommendations()->IsWindowVisible());

    // The posted refresh decides the phone screen (Android 4.4.2) and reads the counts.
    ASSERT_TRUE(WaitFor([&] { return page_->IsPhoneScreenShown(); }));
    IPlugin* phoneName = GetPluginByName(page_->FirmwareWidget().GetSafeHwnd(), L"show_name");
    ASSERT_NE(phoneName, nullptr);
    EXPECT_EQ(std::wstring(phoneName->GetText()), L"测试手机");
    // The phone screen shows the phone's clock screen.
    ASSERT_TRUE(WaitFor(
        [&] {
            // Polled because the picture can arrive after the phone screen is shown; it counts as
            // there once the scaled bitmap measures 180 by 320.
            return page_->PhoneScreen()
                       .ImageWindow()
                       .CopyBitmap(CImagePlayerForScreenshot::Bitmap::kScaled)
                       .size() == QSize(180, 320);
        },
        5000));
    QTest::qWait(20);
    SaveWindow(*page_, "home_page_connected");
    EXPECT_TRUE(guard_.IsIdle()) << "every guarded step ended";

    Disconnect();
    page_->OnDisconnected();
    EXPECT_FALSE(page_->IsConnected());
    EXPECT_TRUE(Shown(L"disconnected_area"));
    EXPECT_FALSE(Shown(L"connected_area"));
    EXPECT_NE(page_->ConnectWindow(), nullptr);

    // Connected again: the connect window goes, the refresh runs.
    ASSERT_NE(bridge_->OpenWifiSession(L"1234", nullptr), nullptr);
    // The new session is open before this call because the refresh reads the phone through it.
    page_->OnConnected();
    EXPECT_TRUE(Shown(L"connected_area"));
    EXPECT_EQ(page_->ConnectWindow(), nullptr);
}

TEST_F(HomePageTest, TheDisconnectButtonAsksTheMainWindow) {
    OpenPage();
    ClickNode(*page_, Node(L"try_to_disconnect"));
    EXPECT_TRUE(WaitFor([&] { return frame_.Count(VM_DISCONNECT_DEVICE) == 1; }));
}

TEST_F(HomePageTest, BackupAndRestoreAskTheMainWindowAndEndIdle) {
    OpenPage();
    // The choice dialogs that open are cancelled (the backup's closes by itself when it
    // finds no phone).
    QTimer cancelChoices;
    // Polls every 5 ms, since the dialogs open while the test is waiting elsewhere. HasEnded()
    // keeps a dialog that is already closing from being ended twice.
    QObject::connect(&cancelChoices, &QTimer::timeout, [] {
        if (auto* files = app::test::OpenWindowOf<CSelRestoreFileDlg>();
            files && !files->HasEnded()) {
            files->EndDialog(IDCANCEL);
        }
        if (auto* kinds = app::test::OpenWindowOf<CSelBackUpContentDlg>();
            kinds && !kinds->HasEnded()) {
            kinds->EndDialog(IDCANCEL);
        }
    });
    cancelChoices.start(5);
    for (UINT clicked : {VM_HOME_BACKUP_CLICKED, VM_HOME_RESTORE_CLICKED}) {
        // The count runs on over both rounds, so each round waits for one more than it started
        // with.
        const std::size_t queries = frame_.Count(VM_QUERY_TRUE);
        DeviceBusyState during = kDeviceIdle;
        // Samples the busy state at the moment the query arrives and returns false, which leaves
        // the answer to the recording window. It refers to locals of this round, so the next round
        // replaces it, and so does the assignment after the loop.
        frame_.onMessage = [&](UINT message, WPARAM, LPARAM, LRESULT&) {
            if (message == VM_QUERY_TRUE) {
                during = GetDeviceBusyState();
            }
            return false;
        };
        page_->PostMessage(clicked, 0, 0);
        ASSERT_TRUE(WaitFor([&] { return frame_.Count(VM_QUERY_TRUE) == queries + 1; }));
        EXPECT_EQ(during, kDeviceBackupOrRestore) << clicked;
        EXPECT_TRUE(WaitFor([] { return GetDeviceBusyState() == kDeviceIdle; })) << clicked;
    }
    cancelChoices.stop();

    // A main window that says no: the user is told, and the state is idle again.
    frame_.onMessage = [](UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
        // wParam carries the address of an int for the answer, and 0 there refuses. Returning true
        // marks the message as handled with the result 1, so the window's own answer does not
        // replace the refusal.
        if (message == VM_QUERY_TRUE) {
            *reinterpret_cast<int*>(wParam) = 0;
            result = 1;
            return true;
        }
        return false;
    };
    for (const auto& [clicked, text] :
         {std::pair{VM_HOME_BACKUP_CLICKED, L"正在安装应用程序，请稍后备份数据"},
          std::pair{VM_HOME_RESTORE_CLICKED, L"正在安装应用程序，请稍后还原数据"}}) {
        std::wstring boxText;
        WhenBoxOpens([&](CVexaMessageBoxImpl& box) {
            boxText = box.m_strText;
            box.EndDialog(IDOK);
        });
        page_->PostMessage(clicked, 0, 0);
        ASSERT_TRUE(WaitFor([&] { return !boxText.empty() && !OpenBox(); }));
        EXPECT_EQ(boxText, text);
        // Read without a wait: once the box is gone, the state has to be idle already.
        EXPECT_EQ(GetDeviceBusyState(), kDeviceIdle);
    }
    frame_.onMessage = nullptr;

    // The firmware area's proceed query passes the main window's answer on.
    int answer = -1;
    // With the handler removed, the recording window says yes by itself. The start value -1
    // differs from both answers, and SendMessage returns only after the page has handled the
    // query, so the answer can be read on the next line.
    page_->SendMessage(VM_HOME_QUERY_PROCEED, reinterpret_cast<WPARAM>(&answer), 0);
    EXPECT_EQ(answer, 1);
}

TEST_F(HomePageTest, AWebFirmwareOfferNeedsAPhone) {
    const char offer[] = "/tmp/TempFirmareInfo.xml";
    const COPYDATASTRUCT data{3, sizeof(offer), offer};

    OpenPage();
    EXPECT_TRUE(page_->OnWebFirmwareRequest(&data));
    // Sets the flag directly, which gives a busy widget without running a job. The return value
    // says that the request was taken, not that it started anything.
    page_->FirmwareWidget().m_bJobBusy = true;
    EXPECT_TRUE(page_->OnWebFirmwareRequest(&data)) << "dropped while busy, still taken";

    Disconnect();
    page_->OnDisconnected();
    std::wstring title;
    std::wstring text;
    // Title and text are compared straight after the request, without a wait, because the box
    // opens and closes within that call.
    WhenBoxOpens([&](CVexaMessageBoxImpl& box) {
        title = box.m_strTitle;
        text = box.m_strText;
        box.EndDialog(IDOK);
    });
    EXPECT_FALSE(page_->OnWebFirmwareRequest(&data));
    EXPECT_EQ(title, L"网页手机固件升级");
    EXPECT_EQ(text, L"请先连接您的手机，再重新尝试此功能！");
}

}  // namespace
}  // namespace vexa::shell
