/*
 * Runs the private-profile functions against real files in a folder of the test's own and checks
 * two sides: the values they read back and the exact bytes they leave on disk. Most tests put a
 * small file in place through the fixture, call one read or write function, and then compare.
 * Reads are checked for name matching, cutting at the buffer and falling back to the default;
 * writes for leaving other lines, encoding and file mode alone. The last test forks two writers
 * against a reading parent, so it also covers locking between processes and the replacement of the
 * file as a whole.
 */
#include "platform/base/private_profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/temp_folders.h"

namespace vexa::platform {
namespace {

using test::TempFolders;

// Reads a value with a generous buffer; nothing when the key is missing (told apart from an
// empty value by a default that no test value uses).
std::optional<std::wstring> Read(const std::string& path, const wchar_t* section,
                                 const wchar_t* key) {
    // Tested values must stay below 512 characters, since a longer one would come back cut and
    // compare unequal for the wrong reason.
    wchar_t buffer[512];
    GetPrivateProfileString(section, key, L"<missing>", buffer, 512, path);
    if (std::wstring(buffer) == L"<missing>") {
        return std::nullopt;
    }
    return std::wstring(buffer);
}

// Splits a key list at its nulls and stops at the first empty name, which is the double null that
// ends the list. Each name must have its null inside `list`: without one, find() gives npos, npos
// + 1 wraps to 0 and the loop starts over. Callers therefore build the string with an explicit
// length that takes in the closing nulls.
std::vector<std::wstring> KeyNames(const std::wstring& list) {
    std::vector<std::wstring> names;
    for (size_t at = 0; at < list.size() && list[at] != L'\0';) {
        const size_t end = list.find(L'\0', at);
        names.push_back(list.substr(at, end - at));
        at = end + 1;
    }
    return names;
}

// The tests share one file name, t.ini. path() gives it whether or not the file exists yet, which
// the first-write test relies on, and Bytes() goes around the profile functions so that a wrong
// write cannot be hidden by a matching wrong read.
class PrivateProfile : public test::TempFoldersTest {
  protected:
    std::string Write(const std::string& content) { return folders_.WriteFile("t.ini", content); }
    std::string path() const { return folders_.root() + "/t.ini"; }
    std::string Bytes() const { return TempFolders::ReadFile(path()); }
};

// One file holds all the odd forms together, so a line that is misread can also upset the sections
// after it. The last section mixes in CRLF endings: a "\r" kept by mistake would show up at the
// end of "crlf".
TEST_F(PrivateProfile, ReadsByTheRulesOfTheFormat) {
    const std::string path = Write(
        "orphan=before any section\n"
        "[Config]\n"
        "Language = \t zh-CN \t\n"
        "; comment=not a key\n"
        "# another=not a key\n"
        "a line without equals sign\n"
        "Dup=first\n"
        "dup=second\n"
        "Empty=\n"
        "Inner = a = b\n"
        "  Indented=yes\n"
        "\xE5\x90\x8D=\xE4\xB8\xAD\xE6\x96\x87\n"
        "[config]\n"
        "Later=in the second section of the same name\n"
        "[ Spaced ]\n"
        "k=spaced section\n"
        "[Unclosed\n"
        "k=unclosed section\n"
        "[Windows]\r\n"
        "k=crlf\r\n"
        "last=no line break");
    // An empty optional means that the key must not be found, which differs from L"", a key that
    // is present with nothing after its equals sign.
    struct Case {
        const wchar_t* section;
        const wchar_t* key;
        std::optional<std::wstring> value;
    };
    const Case cases[] = {
        {L"config", L"LANGUAGE", L"zh-CN"},  // names without regard to case, blanks dropped
        {L"CONFIG", L"language", L"zh-CN"},
        {L"Config", L"Dup", L"first"},  // the first line of a key counts
        {L"Config", L"Empty", L""},
        {L"Config", L"Inner", L"a = b"},  // the first equals sign ends the name
        {L"Config", L"Indented", L"yes"},
        {L"Config", L"\u540D", L"\u4E2D\u6587"},
        {L"Config", L"; comment", std::nullopt},
        {L"Config", L"# another", std::nullopt},
        {L"Config", L"a line without equals sign", std::nullopt},
        {L"Config", L"Later", std::nullopt},  // only the first section of a name counts
        {L"Config", L"orphan", std::nullopt},
        {L"Spaced", L"k", L"spaced section"},
        {L"Unclosed", L"k", L"unclosed section"},
        {L"Windows", L"k", L"crlf"},
        {L"Windows", L"last", L"no line break"},
        {L"Missing", L"k", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Read(path, c.section, c.key), c.value) << "[" << c.section << "] " << c.key;
    }
}

TEST_F(PrivateProfile, CutsValuesAtTheBufferAndFallsBackToTheDefault) {
    const std::string path = Write("[s]\nk=abcdef\n");
    // The filler makes a missing terminator visible: the buffer starts without a null before its
    // last place, so a call that wrote none would leave x's behind the text.
    wchar_t buffer[8] = L"xxxxxxx";
    // The size counts the terminator and the result does not: room for 4 takes "abc" plus the null
    // and returns 3. Room for 1 leaves space for the null alone and returns 0.
    EXPECT_EQ(GetPrivateProfileString(L"s", L"k", nullptr, buffer, 4, path), 3u);
    EXPECT_EQ(std::wstring(buffer), L"abc");
    EXPECT_EQ(GetPrivateProfileString(L"s", L"k", nullptr, buffer, 1, path), 0u);
    EXPECT_EQ(buffer[0], L'\0');
    // The default is cut by the same rule as a value: "fallback" in room for 5 becomes "fall".
    EXPECT_EQ(GetPrivateProfileString(L"s", L"none", L"fallback", buffer, 5, path), 4u);
    EXPECT_EQ(std::wstring(buffer), L"fall");
    EXPECT_EQ(GetPrivateProfileString(L"s", L"none", nullptr, buffer, 8, path), 0u);
    EXPECT_EQ(std::wstring(buffer), L"");
    EXPECT_EQ(GetPrivateProfileString(L"s", L"k", nullptr, nullptr, 8, path), 0u);
    EXPECT_EQ(GetPrivateProfileString(L"s", L"k", nullptr, buffer, 8, path + ".missing"), 0u);
}

TEST_F(PrivateProfile, ListsKeyNamesSeparatedByNullsAndCutAtTheRoom) {
    const std::string path = Write("[MPL]\ndefault=D\n;x=y\nAlpha=1\nBeta=2\n[other]\nz=1\n");
    wchar_t buffer[64];
    // "default\0Alpha\0Beta\0" and the final null.
    EXPECT_EQ(GetPrivateProfileString(L"mpl", nullptr, nullptr, buffer, 64, path), 19u);
    // The count is 8 + 6 + 5 = 19, each name with its null. The final null sits at index 19, so 20
    // characters are needed to hand over the whole list.
    EXPECT_EQ(KeyNames(std::wstring(buffer, 20)),
              (std::vector<std::wstring>{L"default", L"Alpha", L"Beta"}));
    EXPECT_EQ(buffer[19], L'\0');

    // Room for 12: "default\0Alp" then two nulls; the last name is cut.
    EXPECT_EQ(GetPrivateProfileString(L"MPL", nullptr, nullptr, buffer, 12, path), 10u);
    // A cut list returns the room less two, 12 - 2 = 10: eight for "default" with its null and two
    // for "Al". Both remaining places must be null, or a caller walking the list would run past
    // the buffer.
    EXPECT_EQ(KeyNames(std::wstring(buffer, 12)), (std::vector<std::wstring>{L"default", L"Al"}));
    EXPECT_EQ(buffer[10], L'\0');
    EXPECT_EQ(buffer[11], L'\0');

    EXPECT_EQ(GetPrivateProfileString(L"none", nullptr, nullptr, buffer, 64, path), 0u);
    EXPECT_EQ(buffer[0], L'\0');
}

TEST_F(PrivateProfile, ReadsTheLeadingDecimalNumber) {
    const std::string path = Write(
        "[n]\nplain=42\nnegative=-7\nplus=+3\nletters=12abc\nword=abc\nempty=\nspaced= 5 \n"
        "huge=4294967297\n");
    struct Case {
        const wchar_t* key;
        UINT value;
    };
    // The default of 99 stands in only for a missing or empty value; text without leading digits
    // gives 0. The huge value is 2^32 + 1, which leaves 1, and -7 comes back as its unsigned
    // 32-bit pattern.
    const Case cases[] = {
        {L"plain", 42},   {L"negative", static_cast<UINT>(-7)},
        {L"plus", 3},     {L"letters", 12},
        {L"word", 0},     {L"empty", 99},  // an empty value gives the default
        {L"spaced", 5},   {L"huge", 1},    // taken modulo 2^32
        {L"missing", 99},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetPrivateProfileInt(L"n", c.key, 99, path), c.value) << c.key;
    }
}

TEST_F(PrivateProfile, FirstWriteCreatesFileAndSection) {
    ASSERT_FALSE(std::filesystem::exists(path()));
    EXPECT_TRUE(WritePrivateProfileString(L"config", L"Language", L"\u4E2D\u6587", path()));
    EXPECT_TRUE(WritePrivateProfileString(L"config", L"AutoUpdate", L"1", path()));
    EXPECT_TRUE(WritePrivateProfileString(L"notify", L"call", L"0", path()));
    // The second key joins the section made by the first write, while the unknown section goes to
    // the end of the file.
    EXPECT_EQ(Bytes(),
              "[config]\nLanguage=\xE4\xB8\xAD\xE6\x96\x87\nAutoUpdate=1\n[notify]\ncall=0\n");
}

TEST_F(PrivateProfile, WriteTouchesOnlyItsOwnLine) {
    const std::string original =
        "\xEF\xBB\xBF; settings of the suite\r\n"
        "[config]\r\n"
        "  LANGUAGE = en \r\n"
        "# kept\r\n"
        "garbage line \xFF\xFE without equals\r\n"
        "\r\n"
        "[next]\r\n"
        "x=1";
    Write(original);
    EXPECT_TRUE(WritePrivateProfileString(L"Config", L"Language", L"zh", path()));
    EXPECT_TRUE(WritePrivateProfileString(L"config", L"New", L"v", path()));
    EXPECT_TRUE(WritePrivateProfileString(L"next", L"y", L"2", path()));
    // The replaced line takes the caller's spelling and loses its blanks. "New" goes in before the
    // blank line that closes the section, so the gap ahead of [next] stays. "x=1" had no line
    // ending and must gain one first, or "y=2" would be glued to it.
    EXPECT_EQ(Bytes(),
              "\xEF\xBB\xBF; settings of the suite\r\n"
              "[config]\r\n"
              "Language=zh\r\n"
              "# kept\r\n"
              "garbage line \xFF\xFE without equals\r\n"
              "New=v\r\n"
              "\r\n"
              "[next]\r\n"
              "x=1\r\n"
              "y=2\r\n");
}

TEST_F(PrivateProfile, NullValueRemovesTheKey) {
    Write("[s]\nk=1\nK=2\nother=3\n");
    // Both spellings have to go: if just the first line were removed, "K=2" would become the first
    // match and the key would seem to have changed its value.
    EXPECT_TRUE(WritePrivateProfileString(L"S", L"k", nullptr, path()));
    EXPECT_EQ(Bytes(), "[s]\nother=3\n");
    EXPECT_EQ(Read(path(), L"s", L"k"), std::nullopt);
    // Nothing to remove is a success and does not create a file.
    EXPECT_TRUE(WritePrivateProfileString(L"s", L"k", nullptr, path()));
    const std::string missing = folders_.root() + "/none.ini";
    EXPECT_TRUE(WritePrivateProfileString(L"s", L"k", nullptr, missing));
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(PrivateProfile, KeepsAUtf16FileUtf16) {
    const std::string bom = "\xFF\xFE";
    // The explicit length keeps the string from ending at its first zero byte: eight UTF-16 units
    // make 16 bytes.
    Write(bom + std::string("[\0s\0]\0\n\0k\0=\0\x2D\x4E\n\0", 16));
    EXPECT_EQ(Read(path(), L"s", L"k"), L"\u4E2D");
    EXPECT_TRUE(WritePrivateProfileString(L"s", L"k2", L"b", path()));
    // Five more units (k, 2, =, b and the line feed) bring 16 bytes to 26. The literal is split
    // before the 2 because "\02" would be read as a single octal escape.
    EXPECT_EQ(Bytes(), bom + std::string("[\0s\0]\0\n\0k\0=\0\x2D\x4E\n\0k\0"
                                         "2\0=\0b\0\n\0",
                                         26));
}

TEST_F(PrivateProfile, RefusesWhatWouldNotReadBackAsWritten) {
    Write("[s]\nk=1\n");
    const std::string before = Bytes();
    struct Case {
        const wchar_t* section;
        const wchar_t* key;
        const wchar_t* value;
    };
    // Each entry would change meaning on the way back. The first value would open a section of its
    // own, "a]b" would end at its bracket, and blanks around a name are dropped on reading. The
    // null value with a broken key shows that removals check names too.
    const Case cases[] = {
        {L"s", L"k", L"1\n[evil]\nx=2"},
        {L"s", L"k", L"a\rb"},
        {L"s\n", L"k", L"v"},
        {L"a]b", L"k", L"v"},
        {L"", L"k", L"v"},
        {L" s", L"k", L"v"},
        {L"s", L"", L"v"},
        {L"s", L"a=b", L"v"},
        {L"s", L"[k", L"v"},
        {L"s", L";k", L"v"},
        {L"s", L"#k", L"v"},
        {L"s", L"k ", L"v"},
        {L"s", L"k\nx", nullptr},
        {nullptr, L"k", L"v"},
        {L"s", nullptr, L"v"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, path()))
            << (c.section ? c.section : L"(null)") << " / " << (c.key ? c.key : L"(null)");
    }
    EXPECT_EQ(Bytes(), before);
}

TEST_F(PrivateProfile, ReportsAWriteThePlatformRefuses) {
    // This check comes before the skip because a missing parent folder stops the super-user as
    // well.
    EXPECT_FALSE(WritePrivateProfileString(L"s", L"k", L"v", folders_.root() + "/no/such.ini"));
    if (geteuid() == 0) {
        GTEST_SKIP() << "file modes do not bind the super-user";
    }
    Write("[s]\nk=1\n");
    // Renaming a new file over an old one needs no write permission on the old one, so a refusal
    // here depends on the file's own mode being respected.
    chmod(path().c_str(), 0444);
    EXPECT_FALSE(WritePrivateProfileString(L"s", L"k", L"2", path()));
    EXPECT_EQ(Read(path(), L"s", L"k"), L"1");
}

TEST_F(PrivateProfile, KeepsTheFileMode) {
    Write("[s]\nk=1\n");
    chmod(path().c_str(), 0640);
    EXPECT_TRUE(WritePrivateProfileString(L"s", L"k", L"2", path()));
    struct stat info {};
    ASSERT_EQ(stat(path().c_str(), &info), 0);
    // The mask drops the file-type bits that st_mode also carries.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    // No temporary file stays behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folders_.root()),
                            std::filesystem::directory_iterator()),
              4);  // program, home, runtime and the file
}

// Two processes write different keys of the same file many times at once while this one
// reads: no write is lost, and a reader never sees a part of a file.
TEST_F(PrivateProfile, ConcurrentWritersFromTwoProcessesLoseNothing) {
    Write("[shared]\nsentinel=here\n");
    constexpr int kWrites = 150;
    std::vector<pid_t> children;
    for (const wchar_t* writer : {L"A", L"B"}) {
        // The children report through their exit status, because a failed expectation recorded in
        // a forked copy would never reach the parent's results.
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            bool ok = true;
            for (int i = 0; i < kWrites; ++i) {
                const std::wstring key = std::wstring(writer) + std::to_wstring(i);
                // The call stands before "&& ok" so that an earlier failure does not skip the
                // remaining writes.
                ok = WritePrivateProfileString(L"race", key.c_str(), key.c_str(), path()) && ok;
                ok = WritePrivateProfileString(L"shared", L"last", writer, path()) && ok;
            }
            // _exit() leaves without running the fixture's clean-up or the rest of the test
            // program in the child, which could delete the folder while others still use it.
            _exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    int partialReads = 0;
    // The reads run before the parent waits for anyone, so they can overlap with the writes. The
    // sentinel was there before the fork and nobody changes it; any other result means that an
    // incomplete file was seen.
    for (int round = 0; round < 200; ++round) {
        if (Read(path(), L"shared", L"sentinel") != L"here") {
            ++partialReads;
        }
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(partialReads, 0);
    // Each value equals its key, so a lost write and a mixed-up one both show. The children must
    // have ended by now, or keys could still be on their way.
    for (const wchar_t* writer : {L"A", L"B"}) {
        for (int i = 0; i < kWrites; ++i) {
            const std::wstring key = std::wstring(writer) + std::to_wstring(i);
            EXPECT_EQ(Read(path(), L"race", key.c_str()), key);
        }
    }
    // Which process writes last is left to the scheduler, so either letter is right, but nothing
    // else is.
    const auto last = Read(path(), L"shared", L"last");
    EXPECT_TRUE(last == L"A" || last == L"B");
}

}  // namespace
}  // namespace vexa::platform
