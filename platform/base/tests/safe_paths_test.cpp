/*
 * Covers three steps of turning an outside name into a file: LocalNameFromOutside cuts a name down
 * to its last component, JoinUnder places a relative path under a root, and OpenNewFileNoFollow
 * creates the file in an already open folder. The first and most of the second are checked as
 * plain text from tables. The link and creation tests use a real temporary tree, with targets
 * outside it that must stay unchanged.
 */
#include "platform/base/safe_paths.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "testsupport/temp_folders.h"

namespace {

namespace fs = std::filesystem;
using vexa::platform::JoinUnder;
using vexa::platform::LocalNameFromOutside;
using vexa::platform::OpenNewFileNoFollow;
using vexa::platform::UniqueFd;
using vexa::test::TempFolders;

TEST(LocalNames, KeepTheLastComponentAndRefuseHostileNames) {
    const std::string chinese = "联系人备份 2026.vcf";
    // Both slashes separate components, so "..\\x.txt" gives "x.txt", while "a/" leaves an empty
    // last component and is refused. The length limit is 255 bytes: 255 letters pass and 256 do
    // not. The name with a zero byte is built with an explicit length, since a plain literal would
    // end at "a" and be accepted.
    const struct {
        std::string name;
        std::optional<std::string> local;
    } cases[] = {
        {"x.txt", "x.txt"},
        {"..\\x.txt", "x.txt"},
        {"a/../b", "b"},
        {"C:\\Users\\me\\photo.jpg", "photo.jpg"},
        {"/etc/passwd", "passwd"},
        {".hidden", ".hidden"},
        {"...", "..."},
        {chinese, chinese},
        {std::string(255, 'a'), std::string(255, 'a')},
        {"", std::nullopt},
        {".", std::nullopt},
        {"..", std::nullopt},
        {"..\\", std::nullopt},
        {"a/", std::nullopt},
        {"dir\\..", std::nullopt},
        {"\x01"
         "a",
         std::nullopt},
        {"a\x7F", std::nullopt},
        {"a\xC2\x85"
         "b",
         std::nullopt},  // U+0085, a C1 control character
        {"a\tb", std::nullopt},
        {std::string("a\0b", 3), std::nullopt},
        {std::string(256, 'a'), std::nullopt},
        {std::string(300, 'a'), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LocalNameFromOutside(c.name), c.local) << c.name;
    }
    // The wide form follows the same rules, with the length still counted in UTF-8 bytes.
    EXPECT_EQ(LocalNameFromOutside(std::wstring(L"..\\图片.jpg")), std::wstring(L"图片.jpg"));
    // 86 Chinese characters are 258 bytes in UTF-8.
    EXPECT_EQ(LocalNameFromOutside(std::wstring(86, L'图')), std::nullopt);
}

TEST(JoinUnder, RefusesPathsThatCouldLeaveTheRoot) {
    // Unlike a local name, a relative path is refused whole when a component is unfit: "a/../../x"
    // is not reduced to "x". Backslashes come out as forward slashes, and drive prefixes are
    // refused in either case, even without a slash after them.
    const struct {
        std::string relative;
        std::optional<std::string> joined;
    } cases[] = {
        {"a.txt", "/r/a.txt"},
        {"a/b/c.txt", "/r/a/b/c.txt"},
        {"a\\b\\c.txt", "/r/a/b/c.txt"},
        {"图片/猫.jpg", "/r/图片/猫.jpg"},
        {"", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {"\\etc\\passwd", std::nullopt},
        {"C:", std::nullopt},
        {"C:\\x.txt", std::nullopt},
        {"c:x.txt", std::nullopt},
        {"..", std::nullopt},
        {"a/../../x", std::nullopt},
        {"..\\x", std::nullopt},
        {"a//b", std::nullopt},
        {"a/", std::nullopt},
        {"./a", std::nullopt},
        {"a/\x01/b", std::nullopt},
        {std::string("a\0b", 3), std::nullopt},
        {"a/" + std::string(256, 'n'), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JoinUnder(std::string("/r"), c.relative), c.joined) << c.relative;
    }
    // A root that already ends in a slash does not get a second one.
    EXPECT_EQ(JoinUnder(std::string("/r/"), "a"), "/r/a");
    EXPECT_EQ(JoinUnder(std::wstring(L"/r"), L"图\\a"), std::wstring(L"/r/图/a"));
    // With an empty root the result would otherwise be "/a", at the top of the file system.
    EXPECT_EQ(JoinUnder(std::string(), "a"), std::nullopt);
}

TEST(JoinUnder, RefusesExistingLinksOnTheWay) {
    TempFolders folders;
    folders.WriteFile("outside/secret.txt", "s");
    folders.WriteFile("root/sub/file.txt", "f");
    const std::string root = folders.root() + "/root";
    fs::create_directory_symlink(folders.root() + "/outside", root + "/sub/out");
    fs::create_symlink(folders.root() + "/outside/secret.txt", root + "/sub/link.txt");
    // The target does not exist, so a check that follows links would report this name as free.
    fs::create_symlink(root + "/nowhere", root + "/dangling");

    EXPECT_EQ(JoinUnder(root, "sub/file.txt"), root + "/sub/file.txt");
    // Components that do not exist yet are accepted, so the caller can create them later.
    EXPECT_EQ(JoinUnder(root, "sub/new/deeper/x.txt"), root + "/sub/new/deeper/x.txt");
    // A link is refused as a middle or as the last component, with either slash. The final path
    // fails for another reason: sub/file.txt is a regular file and cannot hold x.
    for (const char* relative : {"sub/out/secret.txt", "sub/out", "sub\\out\\x", "sub/link.txt",
                                 "dangling", "dangling/x", "sub/file.txt/x"}) {
        EXPECT_EQ(JoinUnder(root, relative), std::nullopt) << relative;
    }
}

TEST(OpenNewFileNoFollow, CreatesOnlyNewPrivateFiles) {
    TempFolders folders;
    folders.WriteFile("outside/target.txt", "keep");
    folders.WriteFile("in/existing.txt", "old");
    const std::string in = folders.root() + "/in";
    fs::create_symlink(folders.root() + "/outside/target.txt", in + "/planted.txt");
    // Opening this name for creation while following links would make outside/new.txt, which is
    // checked for at the end.
    fs::create_symlink(folders.root() + "/outside/new.txt", in + "/dangling.txt");
    // New files are named relative to this descriptor, not by a full path.
    UniqueFd folder(::open(in.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder.valid());

    UniqueFd file = OpenNewFileNoFollow(folder.get(), "新.txt");
    ASSERT_TRUE(file.valid());
    EXPECT_EQ(::write(file.get(), "ab", 2), 2);
    struct stat info {};
    ASSERT_EQ(::fstat(file.get(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    // The list holds an existing file, links with and without a target, the name created just
    // above, and names that are not a single plain component.
    for (const char* name :
         {"existing.txt", "planted.txt", "dangling.txt", "新.txt", "../x.txt", "..", ""}) {
        EXPECT_FALSE(OpenNewFileNoFollow(folder.get(), name).valid()) << name;
    }
    EXPECT_EQ(TempFolders::ReadFile(in + "/existing.txt"), "old");
    EXPECT_EQ(TempFolders::ReadFile(folders.root() + "/outside/target.txt"), "keep");
    EXPECT_FALSE(fs::exists(folders.root() + "/outside/new.txt"));
    // This is where "../x.txt" would have landed, one level above the open folder.
    EXPECT_FALSE(fs::exists(folders.root() + "/x.txt"));
}

}  // namespace
