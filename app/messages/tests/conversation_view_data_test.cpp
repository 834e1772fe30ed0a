// The conversation views' data files, byte for byte against golden files, and as script:
// each file is run in a script engine and must build `groups` with the texts as plain
// strings.
#include "app/messages/conversation_view_data.h"
#include "app/messages/message_list_model.h"

#include <gtest/gtest.h>

#include <QJSEngine>
#include <QJSValue>
#include <QString>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/base/text_convert.h"
#include "testsupport/temp_folders.h"

namespace vexa::messages::test {
namespace {

namespace fs = std::filesystem;

// Thursday 2026-12-17 15:30 UTC; the tests run in UTC.
constexpr std::time_t kNow = 1797521400;

// The weekday is taken as given, 0 for Sunday to 6 for Saturday, and is not checked against the
// date, so callers must pass a matching pair. Seconds and milliseconds stay 0.
SYSTEMTIME Day(int year, int month, int day, int dayOfWeek, int hour, int minute) {
    SYSTEMTIME date{};
    date.wYear = static_cast<WORD>(year);
    date.wMonth = static_cast<WORD>(month);
    date.wDay = static_cast<WORD>(day);
    date.wDayOfWeek = static_cast<WORD>(dayOfWeek);
    date.wHour = static_cast<WORD>(hour);
    date.wMinute = static_cast<WORD>(minute);
    return date;
}

// Makes a list entry with the fields the tests vary; without a type it is a short message.
MSGINFO Msg(std::uint64_t id, const wchar_t* number, const wchar_t* text, std::uint32_t status,
            SYSTEMTIME date, std::uint32_t type = kMsgInfoShortMessage) {
    MSGINFO message;
    message.id = id;
    message.number = number;
    message.text = text;
    message.status = status;
    message.date = date;
    message.type = type;
    return message;
}

// The dates are set against kNow, which falls on the same day as the first two: two times today,
// one yesterday and two further back.
const SYSTEMTIME kToday9 = Day(2026, 12, 17, 4, 9, 5);
const SYSTEMTIME kToday13 = Day(2026, 12, 17, 4, 13, 40);
const SYSTEMTIME kYesterday = Day(2026, 12, 16, 3, 22, 1);
const SYSTEMTIME kOlder = Day(2026, 11, 1, 0, 8, 0);
// Without zero padding, 2026-11-1 and 2026-1-11 would both run together as 2026111, so this date
// and kOlder make a pair that a careless day key would merge.
const SYSTEMTIME kJanuary11 = Day(2026, 1, 11, 0, 7, 30);

// Names as the contact lookup gives them: two numbers of one person, one contact without a
// name, and a name that needs escaping.
std::wstring NameOf(const std::wstring& number) {
    static const std::map<std::wstring, std::wstring> names = {{L"13800000001", L"张三"},
                                                               {L"+8613800000001", L"张三"},
                                                               {L"10010", L""},
                                                               {L"10086", L"O'Neil <移动>"}};
    const auto found = names.find(number);
    // An unknown number serves as its own name, while 10010 is known and gives an empty one. The
    // lookup compares whole strings, which is why the form with +86 has its own entry.
    return found == names.end() ? number : found->second;
}

class ConversationViewDataTest : public vexa::test::TempFoldersTest {
  protected:
    void SetUp() override {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        // The input points at the member, so a test only assigns entries_ and the writers see the
        // new list.
        input_.entries = &entries_;
        input_.versionMajor = 2;
        input_.loadLimit = 50;
        input_.nameOf = NameOf;
        // A fixed clock keeps the today and yesterday labels the same whatever day the tests run.
        input_.now = kNow;
        files_ = {folders_.root() + "/ConfView.js", folders_.root() + "/temp.data"};
    }

    std::string Written() const {
        // Each read of the result thus also checks that the writer removed its scratch file; the
        // check does not stop the test.
        EXPECT_FALSE(fs::exists(files_.scratchFile)) << "the scratch file stays behind";
        return vexa::test::TempFolders::ReadFile(files_.dataFile);
    }

    // The file matches the golden file of that name; a differing result is kept beside the
    // test's artifacts for a look.
    void ExpectGolden(const std::string& name) const {
        const std::string actual = Written();
        // VEXA_SOURCE_DIR must be set in the test environment, since a std::string cannot be built
        // from a null pointer.
        const std::string goldenPath =
            std::string(std::getenv("VEXA_SOURCE_DIR")) + "/app/messages/tests/golden/" + name;
        const std::string golden = vexa::test::TempFolders::ReadFile(goldenPath);
        // EXPECT rather than ASSERT, so that after a mismatch the code below still runs and saves
        // the actual bytes.
        EXPECT_EQ(actual, golden) << name;
        if (actual != golden) {
            // The folder lies beside the binary folder: /out/bin gives /out/artifacts. A trailing
            // slash in the variable would put it inside /out/bin instead.
            const fs::path artifacts =
                fs::path(std::getenv("VEXA_BIN_DIR")).parent_path() / "artifacts";
            fs::create_directories(artifacts);
            // Binary mode keeps the bytes as they are for comparing, and the temporary stream is
            // flushed and closed at the end of the statement.
            std::ofstream(artifacts / (name + ".actual"), std::ios::binary) << actual;
        }
    }

    MsgInfoList entries_;
    ViewDataInput input_;
    ViewDataFiles files_;
};

// The entries as the page model keeps a conversation list: by number, newest first. Walking
// from the last gives the oldest first.
MsgInfoList ConversationList() {
    // The texts hold characters that script or HTML would take as syntax: line breaks, an
    // apostrophe, a backslash, tags and quotation marks. Two spellings of one number share a name,
    // and 10010 has an empty one. Three golden files and the search test are built on this list,
    // so a changed entry means changing them too.
    return {
        Msg(31, L"13800000001", L"新年快乐", kMsgInfoReceived, kToday13),
        Msg(30, L"13800000001", L"x\r\ny", kMsgInfoSent, kToday9),
        Msg(29, L"13800000001", L"a'b\\c", kMsgInfoReceived, kYesterday, kMsgInfoMediaMessage),
        Msg(28, L"13800000001", L"</script><script>evil=1</script>", kMsgInfoWaitingOrFailed,
            kOlder),
        Msg(27, L"13800000001", L"Nov 1", kMsgInfoReceived, kOlder),
        Msg(26, L"13800000001", L"Jan 11", kMsgInfoReceived, kJanuary11),
        Msg(20, L"10086", L"'); evil = 1; ('", kMsgInfoReceived, kToday9),
        Msg(11, L"+8613800000001", L"\"quoted\" & <b>", kMsgInfoReceived, kYesterday),
        Msg(10, L"10010", L"no name", kMsgInfoReceived, kToday13),
        Msg(9, L"10010", L"to no name", kMsgInfoSent, kToday9),
    };
}

TEST_F(ConversationViewDataTest, ConversationViewFile) {
    entries_ = ConversationList();
    // The input holds entries of other numbers as well; the number passed here selects the
    // conversation.
    ASSERT_TRUE(WriteConversationViewData(input_, L"13800000001", files_));
    ExpectGolden("ConfView.js");
}

TEST_F(ConversationViewDataTest, DraftViewFile) {
    entries_ = {
        Msg(5, L"10086", L"draft to 10086", kMsgInfoSent, kToday13),
        Msg(4, L"13800000001", L"draft\nline", kMsgInfoSent, kYesterday, kMsgInfoMediaMessage),
        Msg(3, L"13800000001", L"older draft", kMsgInfoSent, kOlder),
    };
    ASSERT_TRUE(WriteDraftViewData(input_, files_));
    ExpectGolden("DraftView.js");
}

TEST_F(ConversationViewDataTest, TotalViewByNumberFile) {
    entries_ = ConversationList();
    ASSERT_TRUE(WriteTotalViewDataByNumber(input_, files_));
    ExpectGolden("TotalConfView_number.js");
}

TEST_F(ConversationViewDataTest, TotalViewByDayFile) {
    MsgInfoList byDay;
    ::SortMessagesByDay(ConversationList(), byDay);
    // The list goes into entries_ because input_ points there; the by-day writer gets it already
    // sorted by day.
    entries_ = byDay;
    ASSERT_TRUE(WriteTotalViewDataByDay(input_, files_));
    ExpectGolden("TotalConfView_day.js");
}

TEST_F(ConversationViewDataTest, EmptyViewsWriteDefinitionsAndVariablesOnly) {
    const std::string bom = "\xEF\xBB\xBF";
    const std::string variables =
        "var groups = new Array(0);var version_major=2;var nLoadNumLimit=50;";
    // entries_ is still empty here, so the number matches nothing.
    ASSERT_TRUE(WriteConversationViewData(input_, L"1", files_));
    std::string text = Written();
    EXPECT_EQ(text.substr(0, 3), bom);
    // Were the file shorter than the expected ending, the subtraction would wrap round and substr
    // would throw, which also fails the test.
    EXPECT_EQ(text.substr(text.size() - variables.size()), variables);
    EXPECT_EQ(text.find("groups["), std::string::npos);
    // The other three writers share one signature, so one loop can call them through pointers,
    // each writing the same data file.
    for (auto* write :
         {&WriteTotalViewDataByNumber, &WriteTotalViewDataByDay, &WriteDraftViewData}) {
        ASSERT_TRUE((*write)(input_, files_));
        text = Written();
        EXPECT_EQ(text.substr(text.size() - variables.size()), variables);
    }
}

TEST_F(ConversationViewDataTest, UnwritableFolderFails) {
    // Nothing creates the folder "missing", so neither file can be opened and the writer has to
    // report it.
    files_ = {folders_.root() + "/missing/ConfView.js", folders_.root() + "/missing/temp.data"};
    EXPECT_FALSE(WriteDraftViewData(input_, files_));
}

TEST_F(ConversationViewDataTest, SearchKeepsMatchingEntriesAndMarksEveryHit) {
    entries_ = ConversationList();
    // An apostrophe is written to the file in escaped form, so this shows that the search compares
    // the raw text and yet marks the escaped form.
    input_.searchText = L"'";
    ASSERT_TRUE(WriteTotalViewDataByNumber(input_, files_));
    std::string text = Written();
    // Raw texts with an apostrophe: "a'b\c", "'); evil...", and the name "O'Neil".
    EXPECT_NE(text.find("a<span style=\\'color:Red;\\'>&#39;</span>b&#92;c"), std::string::npos);
    EXPECT_NE(text.find("O<span style=\\'color:Red;\\'>&#39;</span>Neil"), std::string::npos);
    EXPECT_EQ(text.find("新年快乐"), std::string::npos);
    // Two groups are left: 13800000001 with its one matching text, and 10086, which matches by
    // name and by text.
    EXPECT_NE(text.find("var groups = new Array(2);"), std::string::npos);

    input_.searchText = L"ab";
    // The first entry has two hits in its text, the second none because of the space, and the
    // third matches only through its number, which NameOf returns as the name.
    entries_ = {Msg(1, L"1", L"abcab", kMsgInfoReceived, kToday9),
                Msg(2, L"1", L"a b", kMsgInfoReceived, kToday9),
                Msg(3, L"ab", L"x", kMsgInfoReceived, kToday9)};
    ASSERT_TRUE(WriteDraftViewData(input_, files_));
    text = Written();
    const std::string open = "<span style=\\'color:Red;\\'>";
    EXPECT_NE(text.find("'" + open + "ab</span>c" + open + "ab</span>'"), std::string::npos);
    // The mark is on the name this time, followed by the time, whose hour has no leading zero, and
    // the unmarked text.
    EXPECT_NE(text.find("'" + open + "ab</span>','9:05','x'"), std::string::npos);
    EXPECT_EQ(text.find("a b"), std::string::npos);
}

TEST(HighlightKeyword, MarksEveryHitOnce) {
    const std::wstring open = L"<span style=\\'color:Red;\\'>";
    const std::wstring close = L"</span>";
    // Each backslash pair in the source is one character in the string; the length check catches a
    // slip in that escaping before the cases rely on it.
    EXPECT_EQ(open.size(), 27u);
    // The keyword is raw while the text is already escaped. A backslash must therefore find &#92;,
    // and an ampersand must find &#38; but not the start of &#39;. The case "span" shows that
    // inserted tags are not searched again, and "Ab" that case matters.
    const struct {
        const wchar_t* keyword;
        const wchar_t* text;
        std::wstring expected;
    } cases[] = {
        {L"ab", L"abab", open + L"ab" + close + open + L"ab" + close},
        {L"a", L"xyz", L"xyz"},
        {L"\\", L"a&#92;b", L"a" + open + L"&#92;" + close + L"b"},
        {L"&", L"&#38;&#39;", open + L"&#38;" + close + L"&#39;"},
        {L"span", L"span", open + L"span" + close},
        {L"Ab", L"ab", L"ab"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HighlightKeyword(c.keyword, c.text), c.expected)
            << vexa::text::WideToUtf8(c.text);
    }
}

// The time zone belongs to the whole process, so the test sets it back to UTC at the end for those
// that run after it.
TEST(DayLabel, TodayYesterdayOrTheDateWithTheWeekday) {
    ::setenv("TZ", "Asia/Shanghai", 1);
    ::tzset();
    // 2026-12-17 00:30 in Shanghai (still the 16th in UTC).
    const std::time_t now = 1797442200;
    // In UTC it is still the 16th at this moment, so a label worked out in UTC would call the
    // wrong day today.
    EXPECT_EQ(DayLabel(2026, 12, 17, 4, now), L"今天     星期四");
    EXPECT_EQ(DayLabel(2026, 12, 16, 3, now), L"昨天     星期三");
    EXPECT_EQ(DayLabel(2026, 12, 15, 2, now), L"2026-12-15     星期二");
    // Tomorrow has no word of its own and gets the plain date, like days before yesterday.
    EXPECT_EQ(DayLabel(2026, 12, 18, 5, now), L"2026-12-18     星期五");
    EXPECT_EQ(DayLabel(2025, 1, 5, 0, now), L"2025-01-05     星期日");
    EXPECT_EQ(DayLabel(2025, 1, 4, 6, now), L"2025-01-04     星期六");
    // Weekday 7 is out of range: the date and the five spaces stay, and no name follows.
    EXPECT_EQ(DayLabel(2025, 1, 4, 7, now), L"2025-01-04     ");
    EXPECT_EQ(WeekdayName(1), L"星期一");
    EXPECT_EQ(WeekdayName(-1), L"");
    ::setenv("TZ", "UTC", 1);
    ::tzset();
}

// Each golden file runs as script: `groups` is built and holds the texts as plain strings.
TEST(ConversationViewDataScript, GoldenFilesBuildGroupsWithPlainStrings) {
    const std::string folder =
        std::string(std::getenv("VEXA_SOURCE_DIR")) + "/app/messages/tests/golden/";
    // The stored golden files are run, not fresh output; the byte comparisons above tie the two
    // together.
    for (const char* name :
         {"ConfView.js", "DraftView.js", "TotalConfView_number.js", "TotalConfView_day.js"}) {
        std::string text = vexa::test::TempFolders::ReadFile(folder + name);
        // The byte order mark is cut off before the script runs. ASSERT stops a file too short for
        // substr(3) from getting that far.
        ASSERT_EQ(text.substr(0, 3), "\xEF\xBB\xBF") << name;
        // A new engine for each file, so globals left by one script cannot make the next one pass.
        QJSEngine engine;
        const QJSValue result =
            engine.evaluate(QString::fromUtf8(text.substr(3)), QString::fromUtf8(name));
        ASSERT_FALSE(result.isError()) << name << ": " << result.toString().toStdString();
        QJSValue groups = engine.globalObject().property(QStringLiteral("groups"));
        ASSERT_TRUE(groups.isArray()) << name;
        // An empty array would pass isArray, and the walk below would then find nothing to
        // complain about.
        EXPECT_GT(groups.property(QStringLiteral("length")).toInt(), 0) << name;
        EXPECT_EQ(engine.globalObject().property(QStringLiteral("version_major")).toInt(), 2);
        EXPECT_EQ(engine.globalObject().property(QStringLiteral("nLoadNumLimit")).toInt(), 50);
        // Some message texts try to assign evil. If one broke out of its string literal, the
        // variable would exist after the run.
        EXPECT_TRUE(engine.globalObject().property(QStringLiteral("evil")).isUndefined()) << name;
        // Every slot of every level is filled and every message text is a string.
        const QJSValue check = engine.evaluate(QStringLiteral(R"JS(
            (function () {
              var texts = [];
              function walk(list) {
                for (var i = 0; i < list.length; i++) {
                  var item = list[i];
                  if (item === undefined) throw new Error('hole at ' + i);
                  if (item.data) walk(item.data);
                  else if (typeof item.msg === 'string') texts.push(item.msg);
                  else throw new Error('not a message');
                }
              }
              walk(groups);
              return texts.join('\n');
            })())JS"));
        // The walk goes down through items that have data and expects a string msg in all others.
        // What it throws for a hole or a wrong item arrives here as an error value, not as a C++
        // exception.
        ASSERT_FALSE(check.isError()) << name << ": " << check.toString().toStdString();
        const std::string texts = check.toString().toStdString();
        if (std::string(name) == "ConfView.js" || std::string(name) == "TotalConfView_number.js") {
            // The tags of entry 28 must come out as character references, so that a page shows
            // them as text instead of running them.
            EXPECT_NE(texts.find("&#60;/script&#62;&#60;script&#62;evil=1&#60;/script&#62;"),
                      std::string::npos)
                << name;
            EXPECT_NE(texts.find("a&#39;b&#92;c"), std::string::npos) << name;
            // Entry 30 has a carriage return and a line feed between x and y; each becomes one
            // space, hence two.
            EXPECT_NE(texts.find("x  y"), std::string::npos) << name;
        }
    }
}

}  // namespace
}  // namespace vexa::messages::test
