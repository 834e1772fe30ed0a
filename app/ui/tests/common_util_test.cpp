/*
 * Checks the helpers for paths, texts, address tokens, unique file names, file versions and the
 * download of a version list. The text helpers run through tables of inputs and results, while the
 * others work on real files in a temporary folder. A download test starts a loopback server with a
 * prepared reply, calls DownloadVersionRevise, then examines the list on disk or the request the
 * server recorded. Proxy variables and the stored internet settings outlive a single call, so the
 * proxy test sets the ones it depends on before it downloads.
 */
#include "app/ui/common_util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <optional>

#include "app/ui/tests/one_shot_http_server.h"
#include "platform/base/file_version.h"
#include "platform/base/text_convert.h"
#include "settings/QLM.h"
#include "testsupport/temp_folders.h"

namespace {

namespace fs = std::filesystem;
using vexa::text::Utf8ToWide;
using vexa::text::WideToUtf8;

// Loopback address of these tests' servers.
constexpr char kServerAddress[] = "127.0.0.17";

// The title loses only what follows the last dot, so "name.tar.gz" gives "name.tar", and both
// kinds of slash end a folder. A name that starts with its only dot is title and extension at
// once. The extension is taken from the last dot of the whole path, so with "C:\my.dir\file" it
// begins inside the folder name.
TEST(CommonUtilNames, SplitPathsAtTheLastSeparatorAndDot) {
    const struct {
        const wchar_t* path;
        const wchar_t* title;
        const wchar_t* folder;
        const wchar_t* extension;
    } cases[] = {
        {L"C:\\a\\.profile", L".profile", L"C:\\a\\", L".profile"},
        {L"dir/name.tar.gz", L"name.tar", L"dir/", L".gz"},
        {L"C:\\my.dir\\file", L"file", L"C:\\my.dir\\", L".dir\\file"},
        {L"a/b\\c.txt", L"c", L"a/b\\", L".txt"},
        {L"plain", L"plain", L"", L""},
        {L"", L"", L"", L""},
        {L"照片/旅行.jpg", L"旅行", L"照片/", L".jpg"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CCommonUtil::GetFileTitle(c.path), c.title) << c.path;
        EXPECT_EQ(CCommonUtil::GetFolderPart(c.path), c.folder) << c.path;
        EXPECT_EQ(CCommonUtil::GetExtension(c.path), c.extension) << c.path;
        // The test for an empty extension keeps the pointer from stepping past the terminating
        // zero.
        const std::wstring noDot = *c.extension ? c.extension + 1 : L"";
        EXPECT_EQ(CCommonUtil::GetExtensionNoDot(c.path), noDot) << c.path;
    }
    // Neighbouring dots count separately: one after "a" and two after "b" make 3.
    EXPECT_EQ(CCommonUtil::CountDots(L"a.b..c"), 3);
    // Drives are numbered from 0, so 2 stands for the third letter.
    EXPECT_EQ(CCommonUtil::DriveLetterText(0), L"A");
    EXPECT_EQ(CCommonUtil::DriveLetterText(2), L"C");
}

TEST(CommonUtilTexts, SizeAndPercent) {
    // The unit is chosen from the byte count before rounding: 1048575 is still below 1048576, so
    // it stays in KB and its 1023.999 is shown as 1024.0. MB is the largest unit here, hence
    // 5120.0 MB for 5 * 1024 MB.
    const struct {
        std::uint64_t bytes;
        const wchar_t* text;
    } sizes[] = {
        {0, L"0 B"},          {1023, L"1023 B"},
        {1024, L"1.0 KB"},    {1048575, L"1024.0 KB"},
        {1048576, L"1.0 MB"}, {5ULL * 1024 * 1024 * 1024, L"5120.0 MB"},  // beyond 32 bits
    };
    for (const auto& c : sizes)
        EXPECT_EQ(CCommonUtil::FormatSize(c.bytes), c.text) << c.bytes;
    // The fraction is cut off and not rounded: 25.7 becomes 25.
    EXPECT_EQ(CCommonUtil::FormatPercent(0.257), L"25%");
    EXPECT_EQ(CCommonUtil::FormatPercent(1.0), L"100%");
    EXPECT_EQ(CCommonUtil::FormatPercent(0.0), L"0%");
}

// Setting a token rebuilds the query: the new token comes first, an old one is dropped, and the
// other keys follow in sorted order, so "b=2" and "a=1" change places. A key without "=" comes out
// with one, as "k" becomes "k=".
TEST(CommonUtilTokens, EditTheTokenOfAnAddress) {
    const std::wstring base = L"http://store.example/page";
    EXPECT_EQ(CCommonUtil::SetUrlToken(L"T", base), base + L"?tivola-token=T");
    EXPECT_EQ(CCommonUtil::SetUrlToken(L"new", base + L"?b=2&tivola-token=old&a=1"),
              base + L"?tivola-token=new&a=1&b=2");
    // Empty pieces and pieces starting with "=" are dropped; the first value of a key wins.
    EXPECT_EQ(CCommonUtil::SetUrlToken(L"t", base + L"?&=x&k&a=1&a=2"),
              base + L"?tivola-token=t&a=1&k=");

    // An address without a query comes back unchanged. When the token was the only key, the "?"
    // goes with it; otherwise the remaining keys are sorted, so "z=9" ends up behind "c=3".
    EXPECT_EQ(CCommonUtil::RemoveUrlToken(base), base);
    EXPECT_EQ(CCommonUtil::RemoveUrlToken(base + L"?tivola-token=x"), base);
    EXPECT_EQ(CCommonUtil::RemoveUrlToken(base + L"?z=9&tivola-token=x&c=3"), base + L"?c=3&z=9");

    // The first token key decides, even when it has no value: "tivola-token&tivola-token=abc"
    // gives an empty text. The value starts after the first "=", so a later "=" belongs to it.
    const struct {
        const wchar_t* address;
        const wchar_t* token;
    } tokens[] = {
        {L"http://a/b", L""},
        {L"http://a/b?x=1&tivola-token=abc&tivola-token=def", L"abc"},
        {L"http://a/b?tivola-token&tivola-token=abc", L""},
        {L"http://a/b?x=1", L""},
        {L"http://a/b?tivola-token=a=b", L"a=b"},
    };
    for (const auto& c : tokens)
        EXPECT_EQ(CCommonUtil::GetUrlToken(c.address), c.token) << c.address;
}

// Gives the tests paths inside their temporary folder, as UTF-8 for the standard library and as
// wide text for the helpers.
class CommonUtilFiles : public vexa::test::TempFoldersTest {
  protected:
    std::wstring Path(const std::string& name) const {
        return Utf8ToWide(folders_.root() + "/" + name);
    }
    void Touch(const std::string& name) const { folders_.WriteFile(name, "x"); }
};

TEST_F(CommonUtilFiles, UniqueNamesCountUpFromOne) {
    // Free paths.
    EXPECT_EQ(CCommonUtil::GetUniquePath(Path("相册.jpg")), Path("相册.jpg"));
    // MakeUniqueFileName adds a number even to a free path, whereas GetUniquePath hands a free
    // path back as it is.
    EXPECT_EQ(CCommonUtil::MakeUniqueFileName(Path("a.txt"), false), Path("a(1).txt"));

    // With the plain name and number 1 both taken, the search must go on to 2.
    Touch("相册.jpg");
    Touch("相册(1).jpg");
    EXPECT_EQ(CCommonUtil::GetUniquePath(Path("相册.jpg")), Path("相册(2).jpg"));
    std::wstring inPlace = Path("相册.jpg");
    CCommonUtil::MakeUniquePathInPlace(inPlace);
    EXPECT_EQ(inPlace, Path("相册(2).jpg"));

    // Without an extension the number goes to the very end.
    Touch("noext");
    EXPECT_EQ(CCommonUtil::GetUniquePath(Path("noext")), Path("noext(1)"));

    // A folder's name is numbered whole, dots included.
    fs::create_directories(folders_.root() + "/v1.2(1)");
    // TRUE for a folder keeps "v1.2" in one piece; split at the dot, the number would land before
    // ".2". Number 1 is taken by the folder just made, so 2 is next.
    EXPECT_EQ(CCommonUtil::MakeUniqueFileName(Path("v1.2"), true), Path("v1.2(2)"));
    // A folder counts as existing too, and an empty path does not.
    EXPECT_TRUE(CCommonUtil::FileExists(Path("v1.2(1)")));
    EXPECT_FALSE(CCommonUtil::FileExists(Path("missing")));
    EXPECT_FALSE(CCommonUtil::FileExists(L""));
}

TEST_F(CommonUtilFiles, RenamesAsideWithoutOverwriting) {
    folders_.WriteFile("old.txt", "old");
    // The file moves to the first free numbered name, which leaves its old path free for a new
    // file.
    CCommonUtil::MoveAsideExisting(Path("old.txt"));
    EXPECT_FALSE(CCommonUtil::FileExists(Path("old.txt")));
    EXPECT_EQ(vexa::test::TempFolders::ReadFile(folders_.root() + "/old(1).txt"), "old");
    CCommonUtil::MoveAsideExisting(Path("old.txt"));  // nothing there: nothing happens

    folders_.WriteFile("src.txt", "new");
    folders_.WriteFile("目标.txt", "kept");
    // The target is taken, so the source lands beside it as number 1 and the old content survives.
    // The call returns 1 for a completed rename.
    EXPECT_EQ(CCommonUtil::RenameToUnique(Path("src.txt"), Path("目标.txt")), 1);
    EXPECT_EQ(vexa::test::TempFolders::ReadFile(folders_.root() + "/目标.txt"), "kept");
    EXPECT_EQ(vexa::test::TempFolders::ReadFile(folders_.root() + "/目标(1).txt"), "new");
    // The source was moved by the call above, so there is nothing left to rename and the result is
    // 0.
    EXPECT_EQ(CCommonUtil::RenameToUnique(Path("src.txt"), Path("x.txt")), 0);
}

TEST_F(CommonUtilFiles, FileSize) {
    folders_.WriteFile("five", "12345");
    EXPECT_EQ(CCommonUtil::GetFileByteSize(Path("five")), 5u);
    // A missing file reports 0 bytes, so a size of 0 does not prove that the file exists.
    EXPECT_EQ(CCommonUtil::GetFileByteSize(Path("missing")), 0u);
}

TEST_F(CommonUtilFiles, FileVersionsAreReadFromTheFilesThemselves) {
    // VEXA_BIN_DIR must be set in the environment of the test run: a std::string can't be built
    // from the null that getenv returns for an unset name.
    const std::string library = std::string(std::getenv("VEXA_BIN_DIR")) + "/libQLM.so";
    // A copy of a built file made another version, as an update package carries it.
    const std::string newer = folders_.root() + "/libQLM-newer.so";
    // The version is written into a copy, so the built library keeps its own for the other cases
    // and tests.
    fs::copy_file(library, newer);
    ASSERT_TRUE(vexa::platform::WriteFileVersion(newer, {2, 3, 4, 5}));
    // The content looks like a version on purpose: text inside a file must not be taken for its
    // version.
    folders_.WriteFile("notes.txt", "1.0.2.0\n");
    const std::wstring suite = Utf8ToWide(VEXA_SUITE_VERSION);
    // Three outcomes are told apart: a version, the fixed text for a file that exists but carries
    // none, and an empty text for a missing file or an empty path.
    const struct {
        std::string path;
        std::wstring version;
    } cases[] = {
        {"/proc/self/exe", suite},                             // a built program
        {library, suite},                                      // a library of the suite
        {newer, L"2.3.4.5"},                                   // a built file of another version
        {folders_.root() + "/notes.txt", kNoFileVersionText},  // a file without a version
        {"/bin/true", kNoFileVersionText},                     // a file of another program
        {folders_.root() + "/missing", L""},
        {"", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetFileVersionText(Utf8ToWide(c.path)), c.version) << c.path;
    }
    EXPECT_EQ(CModulePath::GetFileVersion(), suite);
}

// Sets an environment variable for one test and puts the old value back.
class ScopedVariable {
  public:
    // Only the pointer to the name is kept, so the name must outlive the object, as a literal
    // does. The old value is copied before setenv can replace the storage behind it.
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() {
        // An empty optional means the variable was not set before, so it is removed and not set to
        // an empty text.
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

class CommonUtilDownload : public CommonUtilFiles {
  protected:
    void SetUp() override {
        ::unsetenv("HTTP_PROXY");
        ::unsetenv("https_proxy");
        ::unsetenv("all_proxy");
    }
    void StoreProxy(int usage, const wchar_t* account, const wchar_t* password) {
        // The braces zero the whole struct. wcsncpy adds no terminator when it stops at its limit
        // of 255, so the zeroes already there have to end a longer text.
        InternetSettings settings{};
        settings.proxyUsage = usage;
        std::wcsncpy(settings.proxyAccount, account, 255);
        std::wcsncpy(settings.proxyPassword, password, 255);
        ASSERT_EQ(QLM_SetInternetSettings(&settings), 1);
    }
    std::string List() const { return folders_.root() + "/PhoneVersionRevise.txt"; }
    // Returns bare names without their folder, in whatever order the directory yields them.
    std::vector<std::string> FolderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folders_.root()))
            names.push_back(entry.path().filename().string());
        return names;
    }
};

TEST_F(CommonUtilDownload, ReplacesTheListOnlyAfterACompleteOk) {
    // A status of 200 is not enough to replace the list: the cut-off reply has it too, and "v1"
    // must stay. The list column is what the file must hold after the call.
    const struct {
        const char* what;
        std::string reply;
        bool listening;
        bool result;
        const char* list;
    } cases[] = {
        {"complete 200", vexa::test::OneShotHttpServer::Reply(200, "v2\n"), true, true, "v2\n"},
        {"404 page", vexa::test::OneShotHttpServer::Reply(404, "gone"), true, false, "v1\n"},
        {"cut-off 200", vexa::test::OneShotHttpServer::Reply(200, "v2", 100), true, false, "v1\n"},
        {"no server", "", false, false, "v1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Written afresh for each case, because the first one replaces the content with "v2".
        folders_.WriteFile("PhoneVersionRevise.txt", "v1\n");
        // Used as it stands only by the case without a server; the test starts no listener on that
        // port.
        std::string base = "http://127.0.0.17:1";
        // Lives for one round of the loop, so each server is gone before the next case starts its
        // own.
        std::optional<vexa::test::OneShotHttpServer> server;
        if (c.listening) {
            server.emplace(kServerAddress, c.reply);
            base = server->BaseAddress();
        }
        EXPECT_EQ(CCommonUtil::DownloadVersionRevise(Utf8ToWide(List()), {base, "http://home/"}),
                  c.result);
        EXPECT_EQ(vexa::test::TempFolders::ReadFile(List()), c.list);
        // No partial download is left behind.
        for (const auto& name : FolderEntries())
            EXPECT_EQ(name.find("PhoneVersionRevise.txt."), std::string::npos) << name;
    }
}

TEST_F(CommonUtilDownload, AFailedFirstDownloadCreatesNoList) {
    vexa::test::OneShotHttpServer server(kServerAddress,
                                         vexa::test::OneShotHttpServer::Reply(500, "oops"));
    EXPECT_FALSE(
        CCommonUtil::DownloadVersionRevise(Utf8ToWide(List()), {server.BaseAddress(), ""}));
    // With no earlier list to keep, a failed download must not leave an empty file or the error
    // page under the list's name.
    EXPECT_FALSE(fs::exists(List()));
}

TEST_F(CommonUtilDownload, AsksForTheListWithItsHeaders) {
    vexa::test::OneShotHttpServer server(kServerAddress,
                                         vexa::test::OneShotHttpServer::Reply(200, "v"));
    ASSERT_TRUE(CCommonUtil::DownloadVersionRevise(Utf8ToWide(List()),
                                                   {server.BaseAddress(), "http://home/"}));
    ASSERT_EQ(server.Requests().size(), 1u);
    const std::string request = server.Requests().front();
    // rfind with position 0 matches only at the very start, so this checks the request line and
    // not some later part of the request.
    EXPECT_EQ(
        request.rfind("GET /d/files/mobivane/PhoneZunari/PhoneVersionRevise.txt HTTP/1.1\r\n", 0),
        0u)
        << request;
    EXPECT_NE(request.find("User-Agent: mobivane/2.1\r\n"), std::string::npos) << request;
    EXPECT_NE(request.find("Referer: http://home/\r\n"), std::string::npos) << request;
}

TEST_F(CommonUtilDownload, TakesServerAndRefererFromTheSettingsFile) {
    folders_.WriteFile("PhoneVersionRevise.txt", "v1\n");
    // Without a list of sources the server comes from the settings file. None has been written
    // yet, so the call fails and the old list stays.
    EXPECT_FALSE(CCommonUtil::DownloadVersionRevise(Utf8ToWide(List())));  // no server set
    EXPECT_EQ(vexa::test::TempFolders::ReadFile(List()), "v1\n");

    vexa::test::OneShotHttpServer server(kServerAddress,
                                         vexa::test::OneShotHttpServer::Reply(200, "v2\n"));
    // The stored address ends in a slash, yet the request checked below must begin with a single
    // one: "/d/files/" and not "//d/files/".
    folders_.WriteFile("program/Mobivane.ini", "[config]\nDownloadServer=" + server.BaseAddress() +
                                                   "/\nDownloadReferer=http://maker.invalid/\n");
    ASSERT_TRUE(CCommonUtil::DownloadVersionRevise(Utf8ToWide(List())));
    EXPECT_EQ(vexa::test::TempFolders::ReadFile(List()), "v2\n");
    ASSERT_EQ(server.Requests().size(), 1u);
    const std::string request = server.Requests().front();
    EXPECT_EQ(request.rfind("GET /d/files/mobivane/PhoneZunari/PhoneVersionRevise.txt ", 0), 0u)
        << request;
    EXPECT_NE(request.find("Referer: http://maker.invalid/\r\n"), std::string::npos) << request;
}

TEST_F(CommonUtilDownload, GoesThroughTheSystemProxyOnlyWhenTheSettingsSaySo) {
    vexa::test::OneShotHttpServer proxy(kServerAddress,
                                        vexa::test::OneShotHttpServer::Reply(200, "v"));
    ScopedVariable system("http_proxy", proxy.BaseAddress());
    // As the origin can't answer, a successful download proves that the request went through the
    // proxy.
    const std::string origin = "http://127.0.0.18:9";  // nothing listens there

    // With usage 0 the proxy in the environment is ignored: the server text is empty, the direct
    // attempt fails and the proxy sees no request.
    StoreProxy(0, L"ve:xa", L"pa:ss");
    EXPECT_EQ(CCommonUtil::GetProxySettings().server, L"");
    EXPECT_FALSE(CCommonUtil::DownloadVersionRevise(Utf8ToWide(List()), {origin, ""}));
    EXPECT_TRUE(proxy.Requests().empty());

    // Only the usage changes, so the different outcome is due to the setting alone.
    StoreProxy(1, L"ve:xa", L"pa:ss");
    const vexa::net::ProxySettings settings = CCommonUtil::GetProxySettings();
    EXPECT_EQ(settings.server, Utf8ToWide(proxy.BaseAddress()));
    EXPECT_EQ(settings.account, L"ve:xa");
    EXPECT_EQ(settings.password, L"pa:ss");
    EXPECT_TRUE(CCommonUtil::DownloadVersionRevise(Utf8ToWide(List()), {origin, ""}));
    ASSERT_EQ(proxy.Requests().size(), 1u);
    const std::string request = proxy.Requests().front();
    // A proxy is sent the full address in the request line, where a server asked directly gets
    // just the path.
    EXPECT_EQ(request.rfind("GET " + origin + "/d/files/", 0), 0u) << request;
    // base64 of "ve:xa:pa:ss"
    EXPECT_NE(request.find("Proxy-Authorization: Basic dmU6eGE6cGE6c3M=\r\n"), std::string::npos)
        << request;
}

}  // namespace
