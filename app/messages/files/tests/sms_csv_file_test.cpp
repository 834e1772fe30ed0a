/*
 * Runs CMsgImAndExport against real files in a temporary folder. The export path goes InitCSV,
 * ExportMsg with the path, ExportMsgItem for each message, then LCSV_Release; the import path is
 * ImportMsg followed by GetMsgCount and GetMsgItem. The fixture's Write produces a file through
 * the exporter, while WriteLines builds one by hand, so the importer is also tried on layouts that
 * the exporter does not write.
 */
#include "app/messages/files/sms_csv_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "outside/rowan/rowan.h"
#include "platform/base/text_convert.h"
#include "platform/base/win_time.h"
#include "testsupport/temp_folders.h"

namespace {

using vexa::ShortMsg;
using vexa::text::WideToUtf16Le;
using vexa::text::WideToUtf8;

// Starts from a zeroed structure, so the weekday and the milliseconds stay 0.
SYSTEMTIME At(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
    SYSTEMTIME time{};
    time.wYear = year;
    time.wMonth = month;
    time.wDay = day;
    time.wHour = hour;
    time.wMinute = minute;
    time.wSecond = second;
    return time;
}

// The caller owns the message. Write takes plain pointers, so the owner has to live until Write
// returns.
std::unique_ptr<ShortMsg> Message(ShortMsg::Status status, const wchar_t* number,
                                  const wchar_t* text, SYSTEMTIME date) {
    auto message = std::make_unique<ShortMsg>();
    message->SetStatus(status);
    message->SetNumber(number);
    message->SetMessage(text);
    message->SetDate(date);
    return message;
}

std::wstring Wide(const std::string& utf8) {
    return vexa::text::Utf8ToWide(utf8);
}

// The test framework builds a new fixture object for each test, so each one works in its own
// folders_.
class SmsCsvFile : public ::testing::Test {
  protected:
    std::wstring Path(const char* name) const { return Wide(folders_.root() + "/" + name); }
    // Writes the messages as "msg.csv" the way the backup does.
    std::wstring Write(const std::vector<ShortMsg*>& messages) {
        const std::wstring path = Path("msg.csv");
        CMsgImAndExport file;
        // EXPECT and not ASSERT: a failing ASSERT returns without a value, which does not compile
        // in a function that returns a string.
        EXPECT_TRUE(file.InitCSV());
        EXPECT_TRUE(file.ExportMsg(path));
        for (ShortMsg* message : messages) {
            EXPECT_TRUE(file.ExportMsgItem(message));
        }
        // Comes after the last item and before the path is handed out, so that a test reads the
        // file only once the writing has ended.
        LCSV_Release();
        return path;
    }
    // A file of the given lines, each ended by CR LF, in UTF-16LE with the mark.
    std::wstring WriteLines(const std::vector<std::wstring>& lines) {
        std::wstring text;
        for (const std::wstring& line : lines) {
            text += line + L"\r\n";
        }
        folders_.WriteFile("lines.csv", "\xFF\xFE" + WideToUtf16Le(text));
        // The name is the same for each call, so a test has to import one file before it writes
        // the next.
        return Path("lines.csv");
    }

    vexa::test::TempFolders folders_;
};

TEST_F(SmsCsvFile, WritesTheMarkHeaderAndLinesAsUtf16WithCrLf) {
    auto message =
        Message(ShortMsg::kInbox, L"10086", L"a,\"b\"\U0001F600", At(2024, 3, 9, 7, 8, 9));
    const std::wstring path = Write({message.get()});
    // Only the cell with a comma and quotes is quoted, and its inner quotes are doubled: a,"b"
    // becomes "a,""b""". The other cells are written bare.
    const std::wstring expected =
        L"Message box,Phone number,Time,Message content\r\n"
        L"Inbox,10086,2024-03-09 07:08:09,\"a,\"\"b\"\"\U0001F600\"\r\n";
    const std::string bytes = vexa::test::TempFolders::ReadFile(WideToUtf8(path));
    EXPECT_EQ(bytes, "\xFF\xFE" + WideToUtf16Le(expected));
    // The emoji is one surrogate pair: D83D DE00.
    EXPECT_NE(bytes.find("\x3D\xD8\x00\xDE"), std::string::npos);
}

// Shows what a round trip keeps and what it changes. The first text holds a comma, quotes, a line
// break and a surrogate pair, and still has to come back as one message and not as two lines.
TEST_F(SmsCsvFile, ReadsBackNumberTextDateAndBox) {
    const wchar_t* const tricky = L"逗号, \"引号\"\r\n下一行 \U0001F600";
    std::vector<std::unique_ptr<ShortMsg>> messages;
    messages.push_back(
        Message(ShortMsg::kInbox, L"+8613800000000", tricky, At(2012, 12, 5, 9, 5, 0)));
    messages.push_back(Message(ShortMsg::kSent, L"10086", L"sent", At(2020, 1, 2, 3, 4, 5)));
    messages.push_back(Message(ShortMsg::kDraft, L"", L"  draft  ", At(2021, 6, 7, 8, 9, 10)));
    messages.push_back(Message(ShortMsg::kOutbox, L"95555", L"waiting", At(2022, 2, 2, 2, 2, 2)));
    messages.push_back(Message(ShortMsg::kFailed, L"12345", L"failed", At(2023, 3, 3, 3, 3, 3)));
    std::vector<ShortMsg*> raw;
    for (auto& m : messages) {
        raw.push_back(m.get());
    }
    CMsgImAndExport file;
    ASSERT_TRUE(file.ImportMsg(Write(raw)));
    ASSERT_EQ(file.GetMsgCount(), 5);
    // Five statuses go out but only three come back: an outbox message returns as sent and a
    // failed one as draft, because the file stores just the box text.
    const ShortMsg::Status statuses[] = {ShortMsg::kInbox, ShortMsg::kSent, ShortMsg::kDraft,
                                         ShortMsg::kSent, ShortMsg::kDraft};
    // The draft went out as "  draft  ": the import cuts the trailing blanks and keeps the leading
    // ones.
    const wchar_t* const texts[] = {tricky, L"sent", L"  draft", L"waiting", L"failed"};
    for (int i = 0; i < 5; ++i) {
        ShortMsg read;
        ASSERT_TRUE(file.GetMsgItem(&read, i));
        EXPECT_EQ(read.GetStatus(), statuses[i]) << i;
        EXPECT_STREQ(read.GetNumber(), messages[i]->GetNumber());
        EXPECT_STREQ(read.GetMessageW(), texts[i]);
        EXPECT_EQ(read.GetDateLong(), messages[i]->GetDateLong()) << i;
    }
    // Index 5 is one past the last of the five messages, and reading there reports failure.
    ShortMsg beyond;
    EXPECT_FALSE(file.GetMsgItem(&beyond, 5));
}

TEST_F(SmsCsvFile, HeadersOfOtherProgramsAndTheirRows) {
    CMsgImAndExport file;
    ASSERT_TRUE(file.ImportMsg(WriteLines({L"Box,Number,Time,Msg", L"", L"Inbox,10086", L"",
                                           L"Outbox,95555,2012-12-05 09:05:00,hi  "})));
    ASSERT_EQ(file.GetMsgCount(), 2);  // empty lines add no row
    // This row has two cells under four headers. The cells that it lacks do not reject it: the
    // text reads as empty, and number and status still come from the cells present.
    ShortMsg shortRow;
    ASSERT_TRUE(file.GetMsgItem(&shortRow, 0));
    EXPECT_STREQ(shortRow.GetNumber(), L"10086");
    EXPECT_STREQ(shortRow.GetMessageW(), L"");
    EXPECT_EQ(shortRow.GetStatus(), ShortMsg::kInbox);
    ShortMsg full;
    ASSERT_TRUE(file.GetMsgItem(&full, 1));
    EXPECT_STREQ(full.GetMessageW(), L"hi");
    EXPECT_EQ(full.GetStatus(), ShortMsg::kSent);

    // A box column after the number decides the status itself.
    ASSERT_TRUE(file.ImportMsg(WriteLines({L"Number,Box", L",Inbox"})));
    ShortMsg boxLast;
    ASSERT_TRUE(file.GetMsgItem(&boxLast, 0));
    EXPECT_EQ(boxLast.GetStatus(), ShortMsg::kInbox);

    // None of these first lines names a known column; for "message,number" the letter case is what
    // rules it out. A refused import also leaves no messages behind from the import that succeeded
    // before it.
    for (const wchar_t* refused : {L"message,number", L"Date,Text", L""}) {
        EXPECT_FALSE(file.ImportMsg(WriteLines({refused, L"1,2"})));
        EXPECT_EQ(file.GetMsgCount(), 0);
    }
    // A file that does not exist and one without a single byte are both refused.
    EXPECT_FALSE(file.ImportMsg(Path("missing.csv")));
    folders_.WriteFile("empty.csv", "");
    EXPECT_FALSE(file.ImportMsg(Path("empty.csv")));
}

// The three rows cover one-digit date parts, a date far ahead that is taken as it stands, and a
// word that is no time. The last one still yields a message, dated with the current local time.
TEST_F(SmsCsvFile, UnreadableTimesBecomeNowAndUnpaddedOnesAreRead) {
    CMsgImAndExport file;
    ASSERT_TRUE(file.ImportMsg(
        WriteLines({L"Time,Msg", L"2012/12/5 9:05:00,a", L"2035-01-01 00:00:00,b", L"soon,c"})));
    ShortMsg unpadded;
    ASSERT_TRUE(file.GetMsgItem(&unpadded, 0));
    EXPECT_EQ(unpadded.GetDate().wDay, 5);
    EXPECT_EQ(unpadded.GetDate().wMinute, 5);
    ShortMsg late;
    ASSERT_TRUE(file.GetMsgItem(&late, 1));
    EXPECT_EQ(late.GetDate().wYear, 2035);
    SYSTEMTIME now{};
    GetLocalTime(&now);
    ShortMsg unreadable;
    ASSERT_TRUE(file.GetMsgItem(&unreadable, 2));
    // Only the year is compared, as the clock has moved on between the import and the reading
    // above.
    EXPECT_EQ(unreadable.GetDate().wYear, now.wYear);
}

// InitCSV gets no path and so succeeds; the missing folder shows only when ExportMsg tries to
// create the file. The release still follows, although no file was opened.
TEST_F(SmsCsvFile, AWriteIntoAMissingFolderFails) {
    CMsgImAndExport file;
    ASSERT_TRUE(file.InitCSV());
    EXPECT_FALSE(file.ExportMsg(Path("no/such/folder/msg.csv")));
    LCSV_Release();
}

}  // namespace
