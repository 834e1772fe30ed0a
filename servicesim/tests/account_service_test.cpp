// The simulated account service: signed logins and logouts, its body reader, its pages.
#include <httplib.h>

#include <gtest/gtest.h>

#include "platform/base/text_convert.h"
#include "servicesim/service_simulator.h"
#include "store/hmac_md5.h"

namespace vexa::servicesim {
namespace {

// Puts a backslash before each quote and backslash, so that it's becomes 'it\'s' and the value
// cannot end early.
std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'' || c == '\\') {
            quoted.push_back('\\');
        }
        quoted.push_back(c);
    }
    return quoted + "'";
}

// The password is converted from UTF-8 to the ANSI encoding before hashing, so the digest covers
// the ANSI bytes. Login and logout bodies both carry this digest in place of the password.
std::string Hash(const std::string& utf8Password) {
    return tivola::DigestHex(tivola::Md5(text::WideToAnsi(text::Utf8ToWide(utf8Password))));
}

// The signature is an HMAC-MD5 over application key, name and password hash, joined without
// separators in that order. A test passes another signKey to get a body that is well-formed but
// wrongly signed.
std::string LoginBody(const std::string& name, const std::string& password,
                      const std::string& signKey = kAccountSignKey) {
    const std::string hash = Hash(password);
    const std::string sign =
        tivola::DigestHex(tivola::HmacMd5(signKey, kAccountAppKey + name + hash));
    return "{'sign':" + Quote(sign) + ",'passWord':" + Quote(hash) +
           ",'appKey':" + Quote(kAccountAppKey) + ",'loginName':" + Quote(name) + "}";
}

class AccountServiceTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(services_.Start()); }
    // A transport failure and any status but 200 both give "<failed>", which equals no expected
    // reply, so callers need only compare text.
    std::string Post(const std::string& path, const std::string& body) {
        httplib::Client client("127.0.0.1", services_.Port());
        const auto answer = client.Post(path, body, "application/x-www-form-urlencoded");
        return answer && answer->status == 200 ? answer->body : std::string("<failed>");
    }

    ServiceSimulator services_;
};

TEST_F(AccountServiceTest, LogsInEverySampleAccountAndRefusesWrongOnes) {
    for (const SampleAccount& account : SampleAccounts()) {
        const std::string reply =
            Post(kAccountLoginPath, LoginBody(account.loginName, account.password));
        // Position 0 means the reply starts with the success code; what follows it differs per
        // login and is left open.
        EXPECT_EQ(reply.find("{\"resultCode\":\"1001\""), 0u) << account.loginName << reply;
    }
    // Each successful login leaves its own live token. This is counted before the refused logins
    // below.
    EXPECT_EQ(services_.Account().LiveTokens().size(), 3u);
    // A wrong password and an unknown name get the same code, 1002, while a signature made with
    // another key gets 1003.
    EXPECT_EQ(Post(kAccountLoginPath, LoginBody("alice", "wrong")), "{\"resultCode\":\"1002\"}");
    EXPECT_EQ(Post(kAccountLoginPath, LoginBody("nobody", "wonderland")),
              "{\"resultCode\":\"1002\"}");
    EXPECT_EQ(Post(kAccountLoginPath, LoginBody("alice", "wonderland", std::string(32, 'a'))),
              "{\"resultCode\":\"1003\"}");
}

TEST_F(AccountServiceTest, AQuoteInAValueCannotAddOrChangeFields) {
    // Written into the body without escaping, the name would end its value and add a field.
    const std::string injected = "alice','loginName':'bob";
    std::string body = LoginBody("x", "y");
    // The login name is the last field of the body, so the search from the end finds its value and
    // not an earlier match. The three characters 'x' are replaced, and the body then ends in
    // 'loginName':'alice','loginName':'bob'.
    body.replace(body.rfind("'x'"), 3, "'" + injected + "'");
    // The signature was made for the name x, yet the answer is 1004 and not the 1003 of a bad
    // signature: the repeated field is what gets the body refused.
    EXPECT_EQ(Post(kAccountLoginPath, body), "{\"resultCode\":\"1004\"}");

    // After the C++ escapes, the parser sees 'it\'s' and 'back\\slash', and must take one
    // backslash off each pair.
    const auto fields = ParseQuotedBody("{'a':'it\\'s','b':'back\\\\slash'}");
    ASSERT_TRUE(fields);
    ASSERT_EQ(fields->size(), 2u);
    EXPECT_EQ((*fields)[0].second, "it's");
    EXPECT_EQ((*fields)[1].second, "back\\slash");
    // In order: no text, no fields, a missing closing brace, text after the brace, an escape other
    // than quote or backslash, a space before the colon, and a comma with no field after it.
    for (const char* bad :
         {"", "{}", "{'a':'b'", "{'a':'b'}x", "{'a':'b\\x'}", "{'a' :'b'}", "{'a':'b',}"}) {
        EXPECT_FALSE(ParseQuotedBody(bad)) << bad;
    }
}

TEST_F(AccountServiceTest, LogoutEndsTheTokenOnce) {
    Post(kAccountLoginPath, LoginBody("alice", "wonderland"));
    ASSERT_EQ(services_.Account().LiveTokens().size(), 1u);
    const std::string token = services_.Account().LiveTokens()[0];
    const std::string hash = Hash("wonderland");
    // Logout signs the token where login signs the name; the key, the password hash and the order
    // stay the same.
    const std::string sign =
        tivola::DigestHex(tivola::HmacMd5(kAccountSignKey, kAccountAppKey + token + hash));
    // The field names differ from login: the hash goes under 'password' here, but under 'passWord'
    // there.
    const std::string body = "{'sign':" + Quote(sign) + ",'password':" + Quote(hash) +
                             ",'appKey':" + Quote(kAccountAppKey) +
                             ",'logingToken':" + Quote(token) + "}";
    EXPECT_EQ(Post(kAccountLogoutPath, body), "{\"resultCode\":\"1001\"}");
    EXPECT_TRUE(services_.Account().LiveTokens().empty());
    // The very same body, still correctly signed, now gets 1002 because its token has ended.
    EXPECT_EQ(Post(kAccountLogoutPath, body), "{\"resultCode\":\"1002\"}");
}

TEST_F(AccountServiceTest, ServesTheRegistrationPagesWithTheAgreementLink) {
    httplib::Client client("127.0.0.1", services_.Port());
    const auto page = client.Get(kRegisterPagePath);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("href=\"/newuser/agreement.jsp\""), std::string::npos);
    for (const char* path : {kAgreementPagePath, kPasswordPagePath}) {
        const auto other = client.Get(path);
        ASSERT_TRUE(other);
        EXPECT_EQ(other->status, 200) << path;
    }
}

}  // namespace
}  // namespace vexa::servicesim
