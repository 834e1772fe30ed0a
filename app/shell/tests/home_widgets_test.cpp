// The home page's counts and storage widgets on the offscreen screen with the product skin,
// reading a simulated phone through a real Wi-Fi session: what they show, where the storage
// bars and buttons go with and without an SD card, and what their buttons tell the home page
// and the frame. Pictures of both widgets are left as test artefacts.
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/files/ui/file_wnd.h"
#include "app/shell/device_data_show.h"
#include "app/shell/home_page_messages.h"
#include "app/shell/memory_data.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/skin_objects.h"
#include "app/ui/tests/box_driver.h"
#include "app/ui/tests/popup_driver.h"
#include "app/ui/tests/test_skins.h"
#include "common/appakg_system.h"
#include "common/contact_system.h"
#include "common/short_msg_system.h"
#include "outside/tallyo/tallyo.h"
#include "phonesim/modules/app_section.h"
#include "phonesim/modules/file_tree.h"
#include "phonesim/modules/sms_section.h"
#include "platform/base/text_convert.h"
#include "platform/ui/tests/recording_window.h"
#include "testsupport/simulated_wifi_session.h"

namespace vexa::shell {
namespace {

using app::test::ClickNode;
using app::test::SaveWindow;
using phonesim::StorageKind;
using ui::test::FlushDeletes;
using ui::test::RecordingWindow;
using ui::test::WaitFor;

// Both sizes are 64-bit so that products such as 4 * kGiB, which is 2^32, do not overflow a 32-bit
// type.
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
constexpr int kWidgetWidth = 760;

// Null gives an empty string, other texts become UTF-8, so node texts compare with the narrow
// literals of the tests.
std::string Narrow(const wchar_t* text) {
    return text::WideToUtf8(text ? text : L"");
}

// Puts both widgets on one recording page and gives them different receivers: the counts send
// their tab requests to frame_, the storage widget sends its messages to page_. Refresh reads the
// phone into the widgets, and the tests then look at their nodes and at what the two windows
// received.
class HomeWidgetsTest : public test::SimulatedWifiSessionTest {
  protected:
    HomeWidgetsTest() : SimulatedWifiSessionTest("127.0.0.182") {}

    // The usage library starts before a button can be clicked, and both recording windows exist
    // before their handles go to the widgets.
    void SetUp() override {
        SimulatedWifiSessionTest::SetUp();
        ASSERT_TRUE(app::LoadAppSkin(app::test::ProductSkinPath()));
        ASSERT_TRUE(tlyo_initialize());
        ASSERT_TRUE(frame_.CreateEx(0, L"frame", L"", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
        ASSERT_TRUE(page_.CreateEx(0, L"home", L"", WS_POPUP | WS_VISIBLE,
                                   RECT{0, 0, kWidgetWidth + 20, 300}, nullptr, 0));
        // Neither widget gets WS_VISIBLE, so their first Refresh has to show them. The storage
        // widget spans 10 to 770 and is thus exactly kWidgetWidth wide, which the expected button
        // positions build on.
        ASSERT_TRUE(counts_.Create(nullptr, L"", WS_CHILD, RECT{10, 10, 230, 134}, &page_, 12301));
        ASSERT_TRUE(storage_.Create(nullptr, L"", WS_CHILD, RECT{10, 150, 10 + kWidgetWidth, 274},
                                    &page_, 12302));
        counts_.SetTabTarget(frame_.GetSafeHwnd(), VM_SELECT_TAB);
        storage_.SetFileManagerTarget(page_.GetSafeHwnd(), VM_HOME_STOP_SCREEN);
    }
    // The widgets are destroyed before their parent, and the usage library shuts down only after
    // the widgets that report to it are gone.
    void TearDown() override {
        counts_.DestroyWindow();
        storage_.DestroyWindow();
        page_.DestroyWindow();
        frame_.DestroyWindow();
        FlushDeletes();
        tlyo_uninitialize();
        SimulatedWifiSessionTest::TearDown();
    }

    // The home page refreshes its widgets inside a guarded device operation.
    void Refresh() {
        // One operation spans both refreshes and ends when the function returns, so a later
        // ListedByThePages can begin its own.
        DeviceOperationScope operation(__FILE__, __LINE__);
        ASSERT_TRUE(operation);
        counts_.Refresh();
        storage_.Refresh();
    }

    IPlugin* CountsNode(const wchar_t* name) {
        return GetPluginByName(counts_.GetSafeHwnd(), name);
    }
    IPlugin* StorageNode(const wchar_t* name) {
        return GetPluginByName(storage_.GetSafeHwnd(), name);
    }
    std::string Text(IPlugin* node) { return Narrow(node ? node->GetText() : nullptr); }

    // What the messages, contacts and apps pages list of the phone: every message, every
    // contact of every storage, and the apps the user installed.
    struct ListedTotals {
        int messages = 0;
        int contacts = 0;
        int userApps = 0;
    };
    ListedTotals ListedByThePages() {
        DeviceOperationScope operation(__FILE__, __LINE__);
        ListedTotals listed;
        TShortMsgSystem* messages = session_->GetShortMsgSystem();
        TContactSystem* contacts = session_->GetContactSystem();
        TAppakgSystem* apps = session_->GetAppakgSystem();
        // Uses ADD_FAILURE and a return because the fatal gtest assertions need a function that
        // returns void.
        if (!operation || !messages || !contacts || !apps) {
            ADD_FAILURE() << "no phone data";
            return listed;
        }
        // Each list is loaded before it is counted. The totals come from the session and not from
        // the widget under test, and only apps of type kUser enter the third one.
        messages->ListAll();
        listed.messages = messages->GetCount();
        contacts->LoadSimpleAll();
        listed.contacts = contacts->GetContactCount(contact_store_all);
        apps->ListPackages();
        for (int i = 0; i < apps->GetCount(); ++i) {
            listed.userApps += apps->GetAt(i)->GetType() == Appakg::kUser ? 1 : 0;
        }
        return listed;
    }
    static std::string Counted(const char* pattern, int count) {
        char text[128];
        std::snprintf(text, sizeof(text), pattern, count);
        return text;
    }

    // Empties both storages of the phone and fills them with sparse files of known sizes:
    // the phone storage 1.5 GiB (3 GiB with the system part) with 192 MiB - 1 byte free,
    // the SD card exactly 1 GiB with half of it free.
    void FillStorages() {
        const std::filesystem::path root = phone_.Files().HostRoot();
        const std::filesystem::path phone = root / "mnt/sdcard";
        const std::filesystem::path card = phone / "external_sd";
        // The card's folder lies inside that of the phone storage, so one remove_all empties both,
        // and creating the card's path brings the phone's back.
        std::filesystem::remove_all(phone);
        std::filesystem::create_directories(card);
        // On the phone 768 + 384 + 192 MiB and one byte take 1344 MiB + 1 byte of 1536 MiB, which
        // leaves 192 MiB - 1 byte. On the card 256 + 128 + 64 + 64 make 512 of 1024 MiB.
        const std::pair<std::filesystem::path, std::uint64_t> files[] = {
            {phone / "DCIM/a.jpg", 768 * kMiB},  {phone / "Movies/b.mp4", 384 * kMiB},
            {phone / "Music/c.mp3", 1},          {phone / "notes.bin", 192 * kMiB},
            {card / "Photos/e.png", 256 * kMiB}, {card / "Music/f.mp3", 128 * kMiB},
            {card / "g.apk", 64 * kMiB},         {card / "other.dat", 64 * kMiB},
        };
        for (const auto& [path, size] : files) {
            std::filesystem::create_directories(path.parent_path());
            // The file is made empty and then resized, so it has its full size without hundreds of
            // megabytes being written.
            std::ofstream(path, std::ios::binary).flush();
            std::filesystem::resize_file(path, size);
        }
        phone_.Files().SetTotal(StorageKind::kPhoneStorage, 1536 * kMiB);
        phone_.Files().SetTotal(StorageKind::kSdCard, kGiB);
    }

    // The lefts and widths of a bar's segments.
    std::vector<std::pair<int, int>> Segments(std::initializer_list<const wchar_t*> names) {
        std::vector<std::pair<int, int>> segments;
        // A missing node yields -1 twice, which cannot pass for an empty segment of width 0.
        for (const wchar_t* name : names) {
            IPlugin* node = StorageNode(name);
            segments.emplace_back(node ? node->GetLeft() : -1, node ? node->GetWidth() : -1);
        }
        return segments;
    }
    std::vector<std::pair<int, int>> PhoneSegments() {
        return Segments({L"Mobile_System_Memory_rect", L"Mobile_Picture_Memory_rect",
                         L"Mobile_Video_Memory_rect", L"Mobile_Music_Memory_rect",
                         L"Mobile_App_Memory_rect", L"Mobile_Others_Memory_rect"});
    }
    std::vector<std::pair<int, int>> SdSegments() {
        return Segments({L"SDcard_Picture_Memory_rect", L"SDcard_Video_Memory_rect",
                         L"SDcard_Music_Memory_rect", L"SDcard_App_Memory_rect",
                         L"SDcard_Others_Memory_rect"});
    }
    int Left(const wchar_t* name) {
        IPlugin* node = StorageNode(name);
        return node ? node->GetLeft() : -1;
    }
    // Returns the whole log and not just its newest lines, so the tests search it for an event
    // instead of comparing it.
    std::string UsageEvents() {
        return test::TempFolders::ReadFile(folders_.programFolder() + "/TallyoEvents.txt");
    }

    DeviceGuardState guard_;
    RecordingWindow frame_;
    RecordingWindow page_;
    CDeviceDataShow counts_;
    CMemoryData storage_;
};

TEST_F(HomeWidgetsTest, CountsAgreeWithThePagesAndTheirButtonsSelectTabs) {
    EXPECT_FALSE(counts_.IsWindowVisible()) << "made hidden";
    Refresh();
    const ListedTotals listed = ListedByThePages();
    // The expected numbers are read from the phone, so each must be above zero: an empty list on
    // both sides would agree without proving anything.
    ASSERT_GT(listed.messages, 0);
    ASSERT_GT(listed.contacts, 0);
    ASSERT_GT(listed.userApps, 0);
    EXPECT_EQ(Text(CountsNode(L"To_sms_tab_btn")), Counted("信息      %d条", listed.messages));
    EXPECT_EQ(Text(CountsNode(L"To_contact_tab_btn")), Counted("通讯录    %d位", listed.contacts));
    EXPECT_EQ(Text(CountsNode(L"To_app_tab_btn")), Counted("游戏·应用 %d个", listed.userApps))
        << "the companion app left out, as the apps page leaves it out";
    EXPECT_TRUE(counts_.IsWindowVisible());
    SaveWindow(counts_, "home_counts_widget");

    const struct {
        const wchar_t* button;
        WPARAM tab;
        const char* usageEvent;
    } buttons[] = {{L"To_sms_tab_btn", 1, "\tevent\t80\n"},
                   {L"To_contact_tab_btn", 2, "\tevent\t78\n"},
                   {L"To_app_tab_btn", 3, "\tevent\t77\n"}};
    for (const auto& b : buttons) {
        // Cleared for each button, so that the wait for exactly one message does not count the
        // previous button's.
        frame_.received.clear();
        ClickNode(counts_, CountsNode(b.button));
        ASSERT_TRUE(WaitFor([&] { return frame_.Count(VM_SELECT_TAB) == 1; })) << Narrow(b.button);
        EXPECT_EQ(frame_.Last(VM_SELECT_TAB)->wParam, b.tab);
        EXPECT_EQ(frame_.Last(VM_SELECT_TAB)->lParam, 0);
        EXPECT_NE(UsageEvents().find(b.usageEvent), std::string::npos) << b.usageEvent;
    }

    // A phone without messages and without apps of the user's own shows no negative count.
    {
        // The braces release the lock before Refresh queries the phone, whose answers need the
        // store. Apps of other types are kept and must not be counted in the 0 expected below.
        const auto lock = phone_.Store().Lock();
        phone_.Store().Section<phonesim::SmsSection>().RemoveAll();
        auto& apps = phone_.Store().Section<phonesim::AppSection>().apps;
        std::erase_if(apps, [](const phonesim::PhoneApp& app) {
            return app.type == phonesim::PhoneApp::kUser;
        });
    }
    Refresh();
    EXPECT_EQ(Text(CountsNode(L"To_app_tab_btn")), "游戏·应用 0个");
    EXPECT_EQ(Text(CountsNode(L"To_sms_tab_btn")), "信息      0条");
}

TEST_F(HomeWidgetsTest, StorageBarsFollowTheCardAndKeepItsLastFigures) {
    FillStorages();
    EXPECT_FALSE(storage_.IsWindowVisible()) << "made hidden";
    Refresh();
    EXPECT_TRUE(storage_.IsWindowVisible());
    // 1536 MiB and an equal system part make 3.00G. The free 192 MiB less one byte are 0.1875G,
    // shown as 0.19, and the used 2.8125G are shown as 2.81. The card's exact 1 GiB still reads
    // 1024.00M, so G is not yet used at that size.
    EXPECT_EQ(Text(StorageNode(L"Mobile_Total_Volume")), "共3.00G,已用2.81G,剩余0.19G");
    EXPECT_EQ(Text(StorageNode(L"MemCard_Total_Volume")), "共1024.00M,已用512.00M,剩余512.00M");
    EXPECT_TRUE(Plugin_IsVisible(StorageNode(L"SD_Mem_Data_layout")));
    // Bars of 285 pixels: system 1.5 of 3 GiB, pictures 768 MiB, video 384 MiB, music one
    // byte, no apps, others 192 MiB; on the card pictures, music, apps and others.
    using Segment = std::pair<int, int>;
    // A width is the share of 285 cut to whole pixels: system 1.5 of 3 GiB gives 142.5, so 142;
    // pictures 71.25, so 71; video 35.6, so 35; others 17.8, so 17. One byte of music still gets a
    // pixel, while no apps get none. A segment starts where the one before it ends: 11 + 142 =
    // 153.
    EXPECT_EQ(
        PhoneSegments(),
        (std::vector<Segment>{{11, 142}, {153, 71}, {224, 35}, {259, 1}, {260, 0}, {260, 17}}));
    // Here 285 pixels stand for 1024 MiB: 256 give 71, 128 give 35 and 64 give 17. With no video
    // its segment has width 0, so the music starts at the same 82.
    EXPECT_EQ(SdSegments(),
              (std::vector<Segment>{{11, 71}, {82, 0}, {82, 35}, {117, 17}, {134, 17}}));
    // Without the card the three buttons move 35 pixels to the left, backup_button for instance
    // from 620 to 585.
    const struct {
        const wchar_t* node;
        int withCard;
        int withoutCard;
    } lefts[] = {
        {L"Device_Mem_Data_layout", 1, 25},
        {L"Device_Mem_Data_Rect_layout", 245, 210},
        {L"backup_button", kWidgetWidth - 140, kWidgetWidth - 175},
        {L"restore_button", kWidgetWidth - 65, kWidgetWidth - 100},
        {L"files_manage", kWidgetWidth - 85, kWidgetWidth - 120},
    };
    for (const auto& l : lefts) {
        EXPECT_EQ(Left(l.node), l.withCard) << Narrow(l.node);
    }
    EXPECT_EQ(StorageNode(L"Mobile_Memory_State_rect")->GetWidth(), 285);
    EXPECT_EQ(StorageNode(L"Mobile_Total_Volume")->GetWidth(), 285);
    EXPECT_FALSE(StorageNode(L"files_manage")->IsDisabled());
    SaveWindow(storage_, "home_storage_widget");

    // The card goes: its bar hides, the phone bar takes the width, the card's figures stay.
    phone_.Files().SetState(StorageKind::kSdCard, "removed");
    // The total changes while the card is away. A widget that read it anyway would show 4 GiB, so
    // the unchanged text and figure prove that the last values are kept.
    phone_.Files().SetTotal(StorageKind::kSdCard, 4 * kGiB);
    Refresh();
    EXPECT_FALSE(Plugin_IsVisible(StorageNode(L"SD_Mem_Data_layout")));
    EXPECT_EQ(Text(StorageNode(L"MemCard_Total_Volume")), "共1024.00M,已用512.00M,剩余512.00M");
    EXPECT_EQ(storage_.Figures().sd.total, static_cast<double>(kGiB));
    // The bar is now 535 wide and the shares are cut in the same way: 267.5 to 267, 133.75 to 133,
    // 66.875 to 66 and 33.4 to 33.
    EXPECT_EQ(
        PhoneSegments(),
        (std::vector<Segment>{{11, 267}, {278, 133}, {411, 66}, {477, 1}, {478, 0}, {478, 33}}));
    for (const auto& l : lefts) {
        EXPECT_EQ(Left(l.node), l.withoutCard) << Narrow(l.node);
    }
    EXPECT_EQ(StorageNode(L"Mobile_Memory_State_rect")->GetWidth(), 535);
    EXPECT_EQ(StorageNode(L"Mobile_Total_Volume")->GetWidth(), 535);
    SaveWindow(storage_, "home_storage_widget_without_card");
}

TEST_F(HomeWidgetsTest, FileManagerNeedsAStorageAndButtonsTellTheHomePage) {
    // Neither "removed" nor "shared" counts as mounted, so this pair leaves no storage to manage.
    phone_.Files().SetState(StorageKind::kSdCard, "removed");
    phone_.Files().SetState(StorageKind::kPhoneStorage, "shared");
    Refresh();
    EXPECT_TRUE(StorageNode(L"files_manage")->IsDisabled()) << "nothing mounted";
    phone_.Files().SetState(StorageKind::kSdCard, "mounted");
    Refresh();
    EXPECT_FALSE(StorageNode(L"files_manage")->IsDisabled()) << "the card alone is enough";

    // The file manager runs modally for the session; the user closes it again.
    bool fileManagerShown = false;
    // Armed before the click, which returns only when the modal window has closed; the flag is
    // therefore checked without a wait. WM_CLOSE is posted, so this callback finishes before the
    // window handles it.
    app::test::WhenOpen<CFileWnd>([&](CFileWnd& window) {
        fileManagerShown = true;
        window.PostMessage(WM_CLOSE);
    });
    ClickNode(storage_, StorageNode(L"files_manage"));
    EXPECT_TRUE(fileManagerShown);
    EXPECT_EQ(page_.Count(VM_HOME_STOP_SCREEN), 1u) << "sent before the file manager runs";
    EXPECT_TRUE(WaitFor([&] { return UsageEvents().find("\tevent\t88\n") != std::string::npos; }));

    ClickNode(storage_, StorageNode(L"backup_button"));
    EXPECT_TRUE(WaitFor([&] { return page_.Count(VM_HOME_BACKUP_CLICKED) == 1; }));
    ClickNode(storage_, StorageNode(L"restore_button"));
    EXPECT_TRUE(WaitFor([&] { return page_.Count(VM_HOME_RESTORE_CLICKED) == 1; }));
}

// The skin loaded here has no layouts for the two widgets, and no session is opened. Creation has
// to succeed all the same, and Refresh has to cope with nodes it cannot find and a phone that is
// not there.
TEST(HomeWidgetsWithoutLayouts, AreMadeEmptyAndRefreshWithoutANode) {
    test::TempFolders folders;
    ASSERT_TRUE(app::LoadAppSkin(app::test::EngineTestSkinPath()));
    RecordingWindow page;
    ASSERT_TRUE(page.CreateEx(0, L"home", L"", WS_POPUP, RECT{0, 0, 400, 300}, nullptr, 0));
    CDeviceDataShow counts;
    CMemoryData storage;
    EXPECT_TRUE(counts.Create(nullptr, L"", WS_CHILD, RECT{0, 0, 100, 100}, &page, 12301));
    EXPECT_TRUE(storage.Create(nullptr, L"", WS_CHILD, RECT{0, 0, 100, 100}, &page, 12302));
    counts.Refresh();  // no session either
    storage.Refresh();
    EXPECT_EQ(counts.AppTotal(), 0);
    // Both widgets go before the page that is their parent.
    storage.DestroyWindow();
    counts.DestroyWindow();
    page.DestroyWindow();
    FlushDeletes();
}

}  // namespace
}  // namespace vexa::shell
