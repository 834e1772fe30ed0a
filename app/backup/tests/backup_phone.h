// The sample phone of the simulator behind a real Wi-Fi session, with a package file at the
// path of every user app and the caches that the backup reads loaded, and readers of what a
// backup package holds.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/contacts/csv/call_record_csv.h"
#include "app/contacts/vcard/vcard_file.h"
#include "app/files/backup/backup_package.h"
#include "app/files/backup/backup_records.h"
#include "app/files/backup/mms_record.h"
#include "app/files/backup/record_stream_file.h"
#include "app/messages/files/sms_csv_file.h"
#include "common/appakg_system.h"
#include "common/bookmark_system.h"
#include "common/calendar_system.h"
#include "common/call_record.h"
#include "common/call_record_system.h"
#include "common/clock_system.h"
#include "common/contact_system.h"
#include "common/file_system.h"
#include "common/media_msg_system.h"
#include "common/package_stream.h"
#include "common/setting_system.h"
#include "common/short_msg_system.h"
#include "outside/apsis/apsis.h"
#include "outside/apsis/tools/test_apk.h"
#include "outside/brisk/brisk.h"
#include "phonesim/modules/app_module.h"
#include "phonesim/modules/app_section.h"
#include "phonesim/modules/bookmark_section.h"
#include "phonesim/modules/calendar_section.h"
#include "phonesim/modules/call_log_section.h"
#include "phonesim/modules/clock_section.h"
#include "phonesim/modules/contacts_section.h"
#include "phonesim/modules/mms_section.h"
#include "phonesim/modules/setting_section.h"
#include "phonesim/modules/sms_section.h"
#include "platform/base/text_convert.h"
#include "testsupport/package_conformance.h"
#include "testsupport/simulated_wifi_session.h"

namespace backup_test {

// Binary mode keeps every byte as it is on disk. A path that cannot be opened gives no bytes
// rather than an error, so a missing file shows up only when the result is compared with bytes
// known to exist.
inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Each user app's package file on the phone, a small well-formed APK of its package; the
// bytes by package name.
inline std::map<std::string, std::string> WriteAppPackages(vexa::phonesim::PhoneSimulator& phone_) {
    std::map<std::string, std::string> apkBytes_;
    {
        // The section is read under the store's lock, and the inner block gives the lock back
        // before the map is returned.
        auto lock = phone_.Store().Lock();
        for (const auto& app : phone_.Store().Section<vexa::phonesim::AppSection>().apps) {
            if (app.type != vexa::phonesim::PhoneApp::kUser) {
                continue;
            }
            // relative_path() drops the leading slash. Joining an absolute path would replace
            // HostRoot() altogether: with a root of /tmp/p, the phone path /data/app/a.apk has to
            // become /tmp/p/data/app/a.apk and not /data/app/a.apk on the host.
            const std::filesystem::path host =
                phone_.Files().HostRoot() / std::filesystem::path(app.path).relative_path();
            // WriteTestApk gets a full file path, so the folders above it are made first. Folders
            // that are already there are no error.
            std::filesystem::create_directories(host.parent_path());
            vexa::apsis::WriteTestApk(host.string(), app.package, app.versionCode, app.versionName,
                                      app.name, {}, "");
            // The expected bytes are read back from the written file, so they are exactly what
            // lies at the app's path on the phone.
            apkBytes_[app.package] = ReadBytes(host);
        }
    }
    return apkBytes_;
}

// The store's item count of each kind, as a package's kind list gives it.
inline std::string StoreKindList(vexa::phonesim::PhoneSimulator& phone_) {
    {
        using namespace vexa::phonesim;
        // The lock is taken here and held until the text is built. ExpectPackageMatchesStore calls
        // this function before it takes the lock for its own comparisons.
        auto lock = phone_.Store().Lock();
        PhoneStore& store = phone_.Store();
        int users = 0;
        for (const auto& app : store.Section<AppSection>().apps) {
            // Only user apps count, the same choice that WriteAppPackages makes when it lays out
            // package files.
            users += app.type == PhoneApp::kUser ? 1 : 0;
        }
        // The position in this array is the kind number: 0 contacts, 1 SMS, 2 call log, 3 user
        // apps, 4 bookmarks, 5 calendar, 6 settings, 7 alarms, 8 MMS. Moving an entry would put
        // its count under another kind.
        const std::size_t counts[] = {store.Section<ContactsSection>().Contacts().size(),
                                      store.Section<SmsSection>().Messages().size(),
                                      store.Section<CallLogSection>().calls.size(),
                                      static_cast<std::size_t>(users),
                                      store.Section<BookmarkSection>().bookmarks.size(),
                                      store.Section<CalendarSection>().events.size(),
                                      store.Section<SettingSection>().settings.size(),
                                      store.Section<ClockSection>().alarms.size(),
                                      store.Section<MmsSection>().Messages().size()};
        std::string list;
        for (int kind = 0; kind < 9; ++kind) {
            // Entries are joined by commas in rising kind number, as in 0=12,1=30,2=8. A kind
            // without items is still listed, for example 5=0.
            list += (kind ? "," : "") + std::to_string(kind) + "=" + std::to_string(counts[kind]);
        }
        return list;
    }
}

// The package keeps every container rule, lists the store's counts, and each member decodes
// to the store's records (call numbers as the session's cache reads them).
inline void ExpectPackageMatchesStore(vexa::phonesim::PhoneSimulator& phone_,
                                      vexa::TSession* session_,
                                      const std::map<std::string, std::string>& apkBytes_,
                                      const std::string& packagePath, const std::string& unpack) {
    {
        using namespace vexa::phonesim;
        using vexa::text::WideToUtf8;
        // Faults are added as non-fatal failures, so one run reports all of them before the fatal
        // checks below can end the function.
        const vexa::test::PackageReport report = vexa::test::CheckPackageFile(packagePath);
        for (const std::string& fault : report.faults) {
            ADD_FAILURE() << fault;
        }
        // This one is fatal because the next line indexes the first text. Like every ASSERT here
        // it ends only this function, and the calling test goes on.
        ASSERT_EQ(report.headerTexts.size(), 2u);
        EXPECT_EQ(report.headerTexts[0], StoreKindList(phone_));

        const std::filesystem::path out(unpack);
        std::filesystem::create_directories(out);
        // Open hands out a pointer that is given back with Release. The package is needed only
        // until its members are unpacked; after that the checks read plain files in the unpack
        // folder.
        vexa::backup::BackupPackage* package =
            vexa::backup::BackupPackage::Open(vexa::text::Utf8ToWide(packagePath).c_str());
        ASSERT_NE(package, nullptr);
        ASSERT_TRUE(package->ExtractAll(vexa::text::Utf8ToWide(out.string()).c_str()));
        package->Release();
        // Full wide path of an unpacked member, in the form the loaders below take.
        const auto member = [&](const char* name) {
            return vexa::text::Utf8ToWide((out / name).string());
        };

        // Taken only now, after StoreKindList has taken and released it, and held to the end so
        // that all records below are compared with one state of the store.
        auto lock = phone_.Store().Lock();
        PhoneStore& store = phone_.Store();

        VCardList cards;
        // Contacts are checked by number only: the loader's count of cards against the store's
        // count of contacts.
        EXPECT_EQ(static_cast<std::size_t>(LoadVCardFile(&cards, member("contact.vcf"))),
                  store.Section<ContactsSection>().Contacts().size());

        // Multisets leave the order open but keep duplicates: two equal texts from one number must
        // appear twice in the file as well. Each key is the number and the text joined by a bar.
        std::multiset<std::string> storeMessages, fileMessages;
        for (const auto& [id, message] : store.Section<SmsSection>().Messages()) {
            storeMessages.insert(message.number + "|" + message.text);
        }
        CMsgImAndExport sms;
        ASSERT_TRUE(sms.ImportMsg(member("msg.csv")));
        for (int i = 0; i < sms.GetMsgCount(); ++i) {
            vexa::ShortMsg message;
            ASSERT_TRUE(sms.GetMsgItem(&message, i));
            fileMessages.insert(WideToUtf8(message.GetNumber()) + "|" +
                                WideToUtf8(message.GetMessageW()));
        }
        EXPECT_EQ(fileMessages, storeMessages);

        std::multiset<std::string> storeCalls, fileCalls;
        // The device library reads numbers without their dialling prefixes.
        vexa::TCallRecordSystem* cached = session_->GetCallRecordSystem();
        // The cache must hold as many calls as the store. This needs LoadCaches to have run first,
        // and it tells a stale cache apart from a wrong file in the comparison further down.
        EXPECT_EQ(static_cast<std::size_t>(cached->GetCount()),
                  store.Section<CallLogSection>().calls.size());
        for (int i = 0; i < cached->GetCount(); ++i) {
            storeCalls.insert(WideToUtf8(cached->GetAt(i)->GetNumber()));
        }
        CallRecordCsv calls;
        calls.LoadFromFile(member("CallRecord.csv"));
        for (std::size_t i = 0; i < calls.RecordCount(); ++i) {
            vexa::CallRecord record;
            calls.FillRecord(i, record);
            fileCalls.insert(WideToUtf8(record.GetNumber()));
        }
        EXPECT_EQ(fileCalls, storeCalls);

        // With no entries the loop below would check nothing and still pass.
        ASSERT_FALSE(apkBytes_.empty());
        for (const auto& [name, bytes] : apkBytes_) {
            // Each app is a member of its own, named after its package with .apk added, and must
            // come out byte for byte as the phone had it.
            EXPECT_EQ(ReadBytes(out / (name + ".apk")), bytes) << name;
        }

        // Vectors and not multisets, so the bookmarks must also keep the store's order.
        std::vector<std::string> storeTitles, fileTitles;
        for (const PhoneBookmark& bookmark : store.Section<BookmarkSection>().bookmarks) {
            storeTitles.push_back(bookmark.title);
        }
        CPackageStream marks;
        ASSERT_EQ(LoadStreamFromFile(marks, member("WebMark.bac")), 1);
        std::uint32_t count = 0;
        // This takes the count from the front of the stream and leaves the stream at the first
        // record, where the loop reads on. The position lives in the stream, which is why a fresh
        // CWebMarkExport for each record works.
        ASSERT_TRUE(vexa::backup::ReadRecordCount(marks, vexa::backup::kMinBookmarkRecord, count));
        for (std::uint32_t i = 0; i < count; ++i) {
            vexa::Bookmark bookmark;
            ASSERT_TRUE(CWebMarkExport().Read(marks, bookmark));
            fileTitles.push_back(WideToUtf8(bookmark.GetTitle()));
        }
        EXPECT_EQ(fileTitles, storeTitles);

        // For the kinds that are checked by count alone. It uses EXPECT because the lambda returns
        // a value, and gtest's ASSERT macros work only where the return type is void. The member
        // name in each message tells which call failed.
        const auto recordCount = [&](const char* name, std::size_t minRecord) {
            CPackageStream stream;
            std::uint32_t records = 0;
            EXPECT_EQ(LoadStreamFromFile(stream, member(name)), 1) << name;
            EXPECT_TRUE(vexa::backup::ReadRecordCount(stream, minRecord, records)) << name;
            return static_cast<std::size_t>(records);
        };
        EXPECT_EQ(recordCount("Calendar.bac", vexa::backup::kMinCalendarRecord),
                  store.Section<CalendarSection>().events.size());
        EXPECT_EQ(recordCount("SysSetting.bac", vexa::backup::kMinSettingRecord),
                  store.Section<SettingSection>().settings.size());
        EXPECT_EQ(recordCount("Clock.bac", vexa::backup::kMinClockRecord),
                  store.Section<ClockSection>().alarms.size());
        EXPECT_EQ(recordCount("Mms.bac", vexa::backup::kMinMmsRecord),
                  store.Section<MmsSection>().Messages().size());
    }
}

// Lets the phone install the package files that are uploaded to it, as a phone with the
// package manager does: the package replaces an installed one of the same name.
inline void AcceptInstalls(vexa::phonesim::PhoneSimulator& phone) {
    using namespace vexa::phonesim;
    // The handler takes the phone path of an uploaded file and answers with a text, which names
    // the reason when the install is refused. It holds the phone by reference and is registered
    // with that same phone.
    RegisterAppInstaller(phone.Handlers(), [&phone](const std::string& phonePath) -> std::string {
        std::filesystem::path host;
        // The upload is named by its phone path, while the parser needs the file on the host. A
        // result other than 0 means that there is no such file.
        if (phone.Files().Files().HostPathOfFile(phonePath, &host) != 0) {
            return "no such file";
        }
        // The parser's result has to be given back with libApsis_FreeInfo, so every value is
        // copied into the app before that call and the info is not used after it.
        ApkInfo* info = libApsis_ParseFile(vexa::text::Utf8ToWide(host.string()).c_str());
        if (!info) {
            return "INSTALL_PARSE_FAILED_NOT_APK";
        }
        PhoneApp app;
        app.package = vexa::text::WideToUtf8(info->GetPackageName());
        app.name = vexa::text::WideToUtf8(info->GetApplicationName());
        app.versionName = vexa::text::WideToUtf8(info->GetVersionName());
        app.versionCode = info->GetVersionCode();
        libApsis_FreeInfo(info);
        app.type = PhoneApp::kUser;
        // The installed path is built from the package name, not taken from the place where the
        // file was uploaded.
        app.path = UserAppPath(app.package, PhoneApp::kPhoneMemory);
        // The lock is taken only once the file has been parsed, and it covers the removal and the
        // insertion together, so nobody holding it sees the app missing in between.
        auto lock = phone.Store().Lock();
        auto& apps = phone.Store().Section<AppSection>().apps;
        // Removing first keeps one entry for each package name. A reinstalled app therefore moves
        // to the end of the list. The comparison reads app.package, so it must come before app is
        // moved from.
        std::erase_if(apps,
                      [&](const PhoneApp& installed) { return installed.package == app.package; });
        apps.push_back(std::move(app));
        return "";
    });
}

// Base fixture for tests that back up or restore inside this process. A derived fixture gives its
// own address, calls this SetUp first, and calls LoadCaches once it wants the session to hold the
// phone's current lists.
class BackupPhoneTest : public vexa::test::SimulatedWifiSessionTest {
  protected:
    explicit BackupPhoneTest(const char* address) : SimulatedWifiSessionTest(address) {}

    void SetUp() override {
        SimulatedWifiSessionTest::SetUp();
        // A fatal failure in the base SetUp ends only that function, so it has to be asked for
        // here before the phone is used.
        if (HasFatalFailure()) {
            return;
        }
        apkBytes_ = WriteAppPackages(phone_);
        AcceptInstalls(phone_);
    }

    // What the choice dialog's count thread loads.
    void LoadCaches() {
        // As the shell does when a phone connects.
        ASSERT_TRUE(session_->GetFileSystem()->RefreshStorage());
        // The calls report success in two ways: those compared with 0 return an error code, the
        // others return true. The caches are a snapshot, so a later change to the store is not in
        // them until they are loaded again.
        ASSERT_EQ(session_->GetContactSystem()->LoadSimpleAll(), 0);
        ASSERT_EQ(session_->GetShortMsgSystem()->ListAll(), 0);
        ASSERT_EQ(session_->GetCallRecordSystem()->ListAll(), 0);
        ASSERT_EQ(session_->GetAppakgSystem()->ListPackages(), 0);
        ASSERT_EQ(session_->GetMediaMsgSystem()->ListAll(), 0);
        ASSERT_TRUE(session_->GetBookmarkSystem()->ListAll());
        ASSERT_TRUE(session_->GetCalendarSystem()->ListAll());
        ASSERT_TRUE(session_->GetSettingSystem()->ListAll());
        ASSERT_TRUE(session_->GetClockSystem()->ListAll());
    }

    // The qualified name is needed: inside the class the plain name finds this member and not the
    // free function.
    std::string StoreKindList() { return backup_test::StoreKindList(phone_); }
    void ExpectPackageMatchesStore(const std::string& packagePath) {
        // The unpack folder is the same for every call in a test, so a second package would be
        // unpacked over the first.
        backup_test::ExpectPackageMatchesStore(phone_, session_, apkBytes_, packagePath,
                                               folders_.root() + "/unpacked");
    }

    // Filled in SetUp and compared with the unpacked .apk members later.
    std::map<std::string, std::string> apkBytes_;
};

}  // namespace backup_test
