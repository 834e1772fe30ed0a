// The maker's account service: login ("/loging") and logout ("/UserLoginOut") on the
// authentication server, the registration pages ("/newuser/transmitPCReg" with its link to
// "/newuser/agreement.jsp") and the user centre's password page ("/usercenter/GotoA2101.do").
//
// Login and logout bodies are the service's single-quoted objects
// ("{'sign':'…','passWord':'…','appKey':'…','loginName':'…'}", fields in that order; a quote
// or backslash inside a value is escaped with a backslash). The service checks the
// application key, recomputes the sign (HMAC-MD5 under the signing key over application key
// + login name + password hash, or + token + password hash for a logout) and answers JSON:
// {"resultCode":"1001","userName":…,"token":…} for an account of its table whose password
// hash matches, {"resultCode":"1002"} for a wrong password or unknown name, "1003" for a bad
// sign or key, "1004" for a body it cannot read; a logout of a live token gives
// {"resultCode":"1001"} and ends the token. The login body is UTF-8, the logout body GBK.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "servicesim/service_routes.h"

namespace vexa::servicesim {

inline constexpr char kAccountLoginPath[] = "/loging";
inline constexpr char kAccountLogoutPath[] = "/UserLoginOut";
inline constexpr char kRegisterPagePath[] = "/newuser/transmitPCReg";
inline constexpr char kAgreementPagePath[] = "/newuser/agreement.jsp";
inline constexpr char kPasswordPagePath[] = "/usercenter/GotoA2101.do";
// The test keys the simulated service knows; the settings of a test name the same.
inline constexpr char kAccountSignKey[] = "0f3c5a9e7b21d4c6880e1f2a3b4c5d6e";
inline constexpr char kAccountAppKey[] = "VexaSuiteClient";

// The sample accounts (login name, password, user name).
struct SampleAccount {
    std::string loginName;
    std::string password;  // UTF-8
    std::string userName;
};
std::vector<SampleAccount> SampleAccounts();

// How the login answers instead of its usual reply (for tests of the client's checks).
enum class LoginReply {
    kNormal,
    kNumericCode,  // "resultCode" is the number 1001
    kNoUserName,   // the success reply without "userName"
    kNotObject,    // a JSON array
    kOtherCode,    // the success reply with "resultCode" "1005"
};

// The fields of a single-quoted body in order; nothing when the text is not one.
std::optional<std::vector<std::pair<std::string, std::string>>> ParseQuotedBody(
    const std::string& body);

class AccountService {
  public:
    AccountService();
    void Register(ServiceRoutes& routes);

    void SetLoginReply(LoginReply reply);
    void AddAccount(const SampleAccount& account);
    // The tokens given out and not yet ended.
    std::vector<std::string> LiveTokens() const;

  private:
    ServiceReply Login(const ServiceRequest& request);
    ServiceReply Logout(const ServiceRequest& request);

    mutable std::mutex mutex_;
    std::map<std::string, SampleAccount> accounts_;  // by login name
    std::map<std::string, std::string> tokens_;      // token → login name
    LoginReply loginReply_ = LoginReply::kNormal;
    int nextToken_ = 1;
};

}  // namespace vexa::servicesim
