// The message import and export runs against the simulated sample phone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/files/backup/mms_record.h"
#include "app/messages/files/message_export.h"
#include "app/messages/files/message_import.h"
#include "app/messages/tests/messages_phone.h"
#include "common/mms.h"
#include "phonesim/modules/mms_pdu.h"
#include "platform/base/text_convert.h"

namespace vexa::messages {
namespace {

using vexa::text::Utf8ToWide;
using vexa::text::WideToUtf16Le;
using vexa::text::WideToUtf8;

// Binary mode keeps CR LF and the byte-order mark as they are. A file that cannot be opened reads
// as an empty string, so the comparison fails instead of the read.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Compares with a golden file; a differing result is left in build/artifacts for a look.
void ExpectGolden(const std::string& actual, const char* name) {
    const std::string expected = ReadBytes(std::string(MESSAGE_FILES_GOLDEN) + "/" + name);
    if (actual != expected) {
        std::filesystem::create_directories("artifacts");
        std::ofstream(std::string("artifacts/") + name, std::ios::binary) << actual;
    }
    EXPECT_EQ(actual, expected) << name;
}

// Prepares the simulated phone and a folder for test files, and offers helpers that look at the
// phone's store directly, so the results are checked on the phone and not in the cache of the
// session.
class MessageTransfer : public test::MessagesPhoneTest {
  protected:
    MessageTransfer() : MessagesPhoneTest("127.0.0.147") {}

    void SetUp() override {
        // Times in the files are local: the golden files are written in UTC.
        setenv("TZ", "UTC", 1);
        // The C library may keep the old zone until tzset is called. Both steps come before the
        // base set-up so that it already runs in UTC.
        tzset();
        MessagesPhoneTest::SetUp();
    }

    std::wstring Path(const std::string& name) const {
        return Utf8ToWide(folders_.root() + "/" + name);
    }
    std::wstring WriteCsv(const std::string& name, const std::wstring& text) {
        // The byte-order mark is put in front as raw bytes, because the conversion gets the bare
        // text.
        folders_.WriteFile(name, "\xFF\xFE" + WideToUtf16Le(text));
        return Path(name);
    }
    std::size_t PhoneSmsCount() {
        // The lock is held until the count has been taken, here and in the other helpers that
        // touch the store.
        auto lock = phone_.Store().Lock();
        return phone_.Store().Section<phonesim::SmsSection>().Messages().size();
    }
    std::size_t PhoneMmsCount() {
        auto lock = phone_.Store().Lock();
        return phone_.Store().Section<phonesim::MmsSection>().Messages().size();
    }
    // Returns the id the store gave the message, which the tests use to select or remove it later.
    std::int64_t AddTextMms(const std::string& to, const std::string& text, std::uint8_t box) {
        auto lock = phone_.Store().Lock();
        phonesim::StoredMms message;
        message.box = box;
        message.body = phonesim::EncodeTextMms({"subject", "10086", to, 1700000000}, text);
        return phone_.Store().Section<phonesim::MmsSection>().Store(std::move(message)).id;
    }

    // Runs an SMS CSV import as the page does: header, count, records.
    ImportRun ImportCsv(const std::wstring& path, int& total) {
        CCsvFileReaderEx reader;
        // EXPECT is used because ASSERT returns without a value and does not compile in a function
        // that returns one.
        EXPECT_TRUE(reader.SetFilePath(path));
        std::wstring header;
        EXPECT_TRUE(reader.GetNextLine(header));
        SmsCsvColumns columns;
        EXPECT_TRUE(LocateSmsCsvColumns(header, columns));
        // Counting comes after the header was read and before the import: the reader's position
        // then stands at the first message, and the count leaves it there.
        total = CountSmsCsvRecords(reader);
        ImportRun run;
        ImportSmsCsvRecords(reader, columns, *session_->GetShortMsgSystem(), run);
        return run;
    }
};

TEST_F(MessageTransfer, CsvColumnsNeedTheTimeColumn) {
    SmsCsvColumns columns;
    // The names are in another order than the suite writes and use the short aliases, so the
    // positions must come from the names.
    EXPECT_TRUE(LocateSmsCsvColumns(L"Number,Message,Time,Box,Time", columns));
    EXPECT_EQ(columns.box, 3);
    EXPECT_EQ(columns.number, 0);
    EXPECT_EQ(columns.time, 4);  // a later cell of the same kind wins
    EXPECT_EQ(columns.content, 1);
    // Three known columns do not help when the time column is missing.
    EXPECT_FALSE(LocateSmsCsvColumns(L"Message box,Phone number,Message content", columns));
    // Here no cell is known at all.
    EXPECT_FALSE(LocateSmsCsvColumns(L"When,Who", columns));
}

TEST_F(MessageTransfer, CsvImportStoresBatchesAndCountsEmptyRowsAsFailed) {
    // The phone starts without messages so that the counts below are exact.
    RemoveAllSms();
    std::wstring text = L"Message box,Phone number,Time,Message content\r\n";
    for (int i = 0; i < 65; ++i) {
        // Each text holds a comma, doubled quotes and a line break inside a quoted cell, the cases
        // a plain split at commas or lines would get wrong. The numbers run from 13800001000
        // upwards.
        text += L"Inbox,1380000" + std::to_wstring(1000 + i) + L",2023-05-06 07:08:09,\"第" +
                std::to_wstring(i) + L"条, \"\"quoted\"\"\r\nsecond line\"\r\n";
        // The row of empty cells follows the 41st message and so falls into the second batch.
        if (i == 40) {
            text += L",,,\r\n";
        }
    }
    int total = 0;
    std::vector<int> progress;
    CCsvFileReaderEx reader;
    ASSERT_TRUE(reader.SetFilePath(WriteCsv("import.csv", text)));
    std::wstring header;
    ASSERT_TRUE(reader.GetNextLine(header));
    SmsCsvColumns columns;
    ASSERT_TRUE(LocateSmsCsvColumns(header, columns));
    total = CountSmsCsvRecords(reader);
    EXPECT_EQ(total, 66);  // records, not lines: each text holds a line break
    ImportRun run;
    run.progress = [&progress](int processed) { progress.push_back(processed); };
    ImportSmsCsvRecords(reader, columns, *session_->GetShortMsgSystem(), run);
    EXPECT_EQ(run.done, 65);
    EXPECT_FALSE(run.stopped);
    // The first call comes after 30 messages. The second batch adds 30 and the empty row 1, which
    // makes 61, and the last five messages give 66.
    EXPECT_EQ(progress, (std::vector<int>{30, 61, 66}));
    ASSERT_EQ(PhoneSmsCount(), 65u);
    auto lock = phone_.Store().Lock();
    const auto& stored = phone_.Store().Section<phonesim::SmsSection>().Messages();
    // The doubled quotes are single again, and the line break inside the cell is kept as CR LF.
    EXPECT_EQ(stored.begin()->second.text, "第0条, \"quoted\"\r\nsecond line");
    EXPECT_EQ(stored.begin()->second.number, "13800001000");
    EXPECT_EQ(stored.begin()->second.status, phonesim::kSmsInbox);
}

TEST_F(MessageTransfer, CsvImportStopsWhenAskedAndKeepsWhatWasStored) {
    RemoveAllSms();
    // Without box and number columns the rows are still accepted, since time and text are enough
    // for a message.
    std::wstring text = L"Time,Msg\r\n";
    for (int i = 0; i < 40; ++i) {
        text += L"2023-05-06 07:08:09,m" + std::to_wstring(i) + L"\r\n";
    }
    CCsvFileReaderEx reader;
    ASSERT_TRUE(reader.SetFilePath(WriteCsv("stop.csv", text)));
    std::wstring header;
    ASSERT_TRUE(reader.GetNextLine(header));
    SmsCsvColumns columns;
    ASSERT_TRUE(LocateSmsCsvColumns(header, columns));
    int lines = 0;
    ImportRun run;
    // The answer is true on the 35th call and false on later ones, so a run that did not stop at
    // once would store all 40 messages.
    run.shouldStop = [&lines] { return ++lines == 35; };
    ImportSmsCsvRecords(reader, columns, *session_->GetShortMsgSystem(), run);
    EXPECT_TRUE(run.stopped);
    // At the 35th record 30 messages are already stored and five wait in the batch; these five are
    // sent before the run ends.
    EXPECT_EQ(run.done, 35);  // the first batch and the rest of the second
    EXPECT_EQ(PhoneSmsCount(), 35u);
}

TEST_F(MessageTransfer, HeaderOnlyCsvHasNothingToImport) {
    // Starting at -1 shows that the 0 comes from the count and not from the initial value.
    int total = -1;
    const ImportRun run = ImportCsv(WriteCsv("header.csv", L"Time,Msg\r\n"), total);
    EXPECT_EQ(total, 0);
    EXPECT_EQ(run.done, 0);
}

TEST_F(MessageTransfer, ExportWritesCsvAndMmsThatImportBack) {
    RemoveAllSms();
    RemoveAllMms();
    // The three texts cover what the file has to carry: a comma with quotes, a line break, and an
    // emoji that takes two UTF-16 units.
    const std::int64_t inbox =
        AddSms("10086", "你好, \"world\"", 1700000000000, phonesim::kSmsInbox);
    const std::int64_t failed =
        AddSms("95555", "line1\r\nline2", 1700000001000, phonesim::kSmsFailed);
    const std::int64_t outbox =
        AddSms("+8613800000000", "\xF0\x9F\x98\x80", 1700000002000, phonesim::kSmsOutbox);
    const std::int64_t textMms = AddTextMms("13900000000", "hello", 5);
    const std::int64_t lostMms = AddTextMms("13900000001", "gone", 1);
    // Loaded after all messages were added, so the session knows both multimedia messages before
    // one of them disappears from the phone.
    LoadPhoneData();
    {
        // The phone loses one MMS after the list was read: its body cannot be fetched.
        auto lock = phone_.Store().Lock();
        phone_.Store().Section<phonesim::MmsSection>().Remove(lostMms);
    }
    // Short and multimedia messages are mixed to show that each goes to its own file in the order
    // of the selection. The last two ids are not known to the session.
    const std::vector<MessageSelection> selection = {
        {static_cast<std::uint64_t>(inbox), 0},
        {static_cast<std::uint64_t>(textMms), 1},
        {static_cast<std::uint64_t>(failed), 0},
        {static_cast<std::uint64_t>(lostMms), 1},
        {static_cast<std::uint64_t>(outbox), 0},
        {987654321, 0},
        {987654322, 1},
    };
    // The extension of the chosen name is dropped, so "backup.txt" leads to "backup.CSV" and
    // "backup.Mms".
    const std::wstring base = ExportBasePath(Path("backup.txt"));
    EXPECT_EQ(ExportFileNames(base, selection),
              (std::vector<std::wstring>{Path("backup.CSV"), Path("backup.Mms")}));
    const ExportResult result = ExportMessages(selection, base, session_->GetShortMsgSystem(),
                                               session_->GetMediaMsgSystem());
    EXPECT_FALSE(result.failed);
    // The seven selected entries add up: 3 short messages, 2 multimedia messages and 2 skipped
    // ids. The multimedia message lost on the phone still counts as written, because it is cached.
    EXPECT_EQ(result.smsWritten, 3);
    EXPECT_EQ(result.mmsWritten, 2);
    EXPECT_EQ(result.skipped, 2);
    ExpectGolden(ReadBytes(folders_.root() + "/backup.CSV"), "three_messages.CSV");
    ExpectGolden(ReadBytes(folders_.root() + "/backup.Mms"), "two_records.Mms");
    // The cached failed MMS keeps its box.
    EXPECT_EQ(session_->GetMediaMsgSystem()->FindMMSById(textMms)->GetBox(), 5);

    // Emptied again so that the statuses read below belong to imported messages.
    RemoveAllSms();
    int total = 0;
    const ImportRun sms = ImportCsv(Path("backup.CSV"), total);
    EXPECT_EQ(total, 3);
    EXPECT_EQ(sms.done, 3);
    {
        auto lock = phone_.Store().Lock();
        std::vector<std::uint8_t> statuses;
        for (const auto& [id, message] :
             phone_.Store().Section<phonesim::SmsSection>().Messages()) {
            statuses.push_back(message.status);
        }
        // The inbox message returns as 1. The failed one was written as "Drafts" and returns as 3,
        // and the outbox one was written as "Outbox" and returns as sent, 2.
        EXPECT_EQ(statuses, (std::vector<std::uint8_t>{1, 3, 2}));
    }

    // The multimedia messages are not removed here, so the check compares the growth of the store
    // with the number the run reports.
    const std::size_t before = PhoneMmsCount();
    CPackageStream stream;
    std::uint32_t count = 0;
    ASSERT_TRUE(OpenMmsFile(Path("backup.Mms"), stream, count));
    EXPECT_EQ(count, 2u);
    ImportRun mms;
    ImportMmsRecords(stream, count, *session_->GetMediaMsgSystem(), mms);
    EXPECT_GE(mms.done, 1);  // the phone may refuse the record without a body
    EXPECT_EQ(PhoneMmsCount(), before + static_cast<std::size_t>(mms.done));
}

TEST_F(MessageTransfer, OnlyMmsSelectedWritesNoCsv) {
    RemoveAllMms();
    const std::int64_t id = AddTextMms("13900000000", "hello", 1);
    LoadPhoneData();
    const std::vector<MessageSelection> selection = {{static_cast<std::uint64_t>(id), 1}};
    const ExportResult result = ExportMessages(
        selection, Path("only"), session_->GetShortMsgSystem(), session_->GetMediaMsgSystem());
    // With no short message selected there is no ".CSV" at all, neither on disk nor in the list of
    // names.
    EXPECT_EQ(result.smsWritten, 0);
    EXPECT_EQ(result.mmsWritten, 1);
    EXPECT_FALSE(std::filesystem::exists(folders_.root() + "/only.CSV"));
    EXPECT_TRUE(std::filesystem::exists(folders_.root() + "/only.Mms"));
    EXPECT_EQ(ExportFileNames(Path("only"), selection),
              (std::vector<std::wstring>{Path("only.Mms")}));

    // A folder that does not exist: the failure is reported.
    const ExportResult failed =
        ExportMessages(selection, Path("missing/only"), session_->GetShortMsgSystem(),
                       session_->GetMediaMsgSystem());
    EXPECT_TRUE(failed.failed);
    // The message was cached and could be exported, but it does not count as written when its file
    // could not be created.
    EXPECT_EQ(failed.mmsWritten, 0);
}

TEST_F(MessageTransfer, ShortOrLyingMmsFilesStopAndCountTheRestAsFailed) {
    RemoveAllMms();
    const std::int64_t id = AddTextMms("13900000000", "hello", 1);
    LoadPhoneData();
    // One real record is taken as bytes, and the cases below are built from it by cutting and
    // appending.
    CPackageStream record;
    vexa::backup::WriteMmsRecord(record, *session_->GetMediaMsgSystem()->FindMMSById(id), 1);
    // The bytes are copied into a string of their own, so they stay usable when the cases clear
    // the phone's messages.
    const std::string one(reinterpret_cast<const char*>(record.GetBuffer()), record.GetLength());
    auto file = [&](std::uint32_t count, const std::string& rest) {
        // The count stands at the front with its highest byte first: 100 is written as 00 00 00
        // 64.
        const char head[4] = {static_cast<char>(count >> 24), static_cast<char>(count >> 16),
                              static_cast<char>(count >> 8), static_cast<char>(count)};
        folders_.WriteFile("lying.Mms", std::string(head, 4) + rest);
        return Path("lying.Mms");
    };
    // Each case gives the declared count, the bytes behind it and the number of messages expected
    // on the phone. In the third case the good first record stays stored although the second ends
    // the run.
    const struct {
        std::uint32_t count;
        std::string rest;
        int done;
    } cases[] = {
        {100, one, 0},                          // the count cannot fit: nothing is tried
        {1, one.substr(0, one.size() - 1), 0},  // a record cut short
        {2, one + std::string("\x01\0\0\0", 4) + std::string(10, '\0'), 1},  // 16 MiB length
        {0, "", 0},
    };
    for (const auto& c : cases) {
        // Cleared before each case, so that a message stored by an earlier case does not carry
        // over.
        RemoveAllMms();
        CPackageStream stream;
        std::uint32_t count = 0;
        // Opening succeeds for all four files, even for those whose count is too high, because it
        // reads no more than the count. The records are checked during the import.
        ASSERT_TRUE(OpenMmsFile(file(c.count, c.rest), stream, count));
        EXPECT_EQ(count, c.count);
        ImportRun run;
        ImportMmsRecords(stream, count, *session_->GetMediaMsgSystem(), run);
        EXPECT_EQ(run.done, c.done) << c.count;
        // A record that cannot be read ends the run without marking it stopped; that mark is for a
        // run that was asked to stop.
        EXPECT_FALSE(run.stopped);
    }
    CPackageStream stream;
    std::uint32_t count = 0;
    // Two bytes are too few for the four-byte count, so this file is refused on opening, as is one
    // that does not exist.
    folders_.WriteFile("short.Mms", std::string(2, '\0'));
    EXPECT_FALSE(OpenMmsFile(Path("short.Mms"), stream, count));
    EXPECT_FALSE(OpenMmsFile(Path("none.Mms"), stream, count));
}

}  // namespace
}  // namespace vexa::messages
