/*
 * Checks the conversions of single CSV cells that the SMS import and export rest on: header cell
 * to column kind, box text to message status and back, time text to SYSTEMTIME, and the cutting of
 * trailing blanks. The longer tests run a table of literal cells through one function and print
 * the failing cell as UTF-8. The tests share no state, so they can run in any order.
 */
#include "app/messages/files/sms_csv_cells.h"

#include <gtest/gtest.h>

#include "platform/base/text_convert.h"

namespace vexa::messages {
namespace {

// A header cell has to match as a whole. "Box" and "Number" each name a column, but "Box|Number"
// names none, and "message" fails where "Message" succeeds.
TEST(SmsCsvCells, HeaderNamesMatchTheirColumnsCaseSensitively) {
    const struct {
        const wchar_t* cell;
        int kind;
    } cases[] = {
        {L"Message box", kSmsCsvBox}, {L"Box", kSmsCsvBox},
        {L"Message Box", kSmsCsvBox}, {L"Phone number", kSmsCsvNumber},
        {L"Number", kSmsCsvNumber},   {L"移动电话", kSmsCsvNumber},
        {L"Time", kSmsCsvTime},       {L"Msg", kSmsCsvContent},
        {L"Message", kSmsCsvContent}, {L"Message content", kSmsCsvContent},
        {L"message", kSmsCsvNone},    {L"time", kSmsCsvNone},
        {L"Box|Number", kSmsCsvNone}, {L"", kSmsCsvNone},
        {L"Date", kSmsCsvNone},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MatchSmsCsvHeader(c.cell), c.kind) << vexa::text::WideToUtf8(c.cell);
    }
}

TEST(SmsCsvCells, BoxTextsBothWays) {
    EXPECT_EQ(SmsStatusFromBoxText(L"Inbox"), vexa::ShortMsg::kInbox);
    EXPECT_EQ(SmsStatusFromBoxText(L"收件箱"), vexa::ShortMsg::kInbox);
    for (const wchar_t* sent : {L"已发信息", L"Sentbox", L"Send box", L"发件箱", L"Outbox"}) {
        EXPECT_EQ(SmsStatusFromBoxText(sent), vexa::ShortMsg::kSent);
    }
    // A text that names no known box falls back to draft instead of failing. The match is exact,
    // so "inbox" and "Inbox " with its trailing space end up here too.
    for (const wchar_t* draft : {L"Drafts", L"草稿箱", L"", L"inbox", L"Inbox "}) {
        EXPECT_EQ(SmsStatusFromBoxText(draft), vexa::ShortMsg::kDraft);
    }
    EXPECT_EQ(SmsBoxTextForFile(4), L"Outbox");
    // The two directions out differ for 5: the file text is empty, while the export text is
    // "Drafts". The export also tells values outside its range (0 and 6) apart by returning no
    // text.
    EXPECT_EQ(SmsBoxTextForFile(5), L"");
    EXPECT_EQ(SmsBoxTextForExport(5), std::optional<std::wstring>(L"Drafts"));
    EXPECT_EQ(SmsBoxTextForExport(0), std::nullopt);
    EXPECT_EQ(SmsBoxTextForExport(6), std::nullopt);
}

TEST(SmsCsvCells, TimeTexts) {
    const struct {
        const wchar_t* text;
        bool readable;
        // Compared only when readable is true; the refused rows just fill them with zeros.
        int year, month, day, hour, minute, second;
    } cases[] = {
        {L"2012-12-05 09:05:00", true, 2012, 12, 5, 9, 5, 0},
        {L"20121205090501", true, 2012, 12, 5, 9, 5, 1},
        {L"2012/12/5 9:05:00", true, 2012, 12, 5, 9, 5, 0},
        {L"2012/1/1 1:05:00", true, 2012, 1, 1, 1, 5, 0},
        {L"2012\\3\\4 5:06", true, 2012, 3, 4, 5, 6, 0},
        {L"2031-01-01 00:00:00", true, 2031, 1, 1, 0, 0, 0},
        {L"9999-12-31 23:59:59", true, 9999, 12, 31, 23, 59, 59},
        {L"20121205", true, 2012, 12, 5, 0, 0, 0},
        {L"1899-12-31 00:00:00", false, 0, 0, 0, 0, 0, 0},
        {L"2012-13-05 09:05:00", false, 0, 0, 0, 0, 0, 0},
        {L"2012-12-05 24:00:00", false, 0, 0, 0, 0, 0, 0},
        {L"yesterday", false, 0, 0, 0, 0, 0, 0},
        {L"", false, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const std::optional<SYSTEMTIME> time = ParseSmsTime(c.text);
        ASSERT_EQ(time.has_value(), c.readable) << vexa::text::WideToUtf8(c.text);
        if (time) {
            // Both sides go through FormatSmsTime, so a field that it does not print cannot fail
            // the test. The 0 after the month is the weekday, which SYSTEMTIME keeps between month
            // and day.
            EXPECT_EQ(FormatSmsTime(*time),
                      FormatSmsTime(
                          SYSTEMTIME{static_cast<WORD>(c.year), static_cast<WORD>(c.month), 0,
                                     static_cast<WORD>(c.day), static_cast<WORD>(c.hour),
                                     static_cast<WORD>(c.minute), static_cast<WORD>(c.second), 0}));
        }
    }
}

// Leading blanks belong to the message and stay. Space, tab, CR and LF at the end go, so a text of
// blanks alone becomes empty.
TEST(SmsCsvCells, OnlyTrailingSpaceIsCut) {
    EXPECT_EQ(TrimTrailingSpace(L"  hi \t\r\n"), L"  hi");
    EXPECT_EQ(TrimTrailingSpace(L" \n"), L"");
}

}  // namespace
}  // namespace vexa::messages
