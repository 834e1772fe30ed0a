/*
 * Pins the byte format of the record kinds and checks that the readers take back what the writers
 * produce and refuse what breaks the bounds. Data goes through a CPackageStream: writers append,
 * the position is moved to the start, and readers then advance it, so a reader that takes one byte
 * too many or too few upsets the next record. Numbers are big-endian, and texts and blobs carry a
 * 4-byte length in front. The last test moves streams through SaveStreamToFile and
 * LoadStreamFromFile.
 */
#include "app/files/backup/backup_records.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/files/backup/mms_record.h"
#include "app/files/backup/record_stream_file.h"
#include "platform/base/text_convert.h"
#include "testsupport/temp_folders.h"

namespace {

using vexa::test::TempFolders;

// A stream of n bytes gives 3 * n - 1 characters, two digits per byte and a blank between; from
// skips leading bytes. The output does not depend on the read position.
std::string Hex(const CPackageStream& stream, std::size_t from = 0) {
    static const char* kDigits = "0123456789abcdef";
    std::string hex;
    for (std::size_t i = from; i < stream.GetLength(); ++i) {
        if (!hex.empty()) {
            hex += ' ';
        }
        hex += kDigits[stream.GetBuffer()[i] >> 4];
        hex += kDigits[stream.GetBuffer()[i] & 15];
    }
    return hex;
}

// Belongs between the last write and the first read; returning the reference lets it stand as an
// argument of Read.
CPackageStream& Rewound(CPackageStream& stream) {
    stream.SeekToBegin();
    return stream;
}

const unsigned char kIcon[] = {0x89, 'P', 'N', 'G'};

TEST(BackupRecords, GoldenBytes) {
    {
        // Title and URL each take a length of 1 and one byte, visits take four bytes, and the last
        // twelve bytes are the zero lengths of three unset icons.
        vexa::Bookmark bookmark;
        bookmark.SetTitle(L"T");
        bookmark.SetUrl(L"U");
        bookmark.SetVisits(5);
        CPackageStream stream;
        CWebMarkExport().Write(stream, bookmark);
        EXPECT_EQ(Hex(stream),
                  "00 00 00 01 54 00 00 00 01 55 "
                  "00 00 00 05 00 00 00 00 00 00 00 00 00 00 00 00");
        vexa::Bookmark read;
        ASSERT_TRUE(CWebMarkExport().Read(Rewound(stream), read));
        EXPECT_EQ(read.GetFavIcon(), nullptr);
        EXPECT_EQ(read.GetTouchIcon(), nullptr);
    }
    {
        vexa::Calendar event;
        event.SetTitle(L"");
        event.SetStartTime(std::uint64_t{1000});
        event.SetEndTime(std::uint64_t{2000});
        event.AddReminder({7, 9, 15});
        // The id needs 33 bits and is written as its low 32, giving 00 00 00 08. In each 20-byte
        // reminder the event id comes first in eight bytes, then four zero bytes, the offset (-1
        // is ff ff ff ff) and the id.
        event.AddReminder({0x100000008ull, 9, -1});
        CPackageStream stream;
        // From byte 29 the comparison covers the count and two reminders: 4 + 2 * 20 = 44 bytes,
        // or 131 characters of hex.
        CCalendarExport().Write(stream, event);
        // Three empty texts (12), two times (16), all-day (1), then the reminder count.
        EXPECT_EQ(Hex(stream, 29).substr(0, (4 + 2 * 20) * 3 - 1),
                  "00 00 00 02 "
                  "00 00 00 00 00 00 00 09 00 00 00 00 00 00 00 0f 00 00 00 07 "
                  "00 00 00 00 00 00 00 09 00 00 00 00 ff ff ff ff 00 00 00 08");
    }
    {
        // The blob without data still writes a length of 0, whereas type 7 ends after the type
        // field with no value at all.
        vexa::Preference setting;
        setting.SetType(3);
        vexa::PreferenceValue blob;
        blob.SetId(1);
        blob.SetValueType(vexa::PreferenceValue::value_blob);
        vexa::PreferenceValue other;
        other.SetId(2);
        other.SetValueType(7);
        setting.AddSubValueItem(&blob);
        setting.AddSubValueItem(&other);
        CPackageStream stream;
        CSysSettingExport().Write(stream, setting);
        EXPECT_EQ(Hex(stream),
                  "00 00 00 03 00 00 00 02 00 00 00 01 00 00 00 04 00 00 00 00 "
                  "00 00 00 02 00 00 00 07");
    }
    {
        CPackageStream stream;
        stream.WriteInt32(0);
        EXPECT_EQ(Hex(stream), "00 00 00 00");
        // Starts at 9 so that the 0 below must come from the call.
        std::uint32_t count = 9;
        EXPECT_TRUE(vexa::backup::ReadRecordCount(Rewound(stream), 1, count));
        EXPECT_EQ(count, 0u);
    }
}

TEST(BackupRecords, EveryKindRoundTrips) {
    // All five kinds share this stream, one record after another, and are read in the order
    // written.
    CPackageStream stream;
    vexa::Bookmark bookmark;
    bookmark.SetTitle(L"新闻");
    bookmark.SetUrl(L"http://example.com/");
    bookmark.SetVisits(42);
    bookmark.SetThumbIcon(kIcon, sizeof(kIcon));
    CWebMarkExport().Write(stream, bookmark);

    vexa::Calendar event;
    event.SetTitle(L"会议");
    event.SetLocation(L"Room 1");
    // A null text is stored as an empty one, and the reader gives back an empty string.
    event.SetDescr(nullptr);
    event.SetStartTime(std::uint64_t{1700000000000});
    event.SetEndTime(std::uint64_t{1700003600000});
    event.SetAllDay(true);
    event.AddReminder({3, 4, 10});
    event.SetRepeatRule(L"FREQ=WEEKLY;WKST=SU;BYDAY=MO");
    event.SetEventTimeZoneString(L"Asia/Shanghai");
    CCalendarExport().Write(stream, event);

    vexa::Preference setting;
    setting.SetType(-2);
    // fill has to call the setter that fits the type, as the type decides which form of value the
    // record stores.
    const auto addValue = [&](std::uint32_t id, std::uint32_t type, auto fill) {
        vexa::PreferenceValue value;
        value.SetId(id);
        value.SetValueType(type);
        fill(value);
        setting.AddSubValueItem(&value);
    };
    addValue(1, 1, [](vexa::PreferenceValue& v) { v.SetByteValue(0xAB); });
    // The top bit is set, so a sign extension would show; the long value below needs 33 bits.
    addValue(2, 2, [](vexa::PreferenceValue& v) { v.SetIntValue(0xDEADBEEF); });
    addValue(3, 3, [](vexa::PreferenceValue& v) { v.SetStringValue(L"铃声"); });
    addValue(4, 4, [](vexa::PreferenceValue& v) { v.SetBlobValue(kIcon, sizeof(kIcon)); });
    addValue(5, 5, [](vexa::PreferenceValue& v) { v.SetLongValue(0x123456789ull); });
    addValue(6, 6, [](vexa::PreferenceValue& v) { v.SetBoolValue(true); });
    CSysSettingExport().Write(stream, setting);

    vexa::Clock alarm;
    alarm.SetHour(7);
    alarm.SetMinite(30);
    alarm.SetDaysofWeek(0x1F);
    alarm.SetAlertOpen(true);
    alarm.SetAlertType(2);
    alarm.SetTitle(L"起床");
    alarm.SetSnoose(10);
    alarm.SetAlertAutioPath(L"/system/media/audio/alarms/a.ogg");
    alarm.SetVolume(80);
    CClockExport().Write(stream, alarm);

    vexa::MMS mms;
    const std::uint8_t body[] = {0x8C, 0x84, 0x98, 'x'};
    mms.SetAffix(body, sizeof(body));
    mms.SetId(99);
    mms.SetStatus(1);
    vexa::backup::WriteMmsRecord(stream, mms, 2);

    Rewound(stream);
    vexa::Bookmark b;
    ASSERT_TRUE(CWebMarkExport().Read(stream, b));
    EXPECT_STREQ(b.GetTitle(), L"新闻");
    EXPECT_STREQ(b.GetUrl(), L"http://example.com/");
    EXPECT_EQ(b.GetVisits(), 42u);
    ASSERT_EQ(b.GetThumbIconSize(), sizeof(kIcon));
    EXPECT_EQ(b.GetThumbIcon()[0], 0x89);
    EXPECT_EQ(b.GetFavIcon(), nullptr);

    vexa::Calendar c;
    ASSERT_TRUE(CCalendarExport().Read(stream, c));
    EXPECT_STREQ(c.GetTitle(), L"会议");
    EXPECT_STREQ(c.GetDescr(), L"");
    EXPECT_EQ(c.GetU8StartTime(), 1700000000000u);
    EXPECT_EQ(c.GetU8EndTime(), 1700003600000u);
    EXPECT_TRUE(c.IsAllDay());
    ASSERT_EQ(c.GetReminderCount(), 1);
    EXPECT_EQ(c.GetReminder(0).id, 3u);
    EXPECT_EQ(c.GetReminder(0).eventId, 4u);
    EXPECT_EQ(c.GetReminder(0).offset, 10);
    // Compared with what event holds rather than with the literal, so the record is tested and not
    // how SetRepeatRule stores the rule.
    EXPECT_STREQ(c.GetRepeatRuleString(), event.GetRepeatRuleString());
    EXPECT_STREQ(c.GetEventTimeZoneString(), L"Asia/Shanghai");

    vexa::Preference s;
    ASSERT_TRUE(CSysSettingExport().Read(stream, s));
    EXPECT_EQ(s.GetType(), -2);
    ASSERT_EQ(s.GetValueCount(), 6);
    EXPECT_EQ(s.GetValueItem(0)->GetByteValue(), 0xAB);
    EXPECT_EQ(s.GetValueItem(1)->GetIntValue(), 0xDEADBEEFu);
    EXPECT_STREQ(s.GetValueItem(2)->GetStringValue(), L"铃声");
    EXPECT_EQ(s.GetValueItem(3)->GetBlobValueSize(), sizeof(kIcon));
    EXPECT_EQ(s.GetValueItem(4)->GetLongValue(), 0x123456789ull);
    EXPECT_TRUE(s.GetValueItem(5)->GetBoolValue());
    EXPECT_EQ(s.GetValueItem(5)->GetId(), 6u);

    vexa::Clock a;
    ASSERT_TRUE(CClockExport().Read(stream, a));
    EXPECT_EQ(a.GetHour(), 7u);
    EXPECT_EQ(a.GetMinite(), 30u);
    EXPECT_EQ(a.GetDaysofWeek(), 0x1Fu);
    EXPECT_TRUE(a.IsAlertOpen());
    EXPECT_EQ(a.GetAlertType(), 2u);
    EXPECT_STREQ(a.GetTitle(), L"起床");
    EXPECT_EQ(a.GetSnoose(), 10u);
    EXPECT_STREQ(a.GetAlertAudioPath(), L"/system/media/audio/alarms/a.ogg");
    EXPECT_EQ(a.GetVolume(), 80u);

    vexa::MMS m;
    ASSERT_TRUE(vexa::backup::ReadMmsRecord(stream, m));
    ASSERT_EQ(m.GetAffixSize(), sizeof(body));
    EXPECT_EQ(m.GetAffix()[3], 'x');
    EXPECT_EQ(m.GetId(), 99u);
    EXPECT_EQ(m.GetStatus(), 1);
    EXPECT_EQ(m.GetBox(), 2);
    // The five readers together used up the stream to the last byte.
    EXPECT_EQ(stream.GetPosition(), stream.GetLength());
}

TEST(BackupRecords, EmptyBlobAndValuelessTypeKeepTheNextRecordInStep) {
    CPackageStream stream;
    vexa::Preference first;
    vexa::PreferenceValue blob;
    blob.SetId(1);
    blob.SetValueType(4);
    vexa::PreferenceValue bare;
    bare.SetId(2);
    bare.SetValueType(7);
    first.AddSubValueItem(&blob);
    first.AddSubValueItem(&bare);
    vexa::Preference second;
    // The type 11 is the marker: if the first record were read one field short or long, this would
    // not come back.
    second.SetType(11);
    CSysSettingExport().Write(stream, first);
    CSysSettingExport().Write(stream, second);

    Rewound(stream);
    vexa::Preference read1;
    vexa::Preference read2;
    ASSERT_TRUE(CSysSettingExport().Read(stream, read1));
    ASSERT_TRUE(CSysSettingExport().Read(stream, read2));
    ASSERT_EQ(read1.GetValueCount(), 2);
    EXPECT_EQ(read1.GetValueItem(0)->GetValueType(), 4u);
    EXPECT_EQ(read1.GetValueItem(0)->GetBlobValueSize(), 0u);
    EXPECT_EQ(read1.GetValueItem(1)->GetValueType(), 7u);
    EXPECT_EQ(read2.GetType(), 11);
}

// The record readers are bounds-checked in their own right: the package CRC says nothing
// about who made the file.
TEST(BackupRecords, ReadersRefuseRecordsThatBreakTheirBounds) {
    // Builds a record by hand: 32-bit fields first, then raw bytes for parts narrower than a
    // field.
    const auto stream = [](std::initializer_list<std::uint32_t> fields, std::string tail = "") {
        auto s = std::make_unique<CPackageStream>();
        for (std::uint32_t field : fields) {
            s->WriteInt32(static_cast<std::int32_t>(field));
        }
        s->Write(tail.data(), tail.size());
        s->SeekToBegin();
        return s;
    };
    std::uint32_t count = 0;
    // 1000 records of the minimum size cannot fit in the zero bytes left after the count.
    EXPECT_FALSE(
        vexa::backup::ReadRecordCount(*stream({1000}), vexa::backup::kMinClockRecord, count));
    EXPECT_TRUE(vexa::backup::ReadRecordCount(*stream({0xFFFFFFFF}), 1, count));
    EXPECT_EQ(count, 0u);  // a negative count means no records
    EXPECT_FALSE(vexa::backup::ReadRecordCount(*stream({}), 1, count));
    // Each minimum is what the smallest record of its kind really takes.
    const auto smallest = [](auto write) {
        auto s = std::make_unique<CPackageStream>();
        s->WriteInt32(1);
        write(*s);
        s->SeekToBegin();
        return s;
    };
    const struct {
        std::unique_ptr<CPackageStream> file;
        std::size_t minimum;
    } files[] = {
        {smallest([](CPackageStream& s) { CWebMarkExport().Write(s, vexa::Bookmark()); }),
         vexa::backup::kMinBookmarkRecord},
        {smallest([](CPackageStream& s) { CCalendarExport().Write(s, vexa::Calendar()); }),
         vexa::backup::kMinCalendarRecord},
        {smallest([](CPackageStream& s) { CSysSettingExport().Write(s, vexa::Preference()); }),
         vexa::backup::kMinSettingRecord},
        {smallest([](CPackageStream& s) { CClockExport().Write(s, vexa::Clock()); }),
         vexa::backup::kMinClockRecord},
        {smallest([](CPackageStream& s) { vexa::backup::WriteMmsRecord(s, vexa::MMS(), 3); }),
         vexa::backup::kMinMmsRecord},
    };
    for (const auto& f : files) {
        // The 4 is the count field. A minimum set one byte too high would make ReadRecordCount
        // refuse a file holding a single empty record.
        EXPECT_EQ(f.file->GetLength(), 4 + f.minimum);
        EXPECT_TRUE(vexa::backup::ReadRecordCount(*f.file, f.minimum, count));
    }

    vexa::Bookmark bookmark;
    EXPECT_FALSE(CWebMarkExport().Read(*stream({0x1000000}), bookmark));  // text over 0xFFFFFF
    EXPECT_FALSE(CWebMarkExport().Read(*stream({1}, "T"), bookmark));     // ends early
    // Six fields: empty title and URL, 5 visits, then three icon lengths, the last one over the
    // limit. The next line differs in that length alone and passes, so the limit is what was
    // refused.
    EXPECT_FALSE(CWebMarkExport().Read(*stream({0, 0, 5, 0, 0, 0x1000000}), bookmark));
    EXPECT_TRUE(CWebMarkExport().Read(*stream({0, 0, 5, 0, 0, 0}), bookmark));
    vexa::Calendar event;
    // Seven zero fields make up the three empty texts and two 8-byte times, 28 bytes; the tail
    // adds the all-day byte and the count 0x7FFFFFFF. The zero byte is built separately because a
    // literal starting with one would be taken as empty.
    EXPECT_FALSE(CCalendarExport().Read(
        *stream({0, 0, 0, 0, 0, 0, 0}, std::string(1, '\0') + "\x7f\xff\xff\xff"),
        event));  // two billion reminders
    vexa::Preference setting;
    // First more values than the stream could hold, then one value of type 3 whose text is one
    // over 0xFFFFFF.
    EXPECT_FALSE(CSysSettingExport().Read(*stream({1, 0x7FFFFFFF}), setting));
    EXPECT_FALSE(CSysSettingExport().Read(*stream({1, 1, 1, 3, 0x1000000}), setting));
    vexa::Clock alarm;
    EXPECT_FALSE(CClockExport().Read(*stream({7, 30, 0}), alarm));
    vexa::MMS mms;
    EXPECT_FALSE(vexa::backup::ReadMmsRecord(*stream({0x1000000}), mms));
    EXPECT_FALSE(vexa::backup::ReadMmsRecord(*stream({0, 0}), mms));
}

TEST(BackupRecords, StreamsGoToFilesWholeAndComeBack) {
    TempFolders folders;
    const std::wstring path = vexa::text::Utf8ToWide(folders.root() + "/Clock.bac");
    CPackageStream empty;
    EXPECT_EQ(LoadStreamFromFile(empty, path), 0);  // missing
    folders.WriteFile("Clock.bac", "");
    EXPECT_EQ(LoadStreamFromFile(empty, path), 0);  // empty
    EXPECT_EQ(empty.GetLength(), 0u);

    CPackageStream stream;
    // A count of 0 makes a file of four zero bytes, which is not an empty file and therefore
    // loads.
    stream.WriteInt32(0);
    SaveStreamToFile(stream, path);
    EXPECT_EQ(stream.GetLength(), 0u);
    EXPECT_EQ(TempFolders::ReadFile(folders.root() + "/Clock.bac"), std::string(4, '\0'));

    CPackageStream unsaved;
    unsaved.WriteInt32(1);
    // The folder in this path does not exist, so the replace fails before the stream is detached.
    SaveStreamToFile(unsaved, vexa::text::Utf8ToWide(folders.root() + "/missing/Clock.bac"));
    EXPECT_EQ(unsaved.GetLength(), 4u);  // kept for another try

    CPackageStream loaded;
    EXPECT_EQ(LoadStreamFromFile(loaded, path), 1);
    EXPECT_EQ(loaded.GetLength(), 4u);
    EXPECT_EQ(loaded.GetPosition(), 0u);
}

}  // namespace
