/*
 * Checks when the device check reports a change, and what its table then holds, without a real
 * phone. A test changes the phones or the session in a scripted connection manager, calls
 * CheckOnce, and compares its answer and the listed serials with what it expects. Most cases run
 * the check on the test's own thread, so each step is exact. The last one starts the real thread
 * and counts its notices, which is why the manager guards its phone lists with a mutex.
 */
#include "app/shell/device_check_thread.h"
#include "app/shell/tests/listed_serials.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "common/session.h"

namespace {

using namespace std::chrono_literals;

// The session state the check looks at: connected or not, Wi-Fi or USB.
class StateOnlySession final : public vexa::TSession {
  public:
    // The defaults describe a healthy USB session, so a test changes just the flag it is about.
    bool connected = true;
    bool wifi = false;

    bool IsWifi() const override { return wifi; }
    bool IsConnected() const override { return connected; }
    // From here on the answers are fixed: empty text, null, zero or no effect. A check that asked
    // for one of the systems would get null.
    const wchar_t* GetSerialNo() const override { return L""; }
    bool UpdateFirmware(bool) override { return false; }
    vexa::TContactSystem* GetContactSystem() override { return nullptr; }
    vexa::TShortMsgSystem* GetShortMsgSystem() override { return nullptr; }
    vexa::TMediaMsgSystem* GetMediaMsgSystem() override { return nullptr; }
    vexa::TCalendarSystem* GetCalendarSystem() override { return nullptr; }
    vexa::TDeviceInfoSystem* GetDeviceInfoSystem() override { return nullptr; }
    vexa::TFileSystem* GetFileSystem() override { return nullptr; }
    vexa::TAppakgSystem* GetAppakgSystem() override { return nullptr; }
    void* Reserved11() override { return nullptr; }
    vexa::TBookmarkSystem* GetBookmarkSystem() override { return nullptr; }
    vexa::TSettingSystem* GetSettingSystem() override { return nullptr; }
    vexa::TOtherSystem* GetOtherSystem() override { return nullptr; }
    vexa::TSummarySystem* GetSummarySystem() override { return nullptr; }
    vexa::TCaptureSystem* GetCaptureSystem() override { return nullptr; }
    vexa::TCallRecordSystem* GetCallRecordSystem() override { return nullptr; }
    vexa::TRingSystem* GetRingSystem() override { return nullptr; }
    vexa::TPhotoSystem* GetPhotoSystem() override { return nullptr; }
    vexa::TClockSystem* GetClockSystem() override { return nullptr; }
    vexa::TWallPaperSystem* GetWallPaperSystem() override { return nullptr; }
    void* Reserved22() override { return nullptr; }
    void* Reserved23() override { return nullptr; }
    void* Reserved24() override { return nullptr; }
    vexa::TThemeSystem* GetThemeSystem() override { return nullptr; }
    void SetPushCallback(int, PushCallback) override {}
    void SetTextPushCallback(TextPushCallback, void*) override {}
    void Close() override {}
    void SetApkFileHandler(ApkFileHandler) override {}
    void SetPkgFileHandler(PkgFileHandler) override {}
    int GetPlatformType() override { return 0; }
    void RemoveDeviceFile(const wchar_t*, const wchar_t*) override {}
    const wchar_t* GetTempApkPath() const override { return L""; }
};

// A connection manager whose attached phones the test sets; it counts brand reads.
class ScriptedManager final : public vexa::IConnectionManager {
  public:
    struct Phone {
        std::wstring brand;
        std::wstring model;
    };

    void Attach(const std::wstring& serial, const std::wstring& brand = L"Vexa",
                const std::wstring& model = L"Z1") {
        std::lock_guard lock(mutex_);
        attached_.emplace_back(serial);
        // The key is the serial cut to 63 characters in lower case, because the brand is asked for
        // with the cut serial. An 80-character serial is therefore still found.
        phones_[ToLower(serial.substr(0, 63))] = {brand, model};  // as the table asks
    }
    void Detach(const std::wstring& serial) {
        std::lock_guard lock(mutex_);
        // Compares exactly, so a phone that was relisted must be detached under its new spelling.
        // Its brand and model stay in phones_.
        std::erase(attached_, serial);
    }
    // Lists the serial under another letter case from now on.
    void Relist(const std::wstring& from, const std::wstring& to) {
        std::lock_guard lock(mutex_);
        // Only the listed spelling changes. The entry in phones_ has a lower-case key and is found
        // under either spelling.
        std::replace(attached_.begin(), attached_.end(), from, to);
    }
    void FailListing(bool fail) { failListing_ = fail; }
    void FailBrandRead(bool fail) { failBrand_ = fail; }
    int BrandReads() const { return brandReads_; }
    // The session isn't owned and must outlive its use. Unlike the switches above, the pointer is
    // neither atomic nor locked, so set it only while no check thread is running.
    void SetSession(vexa::TSession* session) { session_ = session; }

    // Hands out the serials as one block, each ended by a zero, with one more zero at the end.
    // "A1" and "B2" take six characters plus the final zero, seven in all, with a count of 2; with
    // no phone it is a single zero and a count of 0. The block comes from new[] and no pointer to
    // it is kept here. On failure the outputs are left untouched.
    bool GetAllDeviceSerialNo(wchar_t** serials, int* count) override {
        if (failListing_) {
            return false;
        }
        std::lock_guard lock(mutex_);
        std::wstring joined;
        for (const auto& serial : attached_) {
            joined += serial;
            joined += L'\0';
        }
        *serials = new wchar_t[joined.size() + 1];
        std::wmemcpy(*serials, joined.data(), joined.size());
        (*serials)[joined.size()] = L'\0';
        *count = static_cast<int>(attached_.size());
        return true;
    }
    bool ReadDeviceBrandAndModel(vexa::DeviceRecord* record) override {
        // Counted before the failure switch is looked at, so failed reads count too.
        ++brandReads_;
        if (failBrand_) {
            return false;
        }
        std::lock_guard lock(mutex_);
        // A serial that was never attached gets an empty entry here, so its brand and model read
        // as empty text.
        const Phone& phone = phones_[ToLower(record->serial)];
        std::wcsncpy(record->brand, phone.brand.c_str(), 63);
        std::wcsncpy(record->model, phone.model.c_str(), 63);
        return true;
    }
    vexa::TSession* GetSession() override { return session_; }
    bool GetDeviceList(vexa::DeviceRecord*, int*) override { return false; }
    vexa::TSession* OpenSession(const wchar_t*, int*) override { return nullptr; }
    void CloseSession() override {}
    vexa::TSession* OpenWifiSession(const wchar_t*, int*) override { return nullptr; }

  private:
    static std::wstring ToLower(std::wstring text) {
        for (auto& c : text) {
            c = static_cast<wchar_t>(std::towlower(c));
        }
        return text;
    }

    // Guards attached_ and phones_, which the test changes while the check thread may be reading
    // them.
    std::mutex mutex_;
    std::vector<std::wstring> attached_;
    std::map<std::wstring, Phone> phones_;
    std::atomic<bool> failListing_{false};
    std::atomic<bool> failBrand_{false};
    std::atomic<int> brandReads_{0};
    vexa::TSession* session_ = nullptr;
};

class DeviceCheckTest : public ::testing::Test {
  protected:
    ScriptedManager manager_;
    // The check holds a reference to manager_, which is declared first and so destroyed after it.
    // The lambda reads networkUp_ at each call, so a test can cut the network between two checks.
    CDeviceCheckThread check_{manager_, 10ms, [this] { return networkUp_.load(); }};
    std::atomic<bool> networkUp_{true};
};

TEST_F(DeviceCheckTest, ReportsAttachAndDetachOnceAndReadsTheBrandOnce) {
    EXPECT_FALSE(check_.CheckOnce());  // nothing attached, nothing to tell

    manager_.Attach(L"A1");
    EXPECT_TRUE(check_.CheckOnce());
    EXPECT_EQ(ListedSerials(check_), std::vector<std::wstring>{L"A1"});
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(check_.CheckOnce());
    }
    // Five checks have run by now, yet the brand was read once: a phone already in the table isn't
    // asked again.
    EXPECT_EQ(manager_.BrandReads(), 1);

    manager_.Relist(L"A1", L"a1");  // the same phone listed in other letter case
    EXPECT_FALSE(check_.CheckOnce());

    manager_.Detach(L"a1");
    EXPECT_TRUE(check_.CheckOnce());
    EXPECT_TRUE(ListedSerials(check_).empty());
    EXPECT_FALSE(check_.CheckOnce());
}

TEST_F(DeviceCheckTest, APhoneOfAnotherBrandIsDroppedAndNotReadAgainWhileAttached) {
    manager_.Attach(L"A1");
    manager_.Attach(L"OTHER", L"acme", L"X");
    EXPECT_TRUE(check_.CheckOnce());
    EXPECT_EQ(ListedSerials(check_), std::vector<std::wstring>{L"A1"});
    const int reads = manager_.BrandReads();
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(check_.CheckOnce());
    }
    EXPECT_EQ(manager_.BrandReads(), reads);

    // Unplugged and plugged again, it is looked at once more.
    manager_.Detach(L"OTHER");
    // The dropped phone was never in the table, so its going is no change to report.
    EXPECT_FALSE(check_.CheckOnce());
    manager_.Attach(L"OTHER", L"acme", L"X");
    // True although the table holds only A1 before and after: attaching a phone is reported even
    // when its brand then rules it out.
    EXPECT_TRUE(check_.CheckOnce());
    EXPECT_EQ(manager_.BrandReads(), reads + 1);
    EXPECT_EQ(ListedSerials(check_), std::vector<std::wstring>{L"A1"});
}

TEST_F(DeviceCheckTest, KeepsThirtyTwoPhonesAndCutsLongSerials) {
    // One phone more than the table holds: S0 to S32 are attached and S32 is left out.
    for (int i = 0; i < 33; ++i) {
        manager_.Attach(L"S" + std::to_wstring(i));
    }
    EXPECT_TRUE(check_.CheckOnce());
    const auto serials = ListedSerials(check_);
    ASSERT_EQ(serials.size(), 32u);
    EXPECT_EQ(serials.front(), L"S0");
    EXPECT_EQ(serials.back(), L"S31");

    // A manager of its own, because the table of check_ is already full.
    ScriptedManager single;
    CDeviceCheckThread other(single, 10ms, [] { return true; });
    single.Attach(std::wstring(80, L'L'));
    EXPECT_TRUE(other.CheckOnce());
    EXPECT_EQ(ListedSerials(other), std::vector<std::wstring>{std::wstring(63, L'L')});
}

TEST_F(DeviceCheckTest, FailedListingOrBrandReadEmptiesTheTable) {
    manager_.Attach(L"A1");
    ASSERT_TRUE(check_.CheckOnce());

    manager_.FailListing(true);
    // A listing that fails is treated like one without phones: the table had A1, so emptying it is
    // a change. Once listing works again, A1 returns as a change as well.
    EXPECT_TRUE(check_.CheckOnce());
    EXPECT_TRUE(ListedSerials(check_).empty());
    manager_.FailListing(false);
    EXPECT_TRUE(check_.CheckOnce());
    EXPECT_EQ(ListedSerials(check_).size(), 1u);

    manager_.Attach(L"B2");
    manager_.FailBrandRead(true);
    // The failed read for B2 clears the whole table, including A1, which had been accepted before.
    EXPECT_TRUE(check_.CheckOnce());
    EXPECT_TRUE(ListedSerials(check_).empty());
}

TEST_F(DeviceCheckTest, ALostSessionIsReportedAtEveryCheck) {
    StateOnlySession session;
    manager_.SetSession(&session);
    EXPECT_FALSE(check_.CheckOnce());  // connected over USB

    session.wifi = true;
    networkUp_ = false;  // a Wi-Fi session on a PC without network counts as lost
    // Unlike an attached phone, which is told once, a lost session is told again at each check
    // while it lasts. No phone is attached here, so the answer comes from the session alone.
    EXPECT_TRUE(check_.CheckOnce());
    EXPECT_TRUE(check_.CheckOnce());
    networkUp_ = true;
    EXPECT_FALSE(check_.CheckOnce());

    session.connected = false;
    EXPECT_TRUE(check_.CheckOnce());
    EXPECT_TRUE(IsSessionLost(manager_, true));
    manager_.SetSession(nullptr);
    // Without a session there is nothing to lose, even when the network is down.
    EXPECT_FALSE(IsSessionLost(manager_, false));
}

TEST_F(DeviceCheckTest, TheThreadNotifiesChangesAndSkipsChecksWhilePaused) {
    std::mutex mutex;
    std::condition_variable changed;
    int notices = 0;
    // Waits for a total, not for the next notice, so one that came before the call isn't missed.
    // It gives up after two seconds.
    auto waitForNotices = [&](int count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 2s, [&] { return notices >= count; });
    };
    check_.Start([&] {
        std::lock_guard lock(mutex);
        ++notices;
        changed.notify_all();
    });

    manager_.Attach(L"A1");
    ASSERT_TRUE(waitForNotices(1));

    check_.Pause();  // returns once a running check has ended
    manager_.Detach(L"A1");
    // Five times the check interval of 10 ms, time enough for a check to have noticed the detached
    // phone if the pause didn't hold.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(ListedSerials(check_).size(), 1u);  // no check ran
    check_.Resume();
    ASSERT_TRUE(waitForNotices(2));
    EXPECT_TRUE(ListedSerials(check_).empty());

    // Stopped while the mutex and the counter used by the callback still exist. The phone attached
    // afterwards must bring no third notice within three intervals.
    check_.Stop();
    manager_.Attach(L"B2");
    std::this_thread::sleep_for(30ms);
    std::lock_guard lock(mutex);
    EXPECT_EQ(notices, 2);
}

}  // namespace
