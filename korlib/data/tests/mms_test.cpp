// vexa::MMS through the exported interface: its defaults and dates, its record checked
// against the phone simulator's own codec, and decoding and encoding its body through the
// MMS library by way of temporary files that never outlive the call.
#include "common/mms.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "korlib/connect/tests/scoped_time_zone.h"
#include "korlib/data/tests/record_bytes.h"
#include "korlib/data/tests/scoped_temp_folder.h"
#include "outside/mirel/mirel.h"
#include "phonesim/modules/mms_module.h"
#include "testsupport/temp_folders.h"

namespace {

using vexa::MMS;
using vexa::phonesim::MmsHeaders;
using vexa::phonesim::StoredMms;
using vexa::test::Fill;
using vexa::test::ScopedTempFolder;
using vexa::test::SerializedBytes;

// Exercises vexa::MMS against the simulator's codec, so that what one side encodes the other has
// to read. ReceivedBody makes an encoded message and SetBody hands its raw bytes to the object;
// nothing is decoded until Unpack runs, after which the header getters answer from the decoded
// message. SetInnerObject goes the other way and turns a composed message into body bytes. The
// fixture supplies a temporary folder, and several tests end by checking that it is empty.
constexpr std::int64_t kMay20Noon = 1716206400;  // 2024-05-20 12:00 UTC, in seconds

// Sender and date are fixed so that a test can compare them after decoding. The header date is in
// seconds, unlike the milliseconds that MMS::SetDate is given below.
std::string ReceivedBody(const char* subject, const char* text) {
    MmsHeaders headers;
    headers.subject = subject;
    headers.from = "13800000001";
    headers.date = kMay20Noon;
    return vexa::phonesim::EncodeTextMms(headers, text);
}

// Callers pass temporary strings and decode in a later statement, so these tests rely on SetAffix
// keeping its own copy of the bytes.
void SetBody(MMS& message, const std::string& body) {
    message.SetAffix(reinterpret_cast<const std::uint8_t*>(body.data()),
                     static_cast<std::uint32_t>(body.size()));
}

class MmsTest : public ::testing::Test {
  protected:
    // Declared before temp_, whose initializer reads the root path from it. Members are destroyed
    // in reverse order, so temp_ also goes first.
    vexa::test::TempFolders folders_;
    ScopedTempFolder temp_{folders_.root() + "/temp"};
};

TEST_F(MmsTest, NewMessageIsAReadDraftWithTheDefaultStorageAndNoDate) {
    MMS message;
    EXPECT_EQ(message.GetId(), 0u);
    EXPECT_EQ(message.GetStatus(), 1);
    EXPECT_EQ(message.GetBox(), 3);
    EXPECT_EQ(message.GetStorage(), 1u);
    EXPECT_EQ(message.GetAffix(), nullptr);
    EXPECT_EQ(message.GetAffixSize(), 0u);
    EXPECT_EQ(message.GetInnerObject(), nullptr);
    EXPECT_EQ(message.GetTime(), 0);
    const SYSTEMTIME date = message.GetDate();
    EXPECT_EQ(date.wYear, 1900);
    EXPECT_EQ(date.wMonth, 1);
    EXPECT_EQ(date.wDay, 1);
    // 1900-01-01 was a Monday, and SYSTEMTIME counts weekdays from Sunday as 0.
    EXPECT_EQ(date.wDayOfWeek, 1);
    // The fields are unsigned, so the sum is zero only when each of them is.
    EXPECT_EQ(date.wHour + date.wMinute + date.wSecond + date.wMilliseconds, 0);
}

TEST_F(MmsTest, HeaderDateShowsAsLocalTime) {
    // Pins the zone so that the expected hour does not depend on the machine: 12:00 UTC plus eight
    // hours is 20:00.
    vexa::test::ScopedTimeZone shanghai("Asia/Shanghai");
    MMS message;
    message.SetDate(static_cast<std::uint64_t>(kMay20Noon) * 1000);
    EXPECT_EQ(message.GetDate().wHour, 20);
    EXPECT_EQ(message.GetTime(), 0);  // only a decoded body has a time
}

TEST_F(MmsTest, RecordAsThePhoneReadsItAndBack) {
    MMS message;
    message.SetId(77);
    message.SetStatus(2);
    message.SetBox(1);
    SetBody(message, "body\0bytes");
    const std::string bytes = SerializedBytes(message);
    vexa::phonesim::WireReader reader(bytes);
    StoredMms decoded;
    ASSERT_TRUE(vexa::phonesim::DecodeMmsMessageRecord(reader, decoded));
    // A record with a field too many would still decode above, but would leave bytes behind here.
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(decoded.id, 77);
    EXPECT_EQ(decoded.status, 2);
    EXPECT_EQ(decoded.box, 1);
    EXPECT_EQ(decoded.body, std::string("body\0bytes"));

    // Now the other direction: the simulator encodes and MMS reads. The new id tells this record
    // from the first, and the cleared body checks that an empty one is read as size 0.
    decoded.id = 78;
    decoded.body.clear();
    MMS copy;
    CPackageStream stream;
    Fill(stream, vexa::phonesim::EncodeMmsMessageRecord(decoded));
    ASSERT_TRUE(copy.Deserialize(&stream));
    EXPECT_EQ(copy.GetId(), 78u);
    EXPECT_EQ(copy.GetBox(), 1);
    EXPECT_EQ(copy.GetAffixSize(), 0u);
}

TEST_F(MmsTest, UnpackDecodesTheBodyAndShowsItsHeaders) {
    MMS message;
    message.SetSubject(L"listed");
    EXPECT_FALSE(message.Unpack());  // no body, and no file made for it
    EXPECT_TRUE(temp_.IsEmpty());

    SetBody(message, ReceivedBody("见面", "明天"));
    // Setting a body does not decode it, so the subject from the list still shows until Unpack
    // succeeds.
    EXPECT_STREQ(message.GetSubject(), L"listed");
    ASSERT_TRUE(message.Unpack());
    EXPECT_STREQ(message.GetSubject(), L"见面");
    EXPECT_STREQ(message.GetFromAddress(), L"13800000001");
    EXPECT_EQ(message.GetTime(), kMay20Noon);
    // Unpacking a message that is already decoded succeeds again.
    EXPECT_TRUE(message.Unpack());
    EXPECT_TRUE(temp_.IsEmpty());
}

TEST_F(MmsTest, ABodyThatDoesNotDecodeLeavesNoDecodedObject) {
    MMS message;
    // 64 equal bytes that form no message. The failure must repeat on the second call, and the
    // body must keep its full size although it could not be decoded.
    SetBody(message, std::string(64, '\x8C'));
    EXPECT_FALSE(message.Unpack());
    EXPECT_EQ(message.GetInnerObject(), nullptr);
    EXPECT_FALSE(message.Unpack());
    EXPECT_EQ(message.GetAffixSize(), 64u);
    EXPECT_TRUE(temp_.IsEmpty());
}

TEST_F(MmsTest, AComposedMessageBecomesABodyThePhoneReads) {
    MediaMsg* composed = MMS_NewMediaMsg();
    composed->SetSubject(L"照片");
    composed->SetTo(L"13800000001");
    MmsSlide* slide = MMS_NewSlide();
    slide->text = L"看看";
    slide->textKind = MMS_SLIDE_TEXT;
    composed->AddSlide(slide);

    MMS message;
    ASSERT_TRUE(message.SetInnerObject(composed));
    // Freed before the checks below, so they would read freed memory if the message had kept this
    // pointer instead of an object of its own.
    MMS_FreeMediaMsg(composed);  // the caller's object stays the caller's
    ASSERT_NE(message.GetInnerObject(), nullptr);
    EXPECT_STREQ(message.GetSubject(), L"照片");
    MmsHeaders headers;
    ASSERT_TRUE(vexa::phonesim::ReadMmsHeaders(
        std::string(reinterpret_cast<const char*>(message.GetAffix()), message.GetAffixSize()),
        headers));
    EXPECT_EQ(headers.subject, "照片");
    EXPECT_EQ(headers.to, "13800000001");

    // Its own decoded object, handed back in, encodes the same message.
    const std::uint32_t size = message.GetAffixSize();
    // The argument belongs to the message itself. Releasing the old object before encoding the new
    // one would destroy the input, and the equal size shows that the content survived.
    ASSERT_TRUE(message.SetInnerObject(message.GetInnerObject()));
    EXPECT_EQ(message.GetAffixSize(), size);
    // Null is refused, yet it still has an effect: the previous body is gone afterwards.
    EXPECT_FALSE(message.SetInnerObject(nullptr));
    EXPECT_EQ(message.GetAffixSize(), 0u);
    EXPECT_TRUE(temp_.IsEmpty());
}

TEST_F(MmsTest, CopyFromTakesStatusBoxAndBodyAndDecodes) {
    MMS source;
    source.SetStatus(2);
    source.SetBox(1);
    SetBody(source, ReceivedBody("s", "t"));
    MMS target;
    target.SetId(5);
    // Differs from the default storage of 1, so the check below can tell a kept value from a reset
    // one.
    target.SetStorage(3);
    target.CopyFrom(&source);
    EXPECT_EQ(target.GetId(), 5u);
    EXPECT_EQ(target.GetStorage(), 3u);
    EXPECT_EQ(target.GetStatus(), 2);
    EXPECT_EQ(target.GetBox(), 1);
    EXPECT_EQ(target.GetAffixSize(), source.GetAffixSize());
    // Neither object was unpacked by the test, so the subject can only show because CopyFrom
    // decoded the copied body.
    EXPECT_STREQ(target.GetSubject(), L"s");
}

}  // namespace
