/*
 * Checks on which storage of the phone an upload ends up. ChooseStorage decides from figures
 * passed to it, so a table covers it without a device. ChooseUploadStorage takes the figures from
 * the current session and writes the chosen root into the caller's path; it is tried without a
 * session and with a simulated phone. With a phone, the storage list has to be refreshed first.
 */
#include "app/shell/upload_storage.h"

#include <gtest/gtest.h>

#include <limits>

#include "app/ui/device_operation_guard.h"
#include "common/file_system.h"
#include "testsupport/simulated_wifi_session.h"

namespace {

// The 64-bit type matters for the multiples below: 3 * kGiB is 3221225472, more than a 32-bit int
// holds.
constexpr std::int64_t kGiB = std::int64_t{1} << 30;

TEST(ChooseStorage, WeighsThePreferenceAgainstTheFreeSpace) {
    struct Case {
        const char* what;
        int preference;
        std::int64_t size;
        StorageSpace space;
        UploadChoice code;
        UploadStorage storage;
    };
    // Preference 0 is the phone and 1 the card. An exact fit is enough for the preferred storage,
    // but the other one must have more than the file's size: 101 bytes move to a card with 102
    // free, not to one with 101.
    const Case cases[] = {
        {"fits the phone exactly",
         0,
         100,
         {true, true, 100, 500},
         kUploadToChosen,
         kUploadToPhoneStorage},
        {"one byte over, the card has only as much",
         0,
         101,
         {true, true, 100, 101},
         kUploadToChosen,
         kUploadToPhoneStorage},
        {"one byte over, the card has more",
         0,
         101,
         {true, true, 100, 102},
         kUploadMovedToSdCard,
         kUploadToSdCard},
        {"only the card mounted", 0, 10, {false, true, 0, 500}, kUploadToChosen, kUploadToSdCard},
        {"too big for both stays preferred",
         0,
         900,
         {true, true, 100, 500},
         kUploadToChosen,
         kUploadToPhoneStorage},
        {"card preferred, phone has room",
         1,
         300,
         {true, true, 500, 200},
         kUploadMovedToPhoneStorage,
         kUploadToPhoneStorage},
        {"card preferred and fits",
         1,
         200,
         {true, true, 500, 200},
         kUploadToChosen,
         kUploadToSdCard},
        {"card preferred, not mounted",
         1,
         10,
         {true, false, 500, 0},
         kUploadToChosen,
         kUploadToPhoneStorage},
        {"a 3 GiB file is weighed as it is",
         0,
         3 * kGiB,
         {true, true, 2 * kGiB, 4 * kGiB},
         kUploadMovedToSdCard,
         kUploadToSdCard},
    };
    for (const Case& c : cases) {
        const StorageChoice choice = ChooseStorage(c.preference, c.size, c.space);
        EXPECT_EQ(choice.code, c.code) << c.what;
        EXPECT_EQ(choice.storage, c.storage) << c.what;
    }
    EXPECT_EQ(ChooseStorage(0, 1, {false, false, 0, 0}).code, kUploadNoStorage);
}

TEST(ChooseUploadStorage, WithoutASessionNothingIsMountedAndThePathStays) {
    std::wstring path = L"unchanged";
    EXPECT_EQ(ChooseUploadStorage(0, 10, path), kUploadNoStorage);
    EXPECT_EQ(path, L"unchanged");
    // A preference that names neither storage is accepted as it is, without looking at what is
    // mounted.
    EXPECT_EQ(ChooseUploadStorage(7, 10, path), kUploadToChosen);
    EXPECT_EQ(path, L"unchanged");
    // Unlike the choice above, a failed lookup empties the path.
    EXPECT_FALSE(GetDefaultStorageRoot(path));
    EXPECT_FALSE(GetPhoneStoragePath(path));
    EXPECT_TRUE(path.empty());
    path = L"x";
    EXPECT_FALSE(GetTempApkPath(path));
    EXPECT_TRUE(path.empty());
}

class UploadStorageSessionTest : public vexa::test::SimulatedWifiSessionTest {
  protected:
    UploadStorageSessionTest() : SimulatedWifiSessionTest("127.0.0.172") {}
    DeviceGuardState guard_;
};

TEST_F(UploadStorageSessionTest, ChoosesARootOfTheConnectedPhone) {
    ASSERT_TRUE(session_->GetFileSystem()->RefreshStorage());
    std::wstring path;
    EXPECT_TRUE(GetPhoneStoragePath(path));
    EXPECT_EQ(path, L"/mnt/sdcard");
    EXPECT_TRUE(GetDefaultStorageRoot(path));
    EXPECT_EQ(path, L"/mnt/sdcard");
    // The card's root lies inside the phone storage's folder, so the full path tells the two
    // apart.
    EXPECT_EQ(ChooseUploadStorage(kUploadToSdCard, 10, path), kUploadToChosen);
    EXPECT_EQ(path, L"/mnt/sdcard/external_sd");
    EXPECT_TRUE(GetTempApkPath(path));
    EXPECT_FALSE(path.empty());
}

}  // namespace
