// The simulated phone's media choices: they survive the store's file, and the sample
// phone's media files are written once, into its tree, not again after a load.
#include <gtest/gtest.h>

#include <string>

#include "phonesim/modules/file_tree.h"
#include "phonesim/modules/media_files.h"
#include "phonesim/modules/media_samples.h"
#include "phonesim/modules/media_section.h"
#include "phonesim/phone_store.h"
#include "testsupport/temp_folders.h"

namespace vexa::phonesim {
namespace {

TEST(MediaSectionTest, ChoicesSurviveTheFileAndSamplesAreWrittenOnce) {
    test::TempFolders folders;
    PhoneFileTree tree(folders.root());
    PhoneStore store;
    // Must be set before UseSamplePhone, as the sample media files are written through it. The
    // tree is declared first and so outlives the store that points to it.
    store.files = &tree;
    store.UseSamplePhone(2);
    {
        const auto lock = store.Lock();
        MediaSection& media = MediaOf(store);
        EXPECT_EQ(media.currentTheme, SampleCurrentTheme());
        EXPECT_TRUE(IsRegularFile(tree, media.currentTheme));
        EXPECT_TRUE(IsRegularFile(tree, media.currentWallpaper));
        EXPECT_EQ(ListMediaFiles(tree, kRingFolder).size(), 3u);
        // Differs from the sample's choice, so finding it after the load proves that it came from
        // the file.
        media.currentRing = "/mnt/sdcard/ringtones/叮咚.wav";
    }
    const std::string path = folders.root() + "/phone.json";
    ASSERT_TRUE(store.SaveToFile(path));
    // Takes one sample file away. If the second store wrote the samples again, the last check
    // would find it back in the tree.
    ASSERT_EQ(tree.Files().Remove(SampleCurrentTheme()), 0);

    PhoneStore loaded;
    loaded.files = &tree;
    loaded.UseSamplePhone(2);
    ASSERT_TRUE(loaded.LoadFromFile(path));
    const auto lock = loaded.Lock();
    const MediaSection& media = MediaOf(loaded);
    EXPECT_EQ(media.currentRing, "/mnt/sdcard/ringtones/叮咚.wav");
    EXPECT_EQ(media.currentWallpaper, SampleCurrentWallpaper());
    EXPECT_FALSE(IsRegularFile(tree, SampleCurrentTheme()));
}

TEST(MediaSectionTest, ThemeListsKeepToThemePackagesOfMountedAreas) {
    test::TempFolders folders;
    PhoneFileTree tree(folders.root());
    WriteMediaSamples(tree);
    // Two files that must not be counted: one has another ending, the other has the right ending
    // but a name that starts with a dot.
    WriteFileIfMissing(tree, "/mnt/sdcard/我的主题/notes.txt", "not a theme");
    WriteFileIfMissing(tree, "/mnt/sdcard/我的主题/.hidden.theme", "");
    EXPECT_EQ(ListMediaFiles(tree, kThemeFolder, ".theme").size(), 5u);
    // With the card gone only 2 of the 5 themes are left, so 3 of them were on it.
    tree.SetState(StorageKind::kSdCard, "removed");
    EXPECT_EQ(ListMediaFiles(tree, kThemeFolder, ".theme").size(), 2u);
    EXPECT_TRUE(IsPicture(ReadFileHead(tree, SampleCurrentWallpaper(), 8)));
    // A limit too small for the file gives an empty string, not the first 16 bytes.
    EXPECT_TRUE(ReadSmallFile(tree, SampleCurrentWallpaper(), 16).empty());
}

}  // namespace
}  // namespace vexa::phonesim
