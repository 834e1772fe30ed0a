// The feedback interface: urlencoded forms decoded as a table, and a submission through the
// web site's "index.php" kept with its fields, apart from other pages and interfaces.
#include <httplib.h>

#include <gtest/gtest.h>

#include "servicesim/service_simulator.h"

namespace vexa::servicesim {
namespace {

TEST(FeedbackForm, DecodesUrlencodedFields) {
    // The cases fix the decoding rules. Plus becomes a space, and %26 and %3D are decoded only
    // after splitting, so they stay inside the value. Of a repeated name the first value wins, an
    // empty piece between two ampersands is skipped, and a name without "=" gets an empty value.
    // Broken escapes such as %zz and %4 stay as they are.
    const struct {
        std::string body;
        std::map<std::string, std::string> fields;
    } cases[] = {
        {"", {}},
        {"a=1&b=", {{"a", "1"}, {"b", ""}}},
        {"info%5Bphonetype%5D=K1+2&x=%E4%BD%A0%26y%3D1",
         {{"info[phonetype]", "K1 2"}, {"x", "你&y=1"}}},
        {"a=1&a=2&&c", {{"a", "1"}, {"c", ""}}},
        {"bad=%zz%4", {{"bad", "%zz%4"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeForm(c.body), c.fields) << c.body;
    }
}

TEST(FeedbackService, KeepsEachSubmissionOfTheFeedbackInterface) {
    ServiceSimulator services;
    ASSERT_TRUE(services.Start());
    httplib::Client client("127.0.0.1", services.Port());
    const auto sent =
        client.Post("/index.php?q=interface/zufeedback/index", "info%5Bfun%5D%5B1%5D=a+b",
                    "application/x-www-form-urlencoded; charset=UTF-8");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->status, 200);
    EXPECT_FALSE(sent->body.empty());
    // Same page, other interface: it is answered with 404 and must leave no trace in the
    // submissions counted below.
    const auto other = client.Post("/index.php?q=interface/other", "x=1", "text/plain");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 404);
    const auto submissions = services.Feedback().Submissions();
    ASSERT_EQ(submissions.size(), 1u);
    // The content type is kept whole, with its charset parameter.
    EXPECT_EQ(submissions[0].contentType, "application/x-www-form-urlencoded; charset=UTF-8");
    EXPECT_EQ(submissions[0].fields.at("info[fun][1]"), "a b");
}

}  // namespace
}  // namespace vexa::servicesim
