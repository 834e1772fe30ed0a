// The simulated phone's short and multimedia messages: the sample phone, saving and loading,
// messages it receives, and its reading of multimedia message headers.
#include <gtest/gtest.h>
#include <json/reader.h>

#include <set>
#include <sstream>
#include <string>

#include "phonesim/modules/mms_pdu.h"
#include "phonesim/modules/mms_section.h"
#include "phonesim/modules/sms_section.h"
#include "testsupport/temp_folders.h"

namespace vexa::phonesim {
namespace {

Json::Value Parse(const char* text) {
    Json::Value value;
    std::istringstream in(text);
    std::string errors;
    // Inside a helper EXPECT_TRUE only records the failure, so the value is returned either way;
    // the text is printed to tell which input was malformed.
    EXPECT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &value, &errors)) << text;
    return value;
}

std::string WithoutCountryPrefix(const std::string& number) {
    // `rfind` from position 0 can match only at the start, so it serves as a prefix test:
    // "+8613800000001" becomes "13800000001", and a number without the prefix comes back
    // unchanged.
    return number.rfind("+86", 0) == 0 ? number.substr(3) : number;
}

TEST(MessageSections, TheSamplePhoneHoldsThousandsOfMessagesInHundredsOfConversations) {
    PhoneStore store;
    store.UseSamplePhone(5);
    SmsSection& sms = store.Section<SmsSection>();
    std::set<std::string> conversations;
    std::set<int> statuses;
    int unread = 0;
    for (const auto& [id, message] : sms.Messages()) {
        // The same number with and without the prefix counts as one conversation, so the 200
        // expected below are distinct numbers.
        conversations.insert(WithoutCountryPrefix(message.number));
        statuses.insert(message.status);
        unread += !message.read;
        EXPECT_FALSE(message.text.empty());
    }
    EXPECT_GE(sms.Messages().size(), 2000u);
    EXPECT_GE(conversations.size(), 200u);
    EXPECT_EQ(statuses, (std::set<int>{1, 2, 3, 4, 5}));
    EXPECT_GT(unread, 0);

    PhoneStore same;
    same.UseSamplePhone(5);
    // The sample depends on nothing but its seed: 5 gives the same messages twice, 6 gives others.
    EXPECT_EQ(same.Section<SmsSection>().Messages(), sms.Messages());
    PhoneStore other;
    other.UseSamplePhone(6);
    EXPECT_NE(other.Section<SmsSection>().Messages(), sms.Messages());

    // Every sample multimedia message lists the headers its body carries.
    MmsSection& mms = store.Section<MmsSection>();
    EXPECT_GE(mms.Messages().size(), 20u);
    for (const auto& [id, message] : mms.Messages()) {
        MmsHeaders headers;
        ASSERT_TRUE(ReadMmsHeaders(message.body, headers)) << id;
        EXPECT_EQ(headers, message.headers) << id;
        // A received message must name its sender, one in another box its recipients.
        EXPECT_FALSE((message.box == kSmsInbox ? headers.from : headers.to).empty()) << id;
    }
}

TEST(MessageSections, SavedMessagesLoadBackAndKeepNumberingOn) {
    vexa::test::TempFolders folders;
    const std::string path = folders.root() + "/phone.json";
    std::map<std::int64_t, StoredSms> savedSms;
    std::map<std::int64_t, StoredMms> savedMms;
    {
        PhoneStore store;
        store.UseSamplePhone(2);
        SmsSection& sms = store.Section<SmsSection>();
        // With ids up to 2000, say, 2000 is removed and 1999 is the highest one saved. The next id
        // must then be 2001, which the check for more than highest + 1 requires; a counter worked
        // out from the saved messages would give 2000.
        sms.Remove(sms.Messages().rbegin()->first);  // numbering goes on past a removed id
        savedSms = sms.Messages();
        MmsSection& mms = store.Section<MmsSection>();
        StoredMms binary;
        // The length is given because the string begins with a zero byte. The other two bytes are
        // not valid UTF-8, so the saved form has to carry bytes that are not text.
        binary.body = std::string("\0\xFF\x8C", 3);
        mms.Store(binary);
        savedMms = mms.Messages();
        ASSERT_TRUE(store.SaveToFile(path));
    }
    PhoneStore loaded;
    ASSERT_TRUE(loaded.LoadFromFile(path));
    SmsSection& sms = loaded.Section<SmsSection>();
    EXPECT_EQ(sms.Messages(), savedSms);
    EXPECT_EQ(loaded.Section<MmsSection>().Messages(), savedMms);

    const StoredSms& received = sms.Receive("10086", "新消息");
    EXPECT_GT(received.id, savedSms.rbegin()->first + 1);
    EXPECT_EQ(received.status, kSmsInbox);
    EXPECT_FALSE(received.read);
    // Receive takes only a number and a text, so it must fill in the date itself.
    EXPECT_GT(received.date, 0);
    EXPECT_EQ(sms.Find(received.id)->text, "新消息");
}

TEST(MessageSections, SectionsRefuseWhatTheyDoNotUnderstand) {
    // Three depths of error: the value is not an object, `messages` is not a list, and an entry
    // has an id that is not a number.
    for (const char* text : {"[]", "{\"messages\": 3}", "{\"messages\": [{\"id\": \"x\"}]}"}) {
        const Json::Value value = Parse(text);
        SmsSection sms;
        EXPECT_FALSE(sms.Load(value)) << text;
        MmsSection mms;
        EXPECT_FALSE(mms.Load(value)) << text;
    }
    // The id is fine here, so only the body can be the reason for the refusal.
    const Json::Value badBody = Parse("{\"messages\": [{\"id\": 1, \"body\": \"0g\"}]}");
    MmsSection mms;
    EXPECT_FALSE(mms.Load(badBody));
}

TEST(MmsHeaders, ReadFromEveryFormOfHeaderValue) {
    MmsHeaders written;
    written.subject = "周末 plans";
    written.from = "+8613800000001";
    written.to = "13800000002;13800000003";
    written.date = 1716206400;
    MmsHeaders read;
    ASSERT_TRUE(ReadMmsHeaders(EncodeTextMms(written, "text"), read));
    // Compares every header at once, with a subject that is not plain ASCII and two recipients
    // joined by a semicolon.
    EXPECT_EQ(read, written);

    // A send request: plain-text subject, sender left to the network, a character set in
    // its long form, a header of its own name, and no date.
    const std::string sendRequest = std::string("\x8C\x80\x98") + "T1" + '\0' + "\x89\x01\x81" +
                                    "X-Custom" + '\0' + "v" + '\0' + "\x96" + "Hi" + '\0' +
                                    "\x97\x09\x02\x03\xE8" + "10086" + '\0' + "\x84\xA3";
    // `read` still holds the first message, so the empty sender and zero date below also show that
    // values from an earlier call do not linger. In the recipient header the length 9 covers one
    // byte for the character set's own length, its two bytes, and "10086" with its closing zero: 1
    // + 2 + 6.
    ASSERT_TRUE(ReadMmsHeaders(sendRequest, read));
    EXPECT_EQ(read.subject, "Hi");
    EXPECT_EQ(read.from, "");
    EXPECT_EQ(read.to, "10086");
    EXPECT_EQ(read.date, 0);
}

TEST(MmsHeaders, RefuseBytesThatAreNoMessage) {
    // A complete message to cut from; its first 8 bytes end before the message does.
    const std::string good = EncodeTextMms(MmsHeaders{"s", "1", "2", 5}, "t");
    // Some literals are split after a hex escape, since "\xEA" followed directly by "ab" would be
    // read as one longer escape. In that entry the length byte announces 5 bytes, but only 3
    // follow.
    const std::string refused[] = {
        "",
        "\x8D\x92",      // does not begin with the message type
        "\x8C\x84\x96",  // a header without value
        "\x8C\x84\x96\x05\xEA"
        "ab",  // a value longer than the bytes
        "\x8C\x84\x96"
        "unterminated",      // a text without its end
        "\x8C\x84\x8D\x92",  // no body
        good.substr(0, 8),
    };
    for (const std::string& bytes : refused) {
        MmsHeaders headers;
        // The inputs hold unprintable bytes, so PrintToString escapes them for the failure
        // message.
        EXPECT_FALSE(ReadMmsHeaders(bytes, headers)) << testing::PrintToString(bytes);
    }
}

}  // namespace
}  // namespace vexa::phonesim
