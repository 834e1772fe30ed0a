// What the simulated phone reports of its storage areas: totals, free space, and the bytes
// of each content kind in the order the phone lists them for that area.
#include <gtest/gtest.h>

#include <string>

#include "phonesim/modules/file_tree.h"
#include "testsupport/temp_folders.h"

namespace vexa::phonesim {
namespace {

TEST(StorageReportTest, ContentKindsAreCountedByExtensionPerArea) {
    test::TempFolders folders;
    PhoneFileTree tree(folders.root());
    const std::string phone = "mnt/sdcard/";
    // The card's directory lies inside the phone's, so a plain walk of the phone storage would
    // count these files twice.
    const std::string card = "mnt/sdcard/external_sd/";
    folders.WriteFile(phone + "DCIM/a.jpg", std::string(1000, 'p'));
    // The capital extension still has to count as video, so matching must ignore case.
    folders.WriteFile(phone + "Movies/b.MP4", std::string(2000, 'v'));
    folders.WriteFile(phone + "Music/c.mp3", std::string(3000, 'm'));
    folders.WriteFile(phone + "d.apk", std::string(4000, 'a'));
    // A text file belongs to none of the kinds: it adds to the used bytes but to no kind's figure.
    folders.WriteFile(phone + "notes.txt", std::string(500, 'o'));
    folders.WriteFile(card + "Photos/f.png", std::string(700, 'p'));
    folders.WriteFile(card + "Music/g.ogg", std::string(800, 'm'));
    folders.WriteFile(card + "h.apk", std::string(90, 'a'));
    tree.SetTotal(StorageKind::kPhoneStorage, 100000);
    tree.SetTotal(StorageKind::kSdCard, 5000);

    const StorageReport phoneReport = tree.Report(StorageKind::kPhoneStorage);
    EXPECT_EQ(phoneReport.used, 10500u) << "the card inside the phone storage is not counted";
    // Total, then free space as 100000 - 10500 = 89500, then a figure that does not come from
    // these files, then pictures, videos, music and apps.
    const std::int64_t phoneFigures[7] = {100000, 89500, 1536 << 20, 1000, 2000, 3000, 4000};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(phoneReport.figures[i], phoneFigures[i]) << "phone figure " << i;
    }
    const StorageReport cardReport = tree.Report(StorageKind::kSdCard);
    EXPECT_EQ(cardReport.used, 1590u);
    // Used is 700 + 800 + 90 = 1590, which leaves 3410 free. The kinds start one place earlier
    // than for the phone, at index 2.
    const std::int64_t cardFigures[7] = {5000, 3410, 800, 700, 0, 90, 0};  // music first
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(cardReport.figures[i], cardFigures[i]) << "card figure " << i;
    }
}

}  // namespace
}  // namespace vexa::phonesim
