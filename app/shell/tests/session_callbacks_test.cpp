// What the main program answers the install hand-off, against a real Wi-Fi session with the
// phone simulator, and which attached phone may be connected without asking.
#include "app/shell/session_callbacks.h"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "app/shell/device_connector.h"
#include "app/shell/vexa_mobile_zunaria_app.h"
#include "app/ui/action_manager.h"
#include "app/ui/device_busy_state.h"
#include "platform/base/text_convert.h"
#include "testsupport/simulated_wifi_session.h"

namespace vexa::shell {
namespace {

// Keeps what is posted to the action bus.
class RecordingActions final : public ActionManager {
  public:
    struct Posted {
        std::string action;
        ActionParams params;
    };
    // Copies the name and the parameters, since both belong to the caller and may be gone after
    // the call. Null parameters are kept as an empty set, and the lock lets posts arrive from
    // another thread.
    void Post(std::string_view action, const ActionParams* params) override {
        std::lock_guard lock(mutex_);
        posted_.push_back({std::string(action), params ? *params : ActionParams()});
    }
    // Hands over everything posted so far and leaves the list empty, so each call returns only
    // what came since the previous one.
    std::vector<Posted> Taken() {
        std::lock_guard lock(mutex_);
        return std::move(posted_);
    }

  private:
    std::mutex mutex_;
    std::vector<Posted> posted_;
};

class ApkHandOffTest : public test::SimulatedWifiSessionTest {
  protected:
    ApkHandOffTest() : SimulatedWifiSessionTest("127.0.0.192") {}
    void SetUp() override {
        SimulatedWifiSessionTest::SetUp();
        auto actions = std::make_unique<RecordingActions>();
        // The plain pointer is taken before ownership moves to the global manager. It stays valid
        // until TearDown resets that manager.
        actions_ = actions.get();
        g_pActionManager.Reset(std::move(actions));
        // A name with Chinese characters, a space and an upper-case extension checks the text
        // conversion and that ".APK" is accepted too. Two bytes of content are enough for the
        // hand-off.
        apk_ = folders_.root() + "/游戏 包.APK";
        std::ofstream(apk_) << "PK";
    }
    void TearDown() override {
        g_pActionManager.Reset();
        // The busy state is global and would otherwise carry over into the next test.
        SetDeviceBusyState(kDeviceIdle);
        SimulatedWifiSessionTest::TearDown();
    }
    int HandOver(const std::string& path) {
        return AnswerApkHandOff(text::Utf8ToWide(path).c_str());
    }

    RecordingActions* actions_ = nullptr;
    std::string apk_;
};

TEST_F(ApkHandOffTest, QueuesAnInstallOnlyWhileThePhoneIsFree) {
    // Answer 0 means the install was queued; any other answer tells why it was not. Reloading the
    // app list does not block an install.
    const struct {
        DeviceBusyState state;
        int answer;
    } cases[] = {{kDeviceIdle, 0},
                 {kDeviceReloadingApps, 0},
                 {kDeviceUninstallingApps, 1},
                 {kDeviceBackupOrRestore, 4},
                 {kDeviceFirmwareUpdate, 5}};
    for (const auto& c : cases) {
        SetDeviceBusyState(c.state);
        EXPECT_EQ(HandOver(apk_), c.answer) << c.state;
        // Taken() also clears the list, so each case counts only its own post: one after answer 0,
        // none after a refusal.
        EXPECT_EQ(actions_->Taken().size(), c.answer == 0 ? 1u : 0u) << c.state;
    }

    SetDeviceBusyState(kDeviceIdle);
    ASSERT_EQ(HandOver(apk_), 0);
    const auto posted = actions_->Taken();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].action, "add_task");
    const ActionParams& params = posted[0].params;
    // The task is named after the file without its folder and extension.
    EXPECT_EQ(std::wstring(params.GetString("task_name")), L"游戏 包");
    EXPECT_EQ(std::wstring(params.GetString("local_file")), text::Utf8ToWide(apk_));
    EXPECT_EQ(std::wstring(params.GetString("task_type")), L"package");
    EXPECT_EQ(std::wstring(params.GetString("internet_uri")), L"");
}

TEST_F(ApkHandOffTest, RefusesWhatIsNoPackageFileAndAnswersWithoutAPhone) {
    std::ofstream(folders_.root() + "/notes.txt") << "x";
    std::filesystem::create_directory(folders_.root() + "/folder.apk");
    // In turn: a file that does not exist, a wrong extension, a folder named like a package, a
    // bare extension and an empty path. The phone is connected throughout, yet all of them get the
    // same answer as a missing phone.
    for (const std::string& path :
         {folders_.root() + "/missing.apk", folders_.root() + "/notes.txt",
          folders_.root() + "/folder.apk", std::string(".apk"), std::string()}) {
        EXPECT_EQ(HandOver(path), kDeviceNotConnected) << path;
    }
    EXPECT_TRUE(actions_->Taken().empty());

    bridge_->CloseSession();
    // The same file is queued while the phone is connected and idle, so only the closed session
    // explains this answer.
    EXPECT_EQ(HandOver(apk_), kDeviceNotConnected);
    EXPECT_TRUE(actions_->Taken().empty());
}

TEST(DeviceConnectorTest, ConnectsByItselfOnlyAServedFirstPhone) {
    struct Case {
        std::vector<const wchar_t*> models;
        bool automatic;
    };
    // Only the first phone counts: "R286" in front blocks the connection although "Z1" alone is
    // accepted. Models are compared with case, so "K512" is refused while "k512" passes.
    const Case cases[] = {{{}, false},
                          {{L"Z1"}, true},
                          {{L"K512"}, false},
                          {{L"R286", L"Z1"}, false},
                          {{L"k512"}, true}};
    for (const Case& c : cases) {
        std::vector<DeviceRecord> records(c.models.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            std::wcsncpy(records[i].model, c.models[i], 63);
        }
        theApp.SetDeviceList(records.data(), static_cast<int>(records.size()));
        EXPECT_EQ(CDeviceConnector::CanAutoConnectTo(theApp), c.automatic)
            << (c.models.empty() ? "none" : text::WideToUtf8(c.models[0]));
    }
    // theApp outlives the test, so its device list is emptied again.
    theApp.SetDeviceList(nullptr, 0);
}

}  // namespace
}  // namespace vexa::shell
