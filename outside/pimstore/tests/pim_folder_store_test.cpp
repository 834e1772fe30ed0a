/*
 * Exercises the folder store and its write batch against real files under the fixture's root, then
 * the default folder path through environment variables. Files are often planted or checked
 * directly on disk, so the store's own answers are not the sole evidence. The cases cover which
 * files count as items, which ids are refused, when batched writes become visible, and how a
 * missing folder comes into being.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "outside/pimstore/pim_folder_store.h"
#include "testsupport/temp_folders.h"

namespace {

using vexa::pim::PimFolderStore;

class PimFolderStoreTest : public vexa::test::TempFoldersTest {
  protected:
    std::string Folder() const { return folders_.root() + "/pim/contacts"; }
};

TEST_F(PimFolderStoreTest, ListsOnlyItemsOfItsKindAndLeavesOtherFilesAlone) {
    // Written as b before a, so that the expected order below comes from sorting by id and not
    // from the order of creation.
    folders_.WriteFile("pim/contacts/b.vcf", "B");
    folders_.WriteFile("pim/contacts/a.vcf", "A");
    folders_.WriteFile("pim/contacts/notes.txt", "keep");
    folders_.WriteFile("pim/contacts/.hidden.vcf", "keep");
    folders_.WriteFile("pim/contacts/sub/c.vcf", "keep");
    ::symlink((Folder() + "/a.vcf").c_str(), (Folder() + "/link.vcf").c_str());

    const PimFolderStore store(Folder(), "vcf");
    const auto items = store.List();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id, "a");
    EXPECT_EQ(items[1].id, "b");
    EXPECT_EQ(*store.Read("b"), "B");

    // Replacing an item must leave its neighbours untouched, including the hidden file that shares
    // the extension.
    ASSERT_TRUE(store.Write("a", "new"));
    EXPECT_EQ(*store.Read("a"), "new");
    EXPECT_EQ(vexa::test::TempFolders::ReadFile(Folder() + "/notes.txt"), "keep");
    EXPECT_EQ(vexa::test::TempFolders::ReadFile(Folder() + "/.hidden.vcf"), "keep");
}

TEST_F(PimFolderStoreTest, RefusesIdsThatAreNoPlainFileName) {
    const PimFolderStore store(Folder(), "vcf");
    // The ids cover the separate grounds for refusal: empty, leading dot, slash, backslash and a
    // control character.
    for (const char* id : {"", ".", "..", "../escape", "a/b", ".hidden", "a\\b", "a\nb"}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(store.PathOf(id).has_value());
        EXPECT_FALSE(store.Write(id, "x"));
    }
    // From pim/contacts, "../escape" would land in pim/escape.vcf, so that is where a stray file
    // would show up.
    EXPECT_FALSE(std::filesystem::exists(folders_.root() + "/pim/escape.vcf"));
    // With ".vcf" the name would take 264 bytes, above the 255 that common Linux file systems
    // allow.
    EXPECT_FALSE(store.PathOf(std::string(260, 'a')).has_value());
}

TEST_F(PimFolderStoreTest, ABatchWritesItemsAndOwnFilesAtCommitOnly) {
    folders_.WriteFile("pim/contacts/a.vcf", "A");
    const PimFolderStore store(Folder(), "vcf");
    vexa::pim::PimWriteBatch batch(store);
    ASSERT_TRUE(batch.Write("a", "new A"));
    ASSERT_TRUE(batch.Write("b", "B"));
    ASSERT_TRUE(batch.WriteOwnFile(".links", "L"));
    // Refused writes must not spoil the batch: the Commit below still succeeds with the three
    // accepted files.
    EXPECT_FALSE(batch.Write("../escape", "x"));
    EXPECT_FALSE(batch.Write(".hidden", "x"));
    EXPECT_FALSE(batch.WriteOwnFile("sub/x", "x"));
    // Staged content is still invisible here: "a" holds its old bytes and "b" does not exist.
    EXPECT_EQ(*store.Read("a"), "A");
    EXPECT_FALSE(store.Read("b"));
    ASSERT_TRUE(batch.Commit());
    EXPECT_EQ(*store.Read("a"), "new A");
    EXPECT_EQ(*store.Read("b"), "B");
    EXPECT_EQ(*store.ReadOwnFile(".links", 100), "L");
    EXPECT_FALSE(store.ReadOwnFile(".links", 0)) << "beyond the limit";
    // "new A" has five bytes, so a limit of 2 gives nothing rather than a shortened text.
    EXPECT_FALSE(store.Read("a", 2)) << "beyond the limit";
}

TEST_F(PimFolderStoreTest, MakesTheFolderAndFreshIds) {
    const PimFolderStore store(Folder() + "/deeper", "ics");
    // The folder does not exist yet, and neither listing nor drawing an id needs it; the Write
    // below creates it.
    EXPECT_TRUE(store.List().empty());
    const std::string id = store.NewId();
    // A UUID's text form has 32 hex digits and 4 hyphens.
    EXPECT_EQ(id.size(), 36u);
    ASSERT_TRUE(store.Write(id, "BEGIN:VCALENDAR"));
    EXPECT_TRUE(std::filesystem::exists(Folder() + "/deeper/" + id + ".ics"));
    EXPECT_NE(store.NewId(), id);
}

TEST(DefaultPimFolder, LiesUnderTheUsersDataFolder) {
    ::setenv("XDG_DATA_HOME", "/tmp/data-home", 1);
    EXPECT_EQ(vexa::pim::DefaultPimFolder("contacts"),
              "/tmp/data-home/VexaPhoneZunari/pim/contacts");
    ::setenv("XDG_DATA_HOME", "relative", 1);
    ::setenv("HOME", "/home/u", 1);
    // The relative XDG_DATA_HOME is passed over, so the path is built from HOME.
    EXPECT_EQ(vexa::pim::DefaultPimFolder("calendar"),
              "/home/u/.local/share/VexaPhoneZunari/pim/calendar");
}

}  // namespace
