/*
 * Checks a device name list stored as ANSI text under the program folder, one line per device with
 * key, name and backup time separated by commas. Each test writes the file's bytes itself or lets
 * Load create the file, then drives the adapter through Load, the setters, Save and the getters.
 * Results are judged by the values read back or by the exact bytes left on disk.
 */
#include "app/shell/device_name_adapter.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>

#include "platform/base/text_convert.h"
#include "testsupport/temp_folders.h"

namespace {

using vexa::test::TempFolders;

std::string Gbk(const std::wstring& text) {
    return vexa::text::WideToAnsi(text);
}

class DeviceNameAdapterTest : public vexa::test::TempFoldersTest {
  protected:
    std::string MapFile() const { return folders_.programFolder() + "/MapInfo.ini"; }
    // WriteFile takes a path relative to the temporary root, so the absolute map path is made
    // relative first.
    void WriteMap(const std::string& bytes) const {
        folders_.WriteFile(std::filesystem::relative(MapFile(), folders_.root()), bytes);
    }
};

TEST_F(DeviceNameAdapterTest, LoadsLinesUpToTheFirstEmptyOneAndTheLastLineEnd) {
    struct Case {
        const char* what;
        std::string file;
        std::vector<std::pair<std::wstring, std::wstring>> names;  // key -> name of known keys
        std::vector<std::wstring> unknown;
    };
    // A line counts only once its line end is there, so B2 in "A1,x,\r\nB2,y," stays unknown. A
    // line without a comma is filed under the empty key with an empty name, not under its own
    // text.
    const std::vector<Case> cases = {
        {"plain",
         Gbk(L"A1,我的手机,202612171030\r\nB2,,\r\n"),
         {{L"A1", L"我的手机"}, {L"B2", L""}},
         {}},
        {"last line without its end", "A1,x,\r\nB2,y,", {{L"A1", L"x"}}, {L"B2"}},
        {"empty line stops reading", "A1,x,\r\n\r\nB2,y,\r\n", {{L"A1", L"x"}}, {L"B2"}},
        {"later line wins", "A1,old,1\r\nA1,new,2\r\n", {{L"A1", L"new"}}, {}},
        {"line without comma", "lonely\r\n", {{L"", L""}}, {L"lonely"}},
        {"name with comma", "A1,a,b,c\r\n", {{L"A1", L"a"}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteMap(c.file);
        DeviceNameAdapter adapter(MapFile());
        adapter.Load();
        for (const auto& [key, name] : c.names) {
            // The question mark proves that GetName writes its result in both outcomes: a known
            // key with an empty name and an unknown key must each replace it.
            std::wstring found = L"?";
            EXPECT_TRUE(adapter.GetName(key, found));
            EXPECT_EQ(found, name);
        }
        for (const auto& key : c.unknown) {
            std::wstring found = L"?";
            EXPECT_FALSE(adapter.GetName(key, found));
            EXPECT_EQ(found, L"");
        }
    }
}

TEST_F(DeviceNameAdapterTest, BackupTimeIsKnownOnlyWhenNotEmpty) {
    WriteMap("A1,x,202612171030\r\nB2,y,\r\nC3,a,b,c\r\n");
    DeviceNameAdapter adapter(MapFile());
    adapter.Load();
    std::wstring time;
    EXPECT_TRUE(adapter.GetBackupTime(L"A1", time));
    EXPECT_EQ(time, L"202612171030");
    // B2 exists but has an empty time, which gives the same answer as an absent key.
    EXPECT_FALSE(adapter.GetBackupTime(L"B2", time));
    EXPECT_FALSE(adapter.GetBackupTime(L"none", time));
    EXPECT_TRUE(adapter.GetBackupTime(L"C3", time));
    EXPECT_EQ(time, L"b,c");  // everything after the name's comma
}

TEST_F(DeviceNameAdapterTest, SavesInKeyOrderAndReadsBackWhatWasSet) {
    DeviceNameAdapter adapter(MapFile());
    adapter.Load();  // creates the missing file
    EXPECT_TRUE(std::filesystem::exists(MapFile()));
    // B2 is set before A1, so the saved order shows sorting and not the order of the calls.
    adapter.SetName(L"B2", L"客厅的手机");
    adapter.SetBackupTime(L"A1", L"202612171030");
    // Each offending character becomes one space: the comma joins the space after it to make two,
    // and the carriage return and line feed make two more.
    adapter.SetName(L"A1", L"工作, 备用\r\n机");  // a comma and a line break would split the line
    adapter.Save();
    EXPECT_EQ(TempFolders::ReadFile(MapFile()),
              Gbk(L"A1,工作  备用  机,202612171030\r\nB2,客厅的手机,\r\n"));

    DeviceNameAdapter again(MapFile());
    again.Load();
    std::wstring name;
    EXPECT_TRUE(again.GetName(L"A1", name));
    EXPECT_EQ(name, L"工作  备用  机");
    EXPECT_TRUE(again.GetName(L"B2", name));
    EXPECT_EQ(name, L"客厅的手机");
}

TEST_F(DeviceNameAdapterTest, AFailedSaveKeepsTheOldFile) {
    WriteMap("A1,x,\r\n");
    DeviceNameAdapter adapter(MapFile());
    adapter.Load();
    adapter.SetName(L"A1", L"y");
    {
        // Writes fail once a file would exceed one byte (also for root, unlike permissions).
        const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        ::getrlimit(RLIMIT_FSIZE, &old);
        // Only the soft limit is lowered; the hard limit stays as it was, so the old value can be
        // set again afterwards.
        rlimit tiny = old;
        tiny.rlim_cur = 1;
        ::setrlimit(RLIMIT_FSIZE, &tiny);
        adapter.Save();
        ::setrlimit(RLIMIT_FSIZE, &old);
        // The default action of SIGXFSZ ends the process, so the signal stays ignored until the
        // old limit is back.
        std::signal(SIGXFSZ, oldSignal);
    }
    EXPECT_EQ(TempFolders::ReadFile(MapFile()), "A1,x,\r\n");
}

}  // namespace
