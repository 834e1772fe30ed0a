// The app system against the phone simulator's app module, over a link that stands for a
// Wi-Fi session: listing, the path query, moving, uninstalling, installing with an upload
// function of the test's, cancelling and the install lock.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/kor_last_error.h"
#include "korlib/data/app_session_link.h"
#include "korlib/data/appakg_system.h"
#include "korlib/data/appakg_wifi_install.h"
#include "korlib/data/tests/simulated_phone_test.h"
#include "phonesim/modules/app_module.h"
#include "phonesim/modules/app_section.h"
#include "platform/base/text_convert.h"

namespace {

using namespace std::chrono_literals;
using vexa::Appakg;
using vexa::phonesim::AppSection;
using vexa::phonesim::PhoneApp;
using vexa::phonesim::Reply;
using vexa::phonesim::WireWriter;
using vexa::test::kUntouchedError;
using vexa::text::Utf8ToWide;

// Operation bytes of the app module. The tests use them to script the answer to one request and to
// tell from a request header which request arrived.
constexpr std::uint8_t kList = 1;
constexpr std::uint8_t kInstall = 2;
constexpr std::uint8_t kPath = 34;

// Stands for a Wi-Fi session whose file system uploads with the test's function.
class TestAppLink final : public AppSessionLink {
  public:
    // Session() hands this out as it stands. A test resets it to stand for a lost session, and
    // ListPackages then returns 1 without sending a request.
    std::optional<AppSessionFacts> facts = AppSessionFacts{true, L"", L""};
    // Empty until the fixture's SetUp fills it. An install attempted while it is null fails before
    // the phone is asked for anything.
    ApkUpload upload;

    std::optional<AppSessionFacts> Session() override { return facts; }
    void RemovePhoneFile(const std::wstring&, const std::wstring&) override {}
    std::optional<ApkStagingStorage> StagingStorage() override { return std::nullopt; }
    ApkUpload Upload() override { return upload; }
};

// Runs TAppakgSystemImpl against the simulator that the base class provides, with link_ in place
// of the session. Uploads never reach the simulator: they end in the test's function, so
// RequestCount() counts module requests such as list, path, move and install. uploads_ and
// installedFrom_ record the two halves of an install, the local file and the phone path.
class AppSystemTest : public vexa::test::SimulatedPhoneTest {
  protected:
    AppSystemTest() : SimulatedPhoneTest("127.0.0.171") {}
    void SetUp() override {
        // The base class goes first, because the next line dereferences its target_ and the
        // installer below is registered with its simulator_.
        SimulatedPhoneTest::SetUp();
        system_ = std::make_unique<TAppakgSystemImpl>(*target_, link_);
        // The upload keeps the file under a free name, as the phone's file system does.
        link_.upload = [this](const std::wstring& local, const std::wstring& phonePath,
                              ProgressCallback, void*, std::wstring& stored) {
            uploads_.push_back(local);
            stored = phonePath + L"-1";
            return true;
        };
        // The install handler calls this with the phone path named in the request, and takes the
        // returned text as the outcome. The default text lets the install go through; a code such
        // as INSTALL_FAILED_INVALID_APK makes it fail.
        vexa::phonesim::RegisterAppInstaller(simulator_.Handlers(),
                                             [this](const std::string& phonePath) {
                                                 installedFrom_.push_back(phonePath);
                                                 return installFailure_;
                                             });
    }
    // Returns a copy, so a test can still compare against it after the phone's own list has
    // changed.
    std::vector<PhoneApp> PhoneApps() {
        return WithSection<AppSection>([](AppSection& s) { return s.apps; });
    }
    // Looks a package up by its exact name and returns the list's own entry, or nullptr. MoveApk
    // and UninstallApk match by object, so tests that need a listed package must pass this pointer
    // and not a package of the same name made elsewhere.
    Appakg* Listed(const wchar_t* package) {
        for (int i = 0; i < system_->GetCount(); ++i) {
            if (std::wstring(system_->GetAt(i)->GetPackage()) == package) {
                return system_->GetAt(i);
            }
        }
        return nullptr;
    }
    // Makes a package that the test owns and that is not in the list, even if its name equals a
    // listed one. The type defaults to kUser because an installed system package would not join
    // the list.
    static std::unique_ptr<Appakg> UserPackage(const wchar_t* package, const wchar_t* version,
                                               Appakg::Type type = Appakg::kUser) {
        auto made = std::make_unique<Appakg>();
        made->SetPackage(package);
        made->SetVersion(version);
        made->SetType(type);
        return made;
    }

    // Declared before system_, which is built on it: members are destroyed in reverse order, so
    // the link outlives the system.
    TestAppLink link_;
    std::unique_ptr<TAppakgSystemImpl> system_;
    std::vector<std::wstring> uploads_;
    std::vector<std::string> installedFrom_;
    std::string installFailure_;
};

TEST_F(AppSystemTest, ListingKeepsListablePackagesWithTheirFields) {
    WithSection<AppSection>([](AppSection& apps) {
        // Copying a complete record keeps name, path and icon filled, so only the changed type or
        // package name can be the reason why the listing drops it.
        PhoneApp hidden = apps.apps.back();
        hidden.package = "org.sample.hidden";
        hidden.type = PhoneApp::kHidden;
        PhoneApp companion = apps.apps.back();
        companion.package = "com.vexa.zunaria.apk";
        // Between the others, so that a record read wrongly would spoil those behind it.
        apps.apps.insert(apps.apps.begin() + 2, hidden);
        // The hidden record already sits at index 2, so index 4 puts the companion between the
        // phone's original third and fourth packages. begin() is asked for again because the first
        // insert may have moved the storage.
        apps.apps.insert(apps.apps.begin() + 4, companion);
    });
    const std::vector<PhoneApp> onPhone = PhoneApps();
    ASSERT_EQ(system_->ListPackages(), 0);
    EXPECT_TRUE(system_->IsLoaded());
    // onPhone was copied after both insertions, so it counts the hidden package and the companion,
    // and the list must be shorter by exactly these two.
    ASSERT_EQ(system_->GetCount(), static_cast<int>(onPhone.size()) - 2);
    EXPECT_EQ(Listed(L"org.sample.hidden"), nullptr);
    EXPECT_EQ(Listed(L"com.vexa.zunaria.apk"), nullptr);

    const PhoneApp& last = onPhone.back();
    const Appakg* listed = system_->GetAt(system_->GetCount() - 1);
    EXPECT_EQ(listed->GetPackage(), Utf8ToWide(last.package));
    EXPECT_EQ(listed->GetName(), Utf8ToWide(last.name));
    EXPECT_EQ(listed->GetVersion(), Utf8ToWide(last.versionName));
    EXPECT_EQ(listed->GetVersionCode(), last.versionCode);
    EXPECT_EQ(listed->GetType(), Appakg::kUser);
    EXPECT_EQ(listed->GetDateLong(), last.installedAt);
    // The expected size is narrowed to the 32 bits in which the package class keeps it.
    EXPECT_EQ(listed->GetSize(), static_cast<std::uint32_t>(last.size));
    EXPECT_EQ(listed->GetPath(), Utf8ToWide(last.path));
    EXPECT_EQ(listed->GetPermissions(), Utf8ToWide(last.permissions));
    EXPECT_EQ(listed->GetStorage(), last.storage);
    ASSERT_EQ(listed->GetIconSize(), last.icon.size());
    // The hex escape ends at P, which is no hex digit, so the literal has four characters,
    // matching the four bytes taken from the icon.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(listed->GetIcon()), 4), "\x89PNG");
    EXPECT_EQ(system_->GetAt(0)->GetType(), Appakg::kSystem);
    EXPECT_EQ(system_->GetAt(system_->GetCount()), nullptr);
    EXPECT_EQ(system_->GetAt(-1), nullptr);

    system_->Clear();
    EXPECT_EQ(system_->GetCount(), 0);
    EXPECT_FALSE(system_->IsLoaded());
    // The value still stands after two listings out of range and a Clear: here GetAt returns
    // nullptr without setting an error, unlike the GetAt of the clock system.
    EXPECT_EQ(korGetLastError(), kUntouchedError);
}

TEST_F(AppSystemTest, AListingThatFailsLeavesTheListEmpty) {
    // Fills the list first, so that the empty list below shows that a failed listing drops earlier
    // entries.
    ASSERT_EQ(system_->ListPackages(), 0);
    // More records counted than sent.
    Answer(module_app, kList, Reply{1, 3, WireWriter().Text("half").Take()});
    // The reply announces 3 records, but its body holds a single text. An unreadable reply gives
    // 1, and nothing of a partly read list is kept.
    EXPECT_EQ(system_->ListPackages(), 1);
    EXPECT_EQ(system_->GetCount(), 0);
    EXPECT_FALSE(system_->IsLoaded());

    SetFaults(ClosesBeforeReply());
    // A broken connection comes back as its own reply code, while the unreadable reply above and
    // the missing session below both give 1.
    EXPECT_EQ(system_->ListPackages(), kReplyConnectionClosed);

    const std::size_t sent = RequestCount();
    link_.facts.reset();
    EXPECT_EQ(system_->ListPackages(), 1);
    EXPECT_EQ(RequestCount(), sent);
}

TEST_F(AppSystemTest, ACancelEndsAWaitingListing) {
    // The phone takes the request but never answers, so only a cancel can end the wait early.
    SetFaults(Silent());
    int result = -1;
    std::thread lister([&] { result = system_->ListPackages(); });
    // One deadline serves both loops: time spent waiting for the request is taken from the time
    // left for cancelling.
    const auto until = std::chrono::steady_clock::now() + 2s;
    while (RequestCount() == 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(5ms);
    }
    // The request is logged before the list waits: cancel until the wait ends.
    while (std::chrono::steady_clock::now() < until) {
        system_->CancelRequest();
        if (result != -1) {
            break;
        }
        std::this_thread::sleep_for(5ms);
    }
    lister.join();
    EXPECT_EQ(result, kReplyCancelled);
    EXPECT_FALSE(system_->IsLoaded());
}

TEST_F(AppSystemTest, ThePathQueryStoresOnlyThePath) {
    // The version and the name differ from what the phone would report, so a query that stored
    // more than the path would show. No listing is needed first.
    auto package = UserPackage(L"org.sample.notes", L"local");
    package->SetName(L"mine");
    // False means success here: the path was found and stored. For the unknown package below the
    // result is true and the path stays empty.
    EXPECT_FALSE(system_->RefreshPackagePath(package.get()));
    EXPECT_STREQ(package->GetPath(), L"/data/app/org.sample.notes-1.apk");
    EXPECT_STREQ(package->GetName(), L"mine");
    EXPECT_STREQ(package->GetVersion(), L"local");
    EXPECT_EQ(LastRequest().header.operation, kPath);

    auto unknown = UserPackage(L"org.sample.none", L"1");
    EXPECT_TRUE(system_->RefreshPackagePath(unknown.get()));
    EXPECT_STREQ(unknown->GetPath(), L"");
}

TEST_F(AppSystemTest, MovesOnlyListedPackagesOtherThanTheCompanion) {
    ASSERT_EQ(system_->ListPackages(), 0);
    Appakg* notes = Listed(L"org.sample.notes");
    ASSERT_NE(notes, nullptr);
    // MoveApk returns 1 when the phone moved the package and 0 otherwise. Target 1 leads to a path
    // under /mnt/asec and target 0 back to /data/app. The new path is written into the entry
    // passed in, so no new listing is needed to see it.
    EXPECT_EQ(system_->MoveApk(notes, 1), 1);
    EXPECT_STREQ(notes->GetPath(), L"/mnt/asec/org.sample.notes-1/pkg.apk");
    EXPECT_EQ(system_->MoveApk(notes, 0), 1);
    EXPECT_STREQ(notes->GetPath(), L"/data/app/org.sample.notes-1.apk");
    EXPECT_EQ(system_->MoveApk(Listed(L"com.android.phone"), 1), 0);  // the phone refuses

    // Installed over Wi-Fi, the companion's copy is in the list, but is not moved.
    auto companion = UserPackage(L"com.vexa.zunaria.apk", L"2.0");
    ASSERT_TRUE(system_->InstallApk(L"/pc/VexaZunari.apk", 0, companion.get(), nullptr, nullptr));
    // Taken after the install, which sends a request of its own. Both refusals that follow must
    // leave the count unchanged, as they are decided before anything is sent.
    const std::size_t sent = RequestCount();
    EXPECT_EQ(system_->MoveApk(Listed(L"com.vexa.zunaria.apk"), 1), 0);
    // It has the name of a listed package but is another object, which is enough for the move to
    // be refused.
    auto outsider = UserPackage(L"org.sample.notes", L"1");
    EXPECT_EQ(system_->MoveApk(outsider.get(), 1), 0);
    EXPECT_EQ(RequestCount(), sent);
}

TEST_F(AppSystemTest, UninstallOverWifiFreesTheListedPackage) {
    ASSERT_EQ(system_->ListPackages(), 0);
    const int count = system_->GetCount();
    // The looked-up entry is passed straight on and not kept in a variable, because the list gives
    // it up during this call.
    EXPECT_TRUE(system_->UninstallApk(Listed(L"org.sample.notes")));
    EXPECT_EQ(system_->GetCount(), count - 1);
    EXPECT_EQ(Listed(L"org.sample.notes"), nullptr);
    // The pointer leaves the section access only to be compared with nullptr; it is not
    // dereferenced.
    EXPECT_EQ(WithSection<AppSection>([](AppSection& s) { return s.Find("org.sample.notes"); }),
              nullptr);

    // The phone keeps its own packages.
    EXPECT_FALSE(system_->UninstallApk(Listed(L"com.android.phone")));
    EXPECT_EQ(system_->GetCount(), count - 1);

    // A package of the caller's stays the caller's, and the list is matched by object:
    // the listed entry of the same name stays.
    auto weather = UserPackage(L"org.sample.weather", L"1");
    // The phone does uninstall it, so the list now names a package the phone has lost, until the
    // next listing.
    EXPECT_TRUE(system_->UninstallApk(weather.get()));
    EXPECT_EQ(system_->GetCount(), count - 1);
    EXPECT_NE(Listed(L"org.sample.weather"), nullptr);
    EXPECT_STREQ(weather->GetPackage(), L"org.sample.weather");
}

TEST_F(AppSystemTest, WifiInstallUploadsThenInstallsWhereTheUploadStoredTheFile) {
    ASSERT_EQ(system_->ListPackages(), 0);
    const int count = system_->GetCount();
    auto first = UserPackage(L"org.sample.new", L"1.0");
    first->SetDescrption(L"local note");
    ASSERT_TRUE(system_->InstallApk(L"/pc/new.apk", 0, first.get(), nullptr, nullptr));
    EXPECT_EQ(uploads_, std::vector<std::wstring>{L"/pc/new.apk"});
    // The upload stored the file under the requested name plus "-1". The install request must
    // carry that stored name; the requested path would point to a file that does not exist.
    EXPECT_EQ(installedFrom_,
              std::vector<std::string>{vexa::text::WideToUtf8(kWifiStagedApkPath) + "-1"});
    ASSERT_EQ(system_->GetCount(), count + 1);
    Appakg* stored = Listed(L"org.sample.new");
    ASSERT_NE(stored, nullptr);
    EXPECT_NE(stored, first.get());  // a copy, without the description
    EXPECT_STREQ(stored->GetDescrption(), L"");

    // The same package again: one entry, and the earlier one stays valid until Clear.
    auto second = UserPackage(L"org.sample.new", L"2.0");
    ASSERT_TRUE(system_->InstallApk(L"/pc/new2.apk", 0, second.get(), nullptr, nullptr));
    EXPECT_EQ(system_->GetCount(), count + 1);
    // The new package takes the old one's place as another object. The old one is not updated,
    // which is why stored still reads 1.0 while the list shows 2.0.
    EXPECT_STREQ(Listed(L"org.sample.new")->GetVersion(), L"2.0");
    EXPECT_STREQ(stored->GetVersion(), L"1.0");

    // A system package installs but does not join the list.
    auto system = UserPackage(L"org.sample.system", L"1", Appakg::kSystem);
    EXPECT_TRUE(system_->InstallApk(L"/pc/system.apk", 0, system.get(), nullptr, nullptr));
    EXPECT_EQ(Listed(L"org.sample.system"), nullptr);
    EXPECT_EQ(korGetLastError(), kUntouchedError);
}

TEST_F(AppSystemTest, WifiInstallFailures) {
    auto package = UserPackage(L"org.sample.new", L"1.0");
    installFailure_ = "INSTALL_FAILED_INVALID_APK";
    // The upload works and the phone refuses. No listing ran in this test, so a count of 0 shows
    // that the refused package was not added.
    EXPECT_FALSE(system_->InstallApk(L"/pc/bad.apk", 0, package.get(), nullptr, nullptr));
    EXPECT_EQ(system_->GetCount(), 0);

    // No upload (no file system), or one that fails: nothing is asked of the phone.
    const std::size_t sent = RequestCount();
    link_.upload = nullptr;
    EXPECT_FALSE(system_->InstallApk(L"/pc/new.apk", 0, package.get(), nullptr, nullptr));
    link_.upload = [](const std::wstring&, const std::wstring&, ProgressCallback, void*,
                      std::wstring&) { return false; };
    EXPECT_FALSE(system_->InstallApk(L"/pc/new.apk", 0, package.get(), nullptr, nullptr));
    EXPECT_EQ(RequestCount(), sent);
    EXPECT_EQ(korGetLastError(), kUntouchedError);

    // The request cannot be sent.
    vexa::test::UnsendableTarget unsendable;
    // This upload has to succeed: with the failing one still in place, the install would stop
    // before the send that is tested here.
    link_.upload = [](const std::wstring&, const std::wstring& phonePath, ProgressCallback, void*,
                      std::wstring& stored) {
        stored = phonePath;
        return true;
    };
    TAppakgSystemImpl offline(unsendable, link_);
    EXPECT_FALSE(offline.InstallApk(L"/pc/new.apk", 0, package.get(), nullptr, nullptr));
    // Of the install failures in this test, the failed send is the one that sets the last error;
    // the refusal and the upload failures leave it alone.
    EXPECT_EQ(korGetLastError(), err_socket_send_failed);
    EXPECT_EQ(offline.InstallPhoneApk(L"/sdcard/new.apk", 0, package.get()), 1);  // USB only
}

TEST_F(AppSystemTest, TheInstallLockHoldsAListingBackUntilTheInstallEnds) {
    std::mutex mutex;
    std::condition_variable changed;
    bool uploading = false;
    bool release = false;
    // Stops the install halfway, while it holds the lock. The two-second limit lets the upload go
    // on even if the release never comes.
    link_.upload = [&](const std::wstring&, const std::wstring& phonePath, ProgressCallback, void*,
                       std::wstring& stored) {
        std::unique_lock lock(mutex);
        uploading = true;
        changed.notify_all();
        changed.wait_for(lock, 2s, [&] { return release; });
        stored = phonePath;
        return true;
    };
    auto package = UserPackage(L"org.sample.new", L"1.0");
    bool installed = false;
    std::thread installer([&] {
        installed = system_->InstallApk(L"/pc/new.apk", 0, package.get(), nullptr, nullptr);
    });
    {
        std::unique_lock lock(mutex);
        // Waits until the install is surely inside the upload, and so holds the lock, before the
        // listing starts. The predicate also covers a notification sent before this wait began.
        ASSERT_TRUE(changed.wait_for(lock, 2s, [&] { return uploading; }));
    }
    int listed = -1;
    std::thread lister([&] { listed = system_->ListPackages(); });
    std::this_thread::sleep_for(150ms);
    // The install has not sent its request yet either, as its upload is still waiting, so a
    // request logged here could only be the listing's.
    EXPECT_EQ(RequestCount(), 0u);  // the listing waits for the lock
    {
        std::lock_guard lock(mutex);
        // Set under the mutex, so the change cannot slip between the upload's check of the flag
        // and its wait.
        release = true;
    }
    changed.notify_all();
    installer.join();
    lister.join();
    EXPECT_TRUE(installed);
    EXPECT_EQ(listed, 0);
    // Read after both joins, when the log is complete and its order shows which operation went
    // first.
    const auto requests = simulator_.Requests().All();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].header.operation, kInstall);
    EXPECT_EQ(requests[1].header.operation, kList);
    // The listing came after the install, so the install's copy is gone with its Clear.
    EXPECT_EQ(Listed(L"org.sample.new"), nullptr);
}

}  // namespace
