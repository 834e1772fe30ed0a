/*
 * Checks path helpers of two kinds: pure string functions, tried on literals and tables, and
 * functions that work on real files below a temporary folder. The string helpers answer with the
 * length of their result and write the text itself into an output string, so the tests check both.
 * The disk tests lay out files, links and permissions first, call one helper, then look at what is
 * left on disk.
 */
#include "app/ui/phone_paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/base/text_convert.h"
#include "testsupport/temp_folders.h"

namespace {

namespace fs = std::filesystem;
using vexa::text::Utf8ToWide;

using PathPiece = int (*)(const wchar_t*, std::wstring&);

TEST(PhonePaths, PiecesOfLocalAndPhonePaths) {
    // The two title helpers cut at the first dot of the file name, so "b.c.jpg" gives "b" and
    // "x.tar.gz" gives "x". A dot in a folder name does not count, as "a.d\noext" shows.
    const struct {
        PathPiece piece;
        const wchar_t* path;
        const wchar_t* result;
    } cases[] = {
        {PathFileName, L"C:\\a\\b.c.jpg", L"b.c.jpg"},
        {PathFileName, L"plain.txt", L"plain.txt"},
        {PhonePathFileName, L"/sdcard/DCIM/照片.jpg", L"照片.jpg"},
        {PathFileTitle, L"C:\\a\\b.c.jpg", L"b"},
        {PathFileTitle, L"C:\\a.d\\noext", L"noext"},
        {PhonePathFileTitle, L"/sdcard/x.tar.gz", L"x"},
        {PhonePathParent, L"/sdcard/DCIM/a.jpg", L"/sdcard/DCIM"},
        {PhonePathParent, L"a.jpg", L""},
    };
    for (const auto& c : cases) {
        // Starting from "old" shows that the result replaces earlier text instead of being
        // appended to it.
        std::wstring out = L"old";
        EXPECT_EQ(c.piece(c.path, out), static_cast<int>(std::wcslen(c.result))) << c.path;
        EXPECT_EQ(out, c.result) << c.path;
        std::wstring untouched = L"old";
        EXPECT_EQ(c.piece(nullptr, untouched), 0);
    }
}

TEST(PhonePaths, JoinsAndInserts) {
    std::wstring path = L"unchanged";
    EXPECT_EQ(JoinPath(L"C:\\out\\", L"\\a.jpg", path), 12);
    EXPECT_EQ(path, L"C:\\out\\a.jpg");
    EXPECT_EQ(JoinPhonePath(L"/sdcard/", L"//DCIM", path), 12);
    EXPECT_EQ(path, L"/sdcard/DCIM");
    // Two characters of "/d", one separator and 600 of the name make 603, so a long result is not
    // cut.
    const std::wstring longName(600, L'n');
    EXPECT_EQ(JoinPhonePath(L"/d", longName.c_str(), path), 603);

    path = L"kept";
    // An empty folder or a null name is refused with 0, and the output keeps its earlier text.
    EXPECT_EQ(JoinPath(L"", L"a", path), 0);
    EXPECT_EQ(JoinPath(L"C:", nullptr, path), 0);
    EXPECT_EQ(path, L"kept");

    std::wstring name = L"a.b.jpg";
    // The insertion goes before the last dot, unlike the title helpers, which cut at the first:
    // "a.b" + "(1)" + ".jpg" is 10 characters. Without a dot the text goes to the end.
    EXPECT_EQ(InsertBeforeExtension(name, L"(1)"), 10);
    EXPECT_EQ(name, L"a.b(1).jpg");
    name = L"noext";
    InsertBeforeExtension(name, L"_x");
    EXPECT_EQ(name, L"noext_x");
    name.clear();
    EXPECT_EQ(InsertBeforeExtension(name, L"x"), 0);
}

TEST(PhonePaths, FeedbackTextTests) {
    // Empty text passes both digit tests. U+A1AA counts as a dash but U+2014 does not, and an at
    // sign in first place is not accepted. The literals are split because a hex escape would
    // otherwise swallow the digits after it.
    const struct {
        const wchar_t* text;
        bool digits;
        bool digitsOrDashes;
        bool atSign;
    } cases[] = {
        {L"", true, true, false},
        {L"0101234", true, true, false},
        {L"010-1234", false, true, false},
        {L"010\xA1AA"
         L"1234",
         false, true, false},
        {L"010\x2014"
         L"1234",
         false, false, false},
        {L"１２３", false, false, false},  // full-width digits are no digits
        {L"@abc", false, false, false},
        {L"a@b", false, false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsAllDigits(c.text), c.digits) << c.text;
        EXPECT_EQ(IsDigitsOrDashes(c.text), c.digitsOrDashes) << c.text;
        EXPECT_EQ(HasAtSign(c.text), c.atSign) << c.text;
    }
}

class LocalFiles : public vexa::test::TempFoldersTest {
  protected:
    std::wstring Path(const std::string& relative) const {
        return Utf8ToWide(folders_.root() + "/" + relative);
    }
};

TEST_F(LocalFiles, UniqueLocalPathsNumberTheOriginalName) {
    std::wstring path = Path("图.jpg");
    EXPECT_EQ(MakeUniqueLocalPath(path), static_cast<int>(path.size()));
    EXPECT_EQ(path, Path("图.jpg"));
    folders_.WriteFile("图.jpg", "");
    folders_.WriteFile("图(1).jpg", "");
    // The path still holds the original name here. Since "(1)" is taken too, the number goes up to
    // "(2)" on that name and does not pile up as "(1)(1)".
    EXPECT_EQ(MakeUniqueLocalPath(path), static_cast<int>(Path("图(2).jpg").size()));
    EXPECT_EQ(path, Path("图(2).jpg"));

    std::uint64_t length = 7;
    folders_.WriteFile("sized", "12345");
    EXPECT_TRUE(GetLocalFileLength(Path("sized"), length));
    EXPECT_EQ(length, 5u);
    EXPECT_FALSE(GetLocalFileLength(Path("missing"), length));
}

TEST_F(LocalFiles, DeletesATreeWithoutFollowingLinksOut) {
    folders_.WriteFile("outside/keep.txt", "keep");
    folders_.WriteFile("tree/a.txt", "a");
    folders_.WriteFile("tree/sub/b.txt", "b");
    const std::string tree = folders_.root() + "/tree";
    // The link has to be made before its folder becomes read-only below.
    fs::create_directory_symlink(folders_.root() + "/outside", tree + "/sub/link");
    ::chmod((tree + "/sub/b.txt").c_str(), 0444);
    ::chmod((tree + "/sub").c_str(), 0555);  // read-only folder

    EXPECT_TRUE(DeleteFolderTree(Utf8ToWide(tree + "/")));
    EXPECT_FALSE(fs::exists(tree));
    EXPECT_EQ(vexa::test::TempFolders::ReadFile(folders_.root() + "/outside/keep.txt"), "keep");
}

TEST_F(LocalFiles, RefusesPathsThatAreNoTreeOfItsOwn) {
    folders_.WriteFile("outside/keep.txt", "keep");
    fs::create_directory_symlink(folders_.root() + "/outside", folders_.root() + "/link");
    folders_.WriteFile("file", "f");
    // The link is tried with and without a trailing slash, because the slash makes the system
    // resolve it to the folder behind it.
    const std::wstring refused[] = {
        L"",          L"/",          L"//",        Utf8ToWide(folders_.homeFolder()),
        Path("link"), Path("link/"), Path("file"), Path("missing"),
    };
    for (const std::wstring& path : refused)
        EXPECT_FALSE(DeleteFolderTree(path)) << path;
    EXPECT_TRUE(fs::exists(folders_.root() + "/outside/keep.txt"));
    EXPECT_TRUE(fs::is_symlink(folders_.root() + "/link"));
}

}  // namespace
