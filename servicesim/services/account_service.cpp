/*
 * Answers logins and logouts from in-memory tables and serves three fixed HTML pages. A body goes
 * through ParseQuotedBody and then ValuesNamed, which insists on exact field names in a fixed
 * order; the handler then checks the application key and recomputes the sign before it touches a
 * table. A login puts its token into tokens_ and a logout takes it out, so the two meet in that
 * map. One mutex guards the accounts, the tokens, the token counter and the chosen reply form.
 */
#include "servicesim/services/account_service.h"

#include "platform/base/text_convert.h"
#include "store/hmac_md5.h"

namespace vexa::servicesim {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

ServiceReply Json(const std::string& body) {
    return ServiceReply{200, "application/json; charset=utf-8", body};
}

ServiceReply ResultCode(const std::string& code) {
    return Json("{\"resultCode\":\"" + code + "\"}");
}

// Puts a backslash before a quote or backslash, so a"b becomes "a\"b" with its outer quotes
// included. UTF-8 text passes through whole, since no byte of a multi-byte character equals either
// of the two.
std::string JsonText(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted.push_back('\\');
        }
        quoted.push_back(c);
    }
    return quoted + "\"";
}

// The values of `fields` when their names are exactly `names`, in order.
std::optional<std::vector<std::string>> ValuesNamed(const std::optional<Fields>& fields,
                                                    const std::vector<std::string>& names) {
    // A body that failed to parse arrives as an empty optional, so callers test one result for
    // both bad syntax and wrong fields. Equal sizes also keep the index below in range for both
    // lists.
    if (!fields || fields->size() != names.size()) {
        return std::nullopt;
    }
    std::vector<std::string> values;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if ((*fields)[i].first != names[i]) {
            return std::nullopt;
        }
        values.push_back((*fields)[i].second);
    }
    return values;
}

// Callers join the parts with no separator, so their order is part of the signed message and must
// match the client's.
std::string Sign(const std::string& message) {
    return tivola::DigestHex(tivola::HmacMd5(kAccountSignKey, message));
}

// The client hashes the password in its ANSI code page (GBK).
std::string PasswordHash(const std::string& utf8Password) {
    // The same characters have other bytes in each encoding, and so another digest: 密码 is six
    // bytes in UTF-8 but four in GBK. Hashing the stored UTF-8 directly would refuse such
    // passwords.
    return tivola::DigestHex(tivola::Md5(text::WideToAnsi(text::Utf8ToWide(utf8Password))));
}

ServiceReply Page(const std::string& title, const std::string& body) {
    return ServiceReply{200, "text/html; charset=utf-8",
                        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title +
                            "</title></head><body>" + body + "</body></html>"};
}

ServiceReply RegisterPage(const ServiceRequest&) {
    return Page("注册",
                "<h2>注册新帐号</h2>"
                "<form id=\"reg_form\" onsubmit=\"return false;\">"
                "<p>帐号 <input id=\"reg_name\" name=\"name\"></p>"
                "<p>密码 <input id=\"reg_password\" type=\"password\" name=\"password\"></p>"
                "<p><input type=\"checkbox\" checked> 我已阅读并同意"
                "<a id=\"agreement_link\" href=\"/newuser/agreement.jsp\">服务协议</a></p>"
                "<button id=\"reg_submit\">注册</button></form>");
}

ServiceReply AgreementPage(const ServiceRequest&) {
    return Page("服务协议", "<h2>服务协议</h2><p>The account service agreement.</p>");
}

ServiceReply PasswordPage(const ServiceRequest&) {
    return Page("找回密码", "<h2>找回密码</h2>");
}

}  // namespace

// The second account depends on the code page step in PasswordHash, and the third on the escapes
// that ParseQuotedBody undoes.
std::vector<SampleAccount> SampleAccounts() {
    return {
        {"alice", "wonderland", "Alice"},
        {"张三", "密码123", "张三丰"},
        {"o'brien\\x", "it's\\a'secret", "O'Brien"},
    };
}

// The cursor "at" moves once over the body: take steps over one expected character, quoted reads
// one string and undoes its escapes. White space is not skipped. {'a':'x\'y'} gives the single
// pair a and x'y.
std::optional<Fields> ParseQuotedBody(const std::string& body) {
    std::size_t at = 0;
    const auto take = [&](char c) {
        if (at < body.size() && body[at] == c) {
            ++at;
            return true;
        }
        return false;
    };
    const auto quoted = [&](std::string& out) {
        if (!take('\'')) {
            return false;
        }
        while (at < body.size()) {
            const char c = body[at++];
            if (c == '\'') {
                return true;
            }
            if (c == '\\') {
                // A backslash must be followed by a quote or another backslash; before anything
                // else, or as the last byte, it fails the whole body.
                if (at == body.size() || (body[at] != '\'' && body[at] != '\\')) {
                    return false;
                }
                out.push_back(body[at++]);
            } else {
                out.push_back(c);
            }
        }
        return false;
    };
    Fields fields;
    if (!take('{')) {
        return std::nullopt;
    }
    // The loop demands a first field, so {} is refused, and a comma demands another, so a trailing
    // comma is refused too.
    do {
        std::string name;
        std::string value;
        if (!quoted(name) || !take(':') || !quoted(value)) {
            return std::nullopt;
        }
        fields.emplace_back(std::move(name), std::move(value));
    } while (take(','));
    if (!take('}') || at != body.size()) {
        return std::nullopt;
    }
    return fields;
}

AccountService::AccountService() {
    for (const SampleAccount& account : SampleAccounts()) {
        AddAccount(account);
    }
}

// The login and logout handlers hold a bare this, so the service must live as long as they can be
// called.
void AccountService::Register(ServiceRoutes& routes) {
    routes.Add("POST", kAccountLoginPath, [this](const ServiceRequest& r) { return Login(r); });
    routes.Add("POST", kAccountLogoutPath, [this](const ServiceRequest& r) { return Logout(r); });
    routes.Add("GET", kRegisterPagePath, RegisterPage);
    routes.Add("GET", kAgreementPagePath, AgreementPage);
    routes.Add("GET", kPasswordPagePath, PasswordPage);
}

void AccountService::SetLoginReply(LoginReply reply) {
    std::lock_guard lock(mutex_);
    loginReply_ = reply;
}

void AccountService::AddAccount(const SampleAccount& account) {
    std::lock_guard lock(mutex_);
    // An account with the same login name is replaced; tokens already given out for it stay live.
    accounts_[account.loginName] = account;
}

std::vector<std::string> AccountService::LiveTokens() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> tokens;
    for (const auto& [token, name] : tokens_) {
        tokens.push_back(token);
    }
    return tokens;
}

ServiceReply AccountService::Login(const ServiceRequest& request) {
    const auto values =
        ValuesNamed(ParseQuotedBody(request.body), {"sign", "passWord", "appKey", "loginName"});
    if (!values) {
        return ResultCode("1004");
    }
    const auto& [sign, passwordHash, appKey, loginName] =
        std::tie((*values)[0], (*values)[1], (*values)[2], (*values)[3]);
    // This comes before the account lookup, so a bad sign gives 1003 even for an unknown name. The
    // password hash is signed as the text that was received.
    if (appKey != kAccountAppKey || sign != Sign(appKey + loginName + passwordHash)) {
        return ResultCode("1003");
    }
    std::lock_guard lock(mutex_);
    const auto account = accounts_.find(loginName);
    if (account == accounts_.end() || PasswordHash(account->second.password) != passwordHash) {
        return ResultCode("1002");
    }
    // The serial keeps tokens apart even for one account: the first starts with tk1-, the next
    // with tk2-. A name can therefore hold several live tokens.
    const std::string serial = std::to_string(nextToken_++);
    const std::string token =
        "tk" + serial + "-" + tivola::DigestHex(tivola::Md5(loginName + serial));
    // Recorded before the reply form is chosen, so the altered replies below leave a live token as
    // well.
    tokens_[token] = loginName;
    const std::string userName = JsonText(account->second.userName);
    switch (loginReply_) {
        case LoginReply::kNormal:
            break;
        case LoginReply::kNumericCode:
            return Json("{\"resultCode\":1001,\"userName\":" + userName + ",\"token\":\"" + token +
                        "\"}");
        case LoginReply::kNoUserName:
            return Json("{\"resultCode\":\"1001\",\"token\":\"" + token + "\"}");
        case LoginReply::kNotObject:
            return Json("[\"1001\"," + userName + ",\"" + token + "\"]");
        case LoginReply::kOtherCode:
            return Json("{\"resultCode\":\"1005\",\"userName\":" + userName + ",\"token\":\"" +
                        token + "\"}");
    }
    return Json("{\"resultCode\":\"1001\",\"userName\":" + userName + ",\"token\":\"" + token +
                "\"}");
}

// Mirrors Login with the token in the login name's place in the signed message. Two field names
// differ from the login body: "password" is all lower case, and "logingToken" must be spelled just
// so.
ServiceReply AccountService::Logout(const ServiceRequest& request) {
    const auto values =
        ValuesNamed(ParseQuotedBody(request.body), {"sign", "password", "appKey", "logingToken"});
    if (!values) {
        return ResultCode("1004");
    }
    const auto& [sign, passwordHash, appKey, token] =
        std::tie((*values)[0], (*values)[1], (*values)[2], (*values)[3]);
    if (appKey != kAccountAppKey || sign != Sign(appKey + token + passwordHash)) {
        return ResultCode("1003");
    }
    std::lock_guard lock(mutex_);
    // Lookup and removal are one step, so a second logout with the same token gets 1002.
    if (tokens_.erase(token) == 0) {
        return ResultCode("1002");
    }
    return ResultCode("1001");
}

}  // namespace vexa::servicesim
