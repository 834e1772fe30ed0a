// The package class, the staging choice of a USB install and the package manager's failure
// codes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/appakg.h"
#include "common/package_stream.h"
#include "korlib/data/apk_staging.h"
#include "korlib/data/install_failure_code.h"
#include "korlib/data/local_time.h"

namespace {

using vexa::Appakg;

TEST(AppakgTest, StartsEmptyAndTakesNullTextsAsEmpty) {
    Appakg package;
    // The start date is a fixed value and not a computed one: 1 January 1900 was a Monday, yet the
    // weekday reads 0, which stands for Sunday in a SYSTEMTIME.
    const SYSTEMTIME date = package.GetDate();
    EXPECT_EQ(date.wYear, 1900);
    EXPECT_EQ(date.wMonth, 1);
    EXPECT_EQ(date.wDay, 1);
    EXPECT_EQ(date.wDayOfWeek, 0);
    EXPECT_EQ(package.GetType(), Appakg::kNotListed);
    EXPECT_EQ(package.GetStorage(), 0);
    EXPECT_EQ(package.GetIcon(), nullptr);

    package.SetName(L"记事本");
    package.SetName(nullptr);
    package.SetPackage(nullptr);
    // The null replaced a name set before, so null clears a text and does not mean "leave as it
    // is". The getters return an empty text, not a null pointer.
    EXPECT_STREQ(package.GetName(), L"");
    EXPECT_STREQ(package.GetPackage(), L"");

    package.SetDateLong(1709280000000);
    EXPECT_EQ(package.GetDateLong(), 1709280000000);
    // The expected year goes through the same conversion, so the result does not depend on the
    // time zone of the machine.
    EXPECT_EQ(package.GetDate().wYear, LocalTimeOf(1709280000000).wYear);
}

TEST(AppakgTest, KeepsIconsBelowEightMebibytesOnly) {
    // 0x800000 is 8 x 1,048,576 = 8,388,608 bytes, the first size refused. One byte less,
    // 0x7FFFFF, is kept. One buffer serves both cases, since the size argument decides.
    const std::vector<unsigned char> big(0x800000, 7);
    struct Case {
        const unsigned char* bytes;
        std::uint32_t size;
        std::uint32_t kept;
    };
    for (const Case& c : std::vector<Case>{{big.data(), 0x800000, 0},
                                           {big.data(), 0x7FFFFF, 0x7FFFFF},
                                           {big.data(), 0, 0},
                                           {nullptr, 10, 0}}) {
        // Each case starts with a three-byte icon in place. A kept size of 0 therefore shows that
        // a refused icon also removes the earlier one.
        Appakg package;
        package.SetIcon(big.data(), 3);
        package.SetIcon(c.bytes, c.size);
        EXPECT_EQ(package.GetIconSize(), c.kept) << c.size;
        EXPECT_EQ(package.GetIcon() != nullptr, c.kept != 0) << c.size;
    }
}

TEST(AppakgTest, TheRecordCarriesEveryFieldButTheDescription) {
    Appakg original;
    const unsigned char icon[] = {0x89, 'P', 'N', 'G'};
    original.SetName(L"天气");
    original.SetIcon(icon, sizeof(icon));
    original.SetPackage(L"org.sample.weather");
    original.SetVersion(L"2.1");
    original.SetVersionCode(201);
    original.SetType(Appakg::kUser);
    original.SetDateLong(1709280000000);
    original.SetSize(123456);
    original.SetPath(L"/data/app/org.sample.weather-1.apk");
    original.SetDescrption(L"PC only");
    original.SetPermissions(L"android.permission.INTERNET;android.permission.CAMERA");
    original.SetStorage(Appakg::kSdCard);

    CPackageStream stream;
    const std::uint32_t written = original.Serialize(&stream);
    EXPECT_EQ(written, stream.GetLength());
    // Writing leaves the position at the end, so reading must start with a rewind.
    stream.SeekToBegin();
    Appakg copy;
    // Set beforehand, so the check at the end can tell a description left alone from one that was
    // overwritten with an empty text.
    copy.SetDescrption(L"kept");
    EXPECT_TRUE(copy.Deserialize(&stream));
    // Reading must use up exactly what was written. In a list of records, a remainder would shift
    // the start of each record behind it.
    EXPECT_EQ(stream.GetPosition(), stream.GetLength());
    EXPECT_STREQ(copy.GetName(), L"天气");
    ASSERT_EQ(copy.GetIconSize(), sizeof(icon));
    EXPECT_EQ(std::memcmp(copy.GetIcon(), icon, sizeof(icon)), 0);
    EXPECT_STREQ(copy.GetPackage(), original.GetPackage());
    EXPECT_STREQ(copy.GetVersion(), L"2.1");
    EXPECT_EQ(copy.GetVersionCode(), 201);
    EXPECT_EQ(copy.GetType(), Appakg::kUser);
    EXPECT_EQ(copy.GetDateLong(), 1709280000000);
    EXPECT_EQ(copy.GetSize(), 123456u);
    EXPECT_STREQ(copy.GetPath(), original.GetPath());
    EXPECT_STREQ(copy.GetPermissions(), original.GetPermissions());
    EXPECT_EQ(copy.GetStorage(), Appakg::kSdCard);
    EXPECT_STREQ(copy.GetDescrption(), L"kept");

    // A record that breaks off changes nothing.
    CPackageStream shortStream;
    // The record holds a name and then ends. The name alone could be read, yet it must not reach
    // the package.
    shortStream.WriteString(L"half");
    shortStream.SeekToBegin();
    // The result is true here as well as for the complete record above, so it cannot tell the two
    // apart; the unchanged name can.
    EXPECT_TRUE(copy.Deserialize(&shortStream));
    EXPECT_STREQ(copy.GetName(), L"天气");
}

TEST(ApkStagingTest, StagesWhereThePhoneHasRoom) {
    constexpr std::uint64_t kGb = 1ull << 30;
    const std::wstring temp = L"/data/local/tmp/vexaasst_temp.apk";
    ApkStagingStorage storage;
    storage.dataTotal = 4 * kGb;
    storage.phoneStorageTotal = 8 * kGb;
    storage.phoneStorageRoot = L"/mnt/sdcard";
    storage.sdCardRoot = L"/mnt/sdcard/external_sd";
    struct Case {
        const char* what;
        double dataShare;
        bool sdCard;
        double phoneShare;
        std::uint64_t sdFree;
        std::wstring expected;
    };
    // The data partition comes first: with a quarter free it wins although the others have room.
    // At 15 % the phone storage is taken with 20 % free but not with 5 %, when the SD card
    // follows. Without a card, even 1 % of phone storage is enough. If nothing fits, the default
    // path remains.
    const std::vector<Case> cases = {
        {"a quarter of the data partition free", 0.25, true, 0.5, kGb, temp},
        {"15 %, SD card, phone storage with room", 0.15, true, 0.2, kGb,
         L"/mnt/sdcard/vexaasst_temp.apk"},
        {"15 %, SD card, phone storage full", 0.15, true, 0.05, kGb,
         L"/mnt/sdcard/external_sd/vexaasst_temp.apk"},
        {"15 %, everything full", 0.15, true, 0.05, 0, temp},
        {"no data partition figure, no SD card", 0.0, false, 0.01, 0,
         L"/mnt/sdcard/vexaasst_temp.apk"},
        {"no SD card, phone storage empty", 0.1, false, 0.0, 0, temp},
    };
    for (const Case& c : cases) {
        // Shares become bytes of the totals above: 0.15 of 4 GiB is 644,245,094 bytes, with the
        // fraction cut off.
        storage.dataFree = static_cast<std::uint64_t>(c.dataShare * storage.dataTotal);
        storage.sdCardMounted = c.sdCard;
        storage.phoneStorageFree =
            static_cast<std::uint64_t>(c.phoneShare * storage.phoneStorageTotal);
        storage.sdCardFree = c.sdFree;
        EXPECT_EQ(ChooseApkStagingPath(temp, storage), c.expected) << c.what;
    }
    EXPECT_EQ(ChooseApkStagingPath(temp, std::nullopt), temp);
    // These figures would otherwise choose the phone storage: no room on the data partition, no
    // card, and 1 GiB of 8 free.
    storage.dataFree = 0;
    storage.sdCardMounted = false;
    storage.phoneStorageFree = kGb;
    storage.phoneStorageRoot.clear();  // a root the phone did not name is not "/"
    EXPECT_EQ(ChooseApkStagingPath(temp, storage), temp);
}

TEST(InstallFailureCodeTest, NamesEachReasonOfThePackageManager) {
    // The match is exact and minds the case: the lower-case form of a known code gives 1, like any
    // text outside the table. The numbers have gaps, so they cannot be derived from the order of
    // the names.
    const std::vector<std::pair<std::wstring, int>> cases = {
        {L"INSTALL_FAILED_ALREADY_EXISTS", 2},
        {L"INSTALL_FAILED_INVALID_APK", 3},
        {L"INSTALL_FAILED_INSUFFICIENT_STORAGE", 5},
        {L"INSTALL_FAILED_UPDATE_INCOMPATIBLE", 8},
        {L"INSTALL_FAILED_OLDER_SDK", 13},
        {L"INSTALL_FAILED_INVALID_INSTALL_LOCATION", 20},
        {L"INSTALL_FAILED_INTERNAL_ERROR", 22},
        {L"INSTALL_FAILED_UNKNOWN", 1},
        {L"install_failed_invalid_apk", 1},
        {L"", 1},
    };
    for (const auto& [text, code] : cases) {
        // The narrowing serves only the failure message; the texts are plain ASCII, so nothing is
        // lost.
        EXPECT_EQ(InstallFailureCode(text), code) << std::string(text.begin(), text.end());
    }
}

}  // namespace
