// The decoders of contact and group replies: module byte, record count and records.
#include "korlib/data/contact_replies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/korlib.h"
#include "common/package_stream.h"
#include "common/phone_modules.h"
#include "korlib/data/tests/contact_fixtures.h"
#include "korlib/data/tests/record_bytes.h"

namespace {

using namespace vexa::phonesim;
using vexa::test::Fill;
using vexa::test::StoredContact;

// The count is set apart from the body, so a test can announce more records than the stream holds.
PackageHeader Header(std::uint8_t module, std::uint32_t count) {
    PackageHeader header;
    header.module = module;
    header.count = count;
    return header;
}

// Zero times gives an empty string, which the empty list case uses as its body.
std::string Repeated(const std::string& record, int times) {
    std::string bytes;
    for (int i = 0; i < times; ++i) {
        bytes += record;
    }
    return bytes;
}

// Runs one decoder over a fresh stream and an empty list. It returns the size of the list even
// when the decoder fails, so a test can see whether records read before the failure were left
// behind. Object can't be deduced from the arguments and has to be named in the call.
template <typename Object, typename Decode>
std::size_t Decoded(const PackageHeader& header, const std::string& body, Decode decode, bool& ok) {
    CPackageStream stream;
    Fill(stream, body);
    std::vector<std::unique_ptr<Object>> out;
    ok = decode(header, stream, out);
    return out.size();
}

// Each decoder against the same kinds of reply: right, wrong module, count above what the
// body holds, a broken record behind a good one, and an empty list.
TEST(ContactReplyTest, RepliesAreTakenWholeOrNotAtAll) {
    const std::string group = EncodePhoneGroup({4, "", "Friends", false});
    const std::string full = EncodeFullContact(StoredContact());
    const std::string brief = EncodeShortContact(StoredContact());

    // The decoders are wrapped in lambdas so that Decoded can take them as values; the auto
    // parameter picks up the list type from Object.
    auto groups = [](const PackageHeader& h, CPackageStream& s, auto& out) {
        return DecodeGroupReply(h, s, out);
    };
    auto fulls = [](const PackageHeader& h, CPackageStream& s, auto& out) {
        return DecodeFullContactReply(h, s, {}, out);
    };
    auto shorts = [](const PackageHeader& h, CPackageStream& s, auto& out) {
        return DecodeShortContactReply(h, s, {}, out);
    };

    // A wrongModule of zero means the module that belongs to the decoder under test. The same row
    // serves all three decoders, so its numbers can't depend on the kind of record.
    struct Case {
        const char* name;
        std::uint8_t wrongModule;
        std::uint32_t count;
        int records;
        bool cutLast;
        bool ok;
        std::size_t decoded;
    };
    // In "last record broken off" the header counts 2 and the body is two records less the final
    // byte: the first is whole, yet the expected result is false with 0 decoded. The count
    // 0xFFFFFFFF is -1 when read as a signed 32-bit number.
    const std::vector<Case> cases = {
        {"three records", 0, 3, 3, false, true, 3},
        {"empty list", 0, 0, 0, false, true, 0},
        {"other module", module_sms, 1, 1, false, false, 0},
        {"count beyond the body", 0, 1000000, 2, false, false, 0},
        {"count of a negative number", 0, 0xFFFFFFFF, 2, false, false, 0},
        {"last record broken off", 0, 2, 2, true, false, 0},
        {"fewer records than counted", 0, 2, 1, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto body = [&](const std::string& record) {
            std::string bytes = Repeated(record, c.records);
            // Taking a byte off an empty string is undefined, so a case with cutLast needs at
            // least one record.
            if (c.cutLast) {
                bytes.pop_back();
            }
            return bytes;
        };
        bool ok = false;
        const std::uint8_t groupModule = c.wrongModule ? c.wrongModule : std::uint8_t{module_group};
        const std::uint8_t contactModule =
            c.wrongModule ? c.wrongModule : std::uint8_t{module_contact};
        // The call inside EXPECT_EQ overwrites ok, so ok is checked in a statement of its own
        // before the next decoder runs.
        EXPECT_EQ(Decoded<vexa::Group>(Header(groupModule, c.count), body(group), groups, ok),
                  c.decoded);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(Decoded<vexa::Contact>(Header(contactModule, c.count), body(full), fulls, ok),
                  c.decoded);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(Decoded<vexa::Contact>(Header(contactModule, c.count), body(brief), shorts, ok),
                  c.decoded);
        EXPECT_EQ(ok, c.ok);
    }
}

// Count and body agree here and the same kind of record is accepted under module_group, so the
// module byte alone decides the refusal.
TEST(ContactReplyTest, GroupRepliesOfTheContactModuleAreRefused) {
    bool ok = true;
    EXPECT_EQ(Decoded<vexa::Group>(
                  Header(module_contact, 1), EncodePhoneGroup({4, "", "Friends", false}),
                  [](const PackageHeader& h, CPackageStream& s, auto& out) {
                      return DecodeGroupReply(h, s, out);
                  },
                  ok),
              0u);
    EXPECT_FALSE(ok);
}

// The ids run 4 then 2, so a decoder that sorted by id would put Family first and fail the name
// check.
TEST(ContactReplyTest, DecodedRecordsKeepTheirOrder) {
    CPackageStream stream;
    Fill(stream,
         EncodePhoneGroup({4, "", "Friends", false}) + EncodePhoneGroup({2, "", "Family", true}));
    std::vector<std::unique_ptr<vexa::Group>> groups;
    ASSERT_TRUE(DecodeGroupReply(Header(module_group, 2), stream, groups));
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_STREQ(groups[0]->GetName(), L"Friends");
    EXPECT_EQ(groups[1]->GetId(), 2u);
    EXPECT_TRUE(groups[1]->IsDefaultGrp());
}

}  // namespace
