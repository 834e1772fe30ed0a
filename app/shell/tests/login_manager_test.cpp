// The login manager against the simulated account service: signing, bodies, the reply
// checks, the state it keeps and the observers it tells.
#include "app/shell/login_manager.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "outside/jotter/jotter.h"
#include "platform/base/text_convert.h"
#include "testsupport/service_simulator_fixture.h"

namespace vexa::account {
namespace {

using servicesim::Fault;
using servicesim::LoginReply;

// The simulator's own keys, so that bodies built here match what it expects. The literal
// signatures and bodies in the signing tests hold only while both keys keep their values; they
// spell the app key out as VexaSuiteClient.
const AccountKeys kKeys{servicesim::kAccountSignKey, servicesim::kAccountAppKey};

TEST(AccountSigning, SignsTheKeyNameAndHashAsUtf8) {
    const std::wstring hash = HashPassword(L"密码123");  // hashed in GBK
    EXPECT_EQ(hash, L"023b1f07f0a78fc82f15fc1cebe93524");
    // The signed text is app key, login name and password hash joined with no separator; another
    // order or a separator would give another signature.
    EXPECT_EQ(SignText(kKeys.signKey, L"VexaSuiteClient张三" + hash),
              "2055871632ff64e0132e76f329389b97");
    // Compared as a whole, so member order, single quotes and the capital W in passWord all count.
    EXPECT_EQ(BuildLoginBody(kKeys, L"张三", hash),
              L"{'sign':'2055871632ff64e0132e76f329389b97','passWord':'" + hash +
                  L"','appKey':'VexaSuiteClient','loginName':'张三'}");
}

TEST(AccountSigning, EscapesQuotesAndBackslashesInValues) {
    // The token is the five characters t'o\k. In the body the quote and the backslash each gain a
    // backslash, giving t\'o\\k.
    const std::wstring body = BuildLogoutBody(kKeys, L"t'o\\k", L"h");
    // The closing brace in the searched text makes logingToken the last member. The logout body
    // writes password in lower case, unlike the login body.
    EXPECT_NE(body.find(L",'logingToken':'t\\'o\\\\k'}"), std::wstring::npos) << body;
    EXPECT_EQ(body.find(L"{'sign':'"), 0u);
    EXPECT_NE(body.find(L"','password':'h','appKey':'VexaSuiteClient',"), std::wstring::npos);
}

TEST(AccountReplies, AcceptOnlyObjectsWithTextMembers) {
    struct Case {
        const char* reply;
        bool requireUser;
        bool read;
    };
    // The code must be a string: "1001" is read, the number 1001 is not. With requireUser both
    // userName and token must be present; null or true will do as a value, an array will not.
    // Without requireUser the code alone is enough.
    const Case cases[] = {
        {R"({"resultCode":"1001","userName":"A","token":"t"})", true, true},
        {R"({"resultCode":"1001","userName":null,"token":true})", true, true},
        {R"({"resultCode":1001,"userName":"A","token":"t"})", true, false},
        {R"({"resultCode":"1001","token":"t"})", true, false},
        {R"({"resultCode":"1001","userName":"A"})", true, false},
        {R"({"resultCode":"1001","userName":["A"],"token":"t"})", true, false},
        {R"(["1001","A","t"])", true, false},
        {R"("1001")", true, false},
        {"not json", true, false},
        {"", true, false},
        {R"({"resultCode":"1001"})", false, true},
        {R"({"code":"1001"})", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadLoginReply(c.reply, c.requireUser).has_value(), c.read) << c.reply;
    }
    // A boolean token is turned into its text, so false becomes the five letters "false" and not
    // an empty token.
    const auto reply =
        ReadLoginReply(R"({"resultCode":"1001","userName":"张三丰","token":false})", true);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->userName, L"张三丰");
    EXPECT_EQ(reply->token, L"false");
}

TEST(AccountAddresses, CarrySecretsOnlyOverHttpsOrToThisMachine) {
    // Any letter case of https passes, with or without a port. Plain http passes only for a
    // loopback host, here in its IPv4, name and IPv6 forms.
    for (const char* good : {"https://account.vexa.invalid", "HTTPS://a.b:8087",
                             "http://127.0.0.1:4000", "http://localhost/x", "http://[::1]:80"}) {
        EXPECT_TRUE(IsProtectedAccountAddress(good)) << good;
    }
    for (const char* bad : {"http://account.vexa.invalid", "http://127.0.0.1@evil.example/",
                            "http://127.0.0.1.evil.example", "ftp://127.0.0.1", "https://", ""}) {
        EXPECT_FALSE(IsProtectedAccountAddress(bad)) << bad;
    }
}

// Writes "name:user name" into a list owned by the test. Several observers share one list, which
// is how the order between them shows. The list and the manager are held by reference and must
// outlive the observer.
class RecordingObserver : public ILoginStateObserver {
  public:
    RecordingObserver(std::vector<std::string>& calls, std::string name, LoginManager& manager)
        : calls_(calls), name_(std::move(name)), manager_(manager) {}
    void OnLoginStateChanged() override {
        // Reads the state under the manager's lock, which the notification holds.
        calls_.push_back(name_ + ":" + text::WideToUtf8(manager_.GetUserName()));
    }

  private:
    std::vector<std::string>& calls_;
    std::string name_;
    LoginManager& manager_;
};

class LoginManagerTest : public test::ServiceSimulatorTest {
  protected:
    // Counts what reached the simulator, so a call that should send nothing is checked from the
    // receiving side.
    std::size_t Requests(const char* path) { return services_.Log().Matching(path).size(); }

    LoginManager manager_;
};

TEST_F(LoginManagerTest, LogsInAndOutAndTellsTheObserversInOrder) {
    std::vector<std::string> calls;
    RecordingObserver first(calls, "first", manager_);
    RecordingObserver second(calls, "second", manager_);
    // Registering the same observer twice is allowed and counts twice: the calls follow
    // registration order, first, second, first.
    manager_.AddObserver(&first);
    manager_.AddObserver(&second);
    manager_.AddObserver(&first);

    ASSERT_TRUE(manager_.Login(L"alice", L"wonderland"));
    EXPECT_EQ(calls, (std::vector<std::string>{"first:Alice", "second:Alice", "first:Alice"}));
    EXPECT_EQ(manager_.GetUserName(), L"Alice");
    EXPECT_EQ(manager_.GetResultCode(), L"1001");
    // Stops the test here if there is no live token, since the next line reads element 0.
    ASSERT_EQ(services_.Account().LiveTokens().size(), 1u);
    EXPECT_EQ(text::WideToUtf8(manager_.GetToken()), services_.Account().LiveTokens()[0]);

    // A second login sends nothing.
    EXPECT_FALSE(manager_.Login(L"alice", L"wonderland"));
    EXPECT_EQ(Requests(servicesim::kAccountLoginPath), 1u);

    // One removal drops both registrations of first, so the logout below reaches only second.
    // Removing null leaves the others in place.
    manager_.RemoveObserver(&first);
    manager_.RemoveObserver(nullptr);
    calls.clear();
    ASSERT_TRUE(manager_.Logout());
    // Nothing follows the colon because the user name is already cleared when the observers are
    // told.
    EXPECT_EQ(calls, (std::vector<std::string>{"second:"}));
    EXPECT_TRUE(services_.Account().LiveTokens().empty());
    EXPECT_EQ(manager_.GetToken(), L"");
    EXPECT_EQ(manager_.GetUserName(), L"");
    EXPECT_EQ(manager_.GetResultCode(), L"");
    EXPECT_FALSE(manager_.HoldsPasswordHash());
    // The login name outlives the logout, unlike the token, user name, result code and password
    // hash.
    EXPECT_EQ(manager_.GetLoginName(), L"alice");

    // Logged out: a logout sends nothing.
    EXPECT_FALSE(manager_.Logout());
    EXPECT_EQ(Requests(servicesim::kAccountLogoutPath), 1u);
}

TEST_F(LoginManagerTest, SendsNamesAsUtf8AndEscapesQuotesTheServiceReadsBack) {
    for (const auto& account : servicesim::SampleAccounts()) {
        // A new manager for each account, so nothing carries over from the one before.
        LoginManager manager;
        const std::wstring name = text::Utf8ToWide(account.loginName);
        ASSERT_TRUE(manager.Login(name, text::Utf8ToWide(account.password))) << account.loginName;
        EXPECT_EQ(manager.GetUserName(), text::Utf8ToWide(account.userName));
        EXPECT_TRUE(manager.Logout()) << account.loginName;
    }
    const auto logins = services_.Log().Matching(servicesim::kAccountLoginPath);
    ASSERT_EQ(logins.size(), 3u);
    EXPECT_NE(logins[1].body.find("'loginName':'张三'"), std::string::npos);
    // The third name is o'brien\x and travels as o\'brien\\x. Its login succeeded above, so the
    // service undid the escaping.
    EXPECT_NE(logins[2].body.find("'loginName':'o\\'brien\\\\x'"), std::string::npos);
    EXPECT_EQ(logins[0].headers.count("user-agent") ? logins[0].Header("user-agent") : "",
              "mobivane/2.1");
}

TEST_F(LoginManagerTest, RefusesRepliesThatAreNotPlainSuccess) {
    struct Case {
        LoginReply reply;
        Fault fault;
        bool loggedIn;
    };
    // One row for each kind of reply or fault. Only the last row logs in: a partial-content reply
    // is still taken as success.
    const Case cases[] = {
        {LoginReply::kNumericCode, Fault::kNone, false},
        {LoginReply::kNoUserName, Fault::kNone, false},
        {LoginReply::kNotObject, Fault::kNone, false},
        {LoginReply::kOtherCode, Fault::kNone, false},
        {LoginReply::kNormal, Fault::kError500, false},
        {LoginReply::kNormal, Fault::kEmptyBody, false},
        {LoginReply::kNormal, Fault::kPartial206, true},
    };
    for (const Case& c : cases) {
        services_.Account().SetLoginReply(c.reply);
        // Reply and fault are both set anew in each round, so no row inherits the one before.
        services_.Faults().Set({c.fault, servicesim::kAccountLoginPath});
        LoginManager manager;
        std::vector<std::string> calls;
        RecordingObserver observer(calls, "o", manager);
        manager.AddObserver(&observer);
        EXPECT_EQ(manager.Login(L"alice", L"wonderland"), c.loggedIn)
            << static_cast<int>(c.reply) << "/" << static_cast<int>(c.fault);
        EXPECT_EQ(!manager.GetToken().empty(), c.loggedIn);
        // Observers hear of a successful login only; a refused one leaves the list empty.
        EXPECT_EQ(calls.size(), c.loggedIn ? 1u : 0u);
        // A failed attempt keeps the name it tried.
        EXPECT_EQ(manager.GetLoginName(), L"alice");
    }
    // Back to normal replies, so that the wrong password is the only reason left for a refusal.
    services_.Account().SetLoginReply(LoginReply::kNormal);
    services_.Faults().Clear();
    EXPECT_FALSE(manager_.Login(L"alice", L"wrong"));
    EXPECT_EQ(manager_.GetToken(), L"");
}

TEST_F(LoginManagerTest, AFailedLogoutKeepsTheLogin) {
    ASSERT_TRUE(manager_.Login(L"alice", L"wonderland"));
    const std::wstring token = manager_.GetToken();
    // The fault covers the logout path only. The login is kept whole, hash included, because a
    // logout body needs both the hash and the token.
    services_.Faults().Set({Fault::kError500, servicesim::kAccountLogoutPath});
    EXPECT_FALSE(manager_.Logout());
    EXPECT_EQ(manager_.GetToken(), token);
    EXPECT_EQ(manager_.GetUserName(), L"Alice");
    EXPECT_TRUE(manager_.HoldsPasswordHash());
}

TEST_F(LoginManagerTest, SendsNothingWithoutKeysOrOverPlainHttpElsewhere) {
    const std::string server = "AccountServer=" + services_.BaseAddress() + "\n";
    const std::string keys = std::string("AccountSignKey=") + servicesim::kAccountSignKey +
                             "\nAccountAppKey=" + servicesim::kAccountAppKey + "\n";
    // Three settings that must stop a login: no keys, an app key without the sign key, and both
    // keys with a plain http address on another host.
    for (const std::string& lines : {server, server + "AccountAppKey=VexaSuiteClient\n",
                                     "AccountServer=http://account.vexa.invalid\n" + keys}) {
        // The file changes while manager_ already exists, so the settings have to be read at each
        // login for the rows to differ.
        folders_.WriteFile("program/Mobivane.ini", "[config]\n" + lines);
        EXPECT_FALSE(manager_.Login(L"alice", L"wonderland")) << lines;
    }
    EXPECT_EQ(services_.Log().Count(), 0u);
}

TEST_F(LoginManagerTest, NeverLogsTheSecrets) {
    ASSERT_EQ(LOG_Init(), 1);
    // The failing logout brings its error path into the log as well.
    services_.Faults().Set({Fault::kError500, servicesim::kAccountLogoutPath});
    ASSERT_TRUE(manager_.Login(L"alice", L"wonderland"));
    const std::string token = text::WideToUtf8(manager_.GetToken());
    EXPECT_FALSE(manager_.Logout());
    LOG_Free();
    std::string logged;
    for (const auto& entry :
         std::filesystem::directory_iterator(folders_.programFolder() + "/log")) {
        logged += test::TempFolders::ReadFile(entry.path().string());
    }
    // Shows that the manager did write to the log; with an empty log the searches below would pass
    // without proving anything.
    EXPECT_NE(logged.find("LoginManager"), std::string::npos);
    for (const std::string& secret :
         {token, text::WideToUtf8(HashPassword(L"wonderland")), std::string("wonderland"),
          std::string(servicesim::kAccountSignKey), std::string(servicesim::kAccountAppKey)}) {
        EXPECT_EQ(logged.find(secret), std::string::npos) << "a secret reached the log";
    }
}

}  // namespace
}  // namespace vexa::account
