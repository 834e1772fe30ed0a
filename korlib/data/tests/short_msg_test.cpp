// vexa::ShortMsg through the exported interface: its defaults, dates, and its record,
// checked against the phone simulator's own codec.
#include "common/short_msg.h"

#include <gtest/gtest.h>

#include <string>

#include "korlib/connect/tests/scoped_time_zone.h"
#include "korlib/data/tests/record_bytes.h"
#include "phonesim/modules/sms_module.h"

namespace {

using vexa::ShortMsg;
using vexa::phonesim::StoredSms;
using vexa::phonesim::WireReader;
using vexa::test::Fill;
using vexa::test::SerializedBytes;

TEST(ShortMsgTest, NewMessageIsAReadDraftWithoutId) {
    ShortMsg message;
    EXPECT_TRUE(message.IsTransient());
    EXPECT_EQ(message.GetStatus(), ShortMsg::kDraft);
    EXPECT_TRUE(message.IsReaded());
    EXPECT_EQ(message.GetStorage(), 1);
    EXPECT_EQ(message.GetDateLong(), 0u);
    EXPECT_STREQ(message.GetNumber(), L"");
    EXPECT_STREQ(message.GetMessageW(), L"");
    // A null number is accepted and reads back as empty text, so GetNumber still returns a string
    // that can be compared.
    EXPECT_TRUE(message.SetNumber(nullptr));
    EXPECT_STREQ(message.GetNumber(), L"");
}

TEST(ShortMsgTest, DatesAreLocalTimesOfTheStoredInstant) {
    vexa::test::ScopedTimeZone shanghai("Asia/Shanghai");
    ShortMsg message;
    // The stored value counts milliseconds since 1970 in UTC. Shanghai is eight hours ahead, so
    // midnight becomes hour 8 of the same Saturday, which SYSTEMTIME numbers 6 because Sunday is
    // 0.
    message.SetDateLong(946684800000);  // 2000-01-01 00:00 UTC
    const SYSTEMTIME local = message.GetDate();
    EXPECT_EQ(local.wYear, 2000);
    EXPECT_EQ(local.wHour, 8);
    EXPECT_EQ(local.wDayOfWeek, 6);

    // The way back: 12:00 in Shanghai is 04:00 UTC, 14,400,000 ms after the first instant, and the
    // 250 ms must survive as well.
    SYSTEMTIME noon = local;
    noon.wHour = 12;
    noon.wMilliseconds = 250;
    EXPECT_TRUE(message.SetDate(noon));
    EXPECT_EQ(message.GetDateLong(), 946684800000u + 4 * 3600 * 1000 + 250);
}

TEST(ShortMsgTest, RecordAsThePhoneReadsIt) {
    ShortMsg message;
    // The eight bytes of the id all differ, so a swapped or lost byte shows in the decoded value.
    message.SetId(0x0102030405060708);
    message.SetDateLong(1716206400123);
    message.SetReadStatus(false);
    message.SetStatus(ShortMsg::kOutbox);
    message.SetSendUseSim(2);
    message.SetNumber(L"+8613800000001");
    message.SetMessage(L"晚上见;OK");

    // Id and date take eight bytes each, then read, status and storage one each, which puts the
    // sixth field at offset 19.
    const std::string bytes = SerializedBytes(message);
    WireReader reader(bytes);
    StoredSms decoded;
    ASSERT_TRUE(vexa::phonesim::DecodeSmsRecord(reader, decoded));
    // Leftover bytes would mean that the two codecs disagree on the layout even where the fields
    // match.
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(decoded.id, 0x0102030405060708);
    EXPECT_EQ(decoded.date, 1716206400123);
    EXPECT_FALSE(decoded.read);
    EXPECT_EQ(decoded.status, ShortMsg::kOutbox);
    EXPECT_EQ(decoded.storage, 2);
    EXPECT_EQ(decoded.number, "+8613800000001");
    EXPECT_EQ(decoded.text, "晚上见;OK");
    // The sixth field, between storage byte and number, is always false.
    EXPECT_EQ(bytes[8 + 8 + 3], '\0');
}

TEST(ShortMsgTest, ReadingARecordTakesEverythingButTheStorageByte) {
    StoredSms stored;
    stored.id = 42;
    stored.date = 1716206400000;
    stored.read = true;
    stored.status = ShortMsg::kSent;
    stored.storage = 3;
    stored.number = "10086";
    stored.text = "余额";
    const std::string record = vexa::phonesim::EncodeSmsRecord(stored);

    ShortMsg message;
    // Both values differ from a new message's and from the record's: read must turn true through
    // the record, while storage must stay 2, neither the default 1 nor the record's 3.
    message.SetReadStatus(false);
    message.SetSendUseSim(2);
    CPackageStream stream;
    Fill(stream, record);
    ASSERT_TRUE(message.Deserialize(&stream));
    EXPECT_EQ(message.GetId(), 42u);
    EXPECT_EQ(message.GetDateLong(), 1716206400000u);
    EXPECT_TRUE(message.IsReaded());
    EXPECT_EQ(message.GetStatus(), ShortMsg::kSent);
    EXPECT_EQ(message.GetStorage(), 2);
    EXPECT_STREQ(message.GetNumber(), L"10086");
    EXPECT_STREQ(message.GetMessageW(), L"余额");

    // A record that breaks off changes nothing.
    ShortMsg untouched;
    CPackageStream shortStream;
    // One byte less leaves the early fields whole, so this fails if Deserialize stores fields
    // before it has read them all.
    Fill(shortStream, record.substr(0, record.size() - 1));
    EXPECT_FALSE(untouched.Deserialize(&shortStream));
    EXPECT_TRUE(untouched.IsTransient());
    EXPECT_STREQ(untouched.GetNumber(), L"");
}

}  // namespace
