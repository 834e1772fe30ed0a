/*
 * Keeps one login state in memory and changes it through signed POST requests to a service named
 * in the settings. Login and LogoutWithin follow the same path: check the state under the lock,
 * read the settings, build and sign a body, send it with the lock released and parse the reply. A
 * success code then leads to taking the lock again, changing the token and user name and calling
 * the observers. Create has to run before Instance returns an object.
 */
#include "app/shell/login_manager.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "app/ui/web_transfer.h"
#include "outside/jotter/jotter.h"
#include "platform/base/text_convert.h"
#include "settings/QLM.h"
#include "store/hmac_md5.h"

namespace vexa::account {
namespace {

using text::Utf8ToWide;
using text::WideToAnsi;
using text::WideToUtf8;

constexpr wchar_t kSuccessCode[] = L"1001";
constexpr char kLoginPath[] = "/loging";
constexpr char kLogoutPath[] = "/UserLoginOut";

std::unique_ptr<LoginManager> g_instance;

std::wstring Quoted(const std::wstring& value) {
    std::wstring quoted = L"'";
    for (const wchar_t c : value) {
        if (c == L'\'' || c == L'\\') {
            quoted.push_back(L'\\');
        }
        quoted.push_back(c);
    }
    return quoted + L"'";
}

std::wstring QuotedBody(const std::vector<std::pair<const wchar_t*, std::wstring>>& fields) {
    std::wstring body = L"{";
    for (const auto& [name, value] : fields) {
        // A length above 1 means a field already follows the opening brace, so two fields give
        // {'a':'1','b':'2'} with a comma between them and none at the ends.
        if (body.size() > 1) {
            body += L",";
        }
        body += Quoted(name) + L":" + Quoted(value);
    }
    return body + L"}";
}

std::wstring Setting(int (*get)(wchar_t*, int)) {
    wchar_t buffer[512] = L"";
    return get(buffer, static_cast<int>(std::size(buffer))) ? buffer : L"";
}

// The service's address and keys from the settings; nothing when one is missing or the
// address would carry the secrets in the clear.
struct ServiceSettings {
    std::string server;
    AccountKeys keys;
};

std::optional<ServiceSettings> ReadServiceSettings() {
    ServiceSettings service;
    service.server = WideToUtf8(Setting(QLM_GetAccountServerUrl));
    // The request paths begin with a slash, so trailing ones are dropped here: host// becomes
    // host, and the login then goes to host/loging.
    while (!service.server.empty() && service.server.back() == '/') {
        service.server.pop_back();
    }
    service.keys.signKey = WideToUtf8(Setting(QLM_GetAccountSignKey));
    service.keys.appKey = WideToUtf8(Setting(QLM_GetAccountAppKey));
    if (service.server.empty() || service.keys.signKey.empty() || service.keys.appKey.empty()) {
        LOG_Error("[LoginManager] The settings name no account service or keys.%s:%d", __FILE__,
                  __LINE__);
        return std::nullopt;
    }
    if (!IsProtectedAccountAddress(service.server)) {
        LOG_Error("[LoginManager] The account service is not reached over https.%s:%d", __FILE__,
                  __LINE__);
        return std::nullopt;
    }
    return service;
}

// The answer's bytes of an accepted exchange (no error, status 200 or 206).
std::optional<std::string> Exchange(const std::string& address, const std::string& body,
                                    const app::WebRequestLimits& limits = {}) {
    std::string reply;
    const app::WebTransferResult result = app::PostToMemory(address, body, limits, reply);
    if (!result.CompleteWith200Or206()) {
        LOG_Error("[LoginManager] The account service did not answer (error %d, status %ld).%s:%d",
                  result.error, result.status, __FILE__, __LINE__);
        return std::nullopt;
    }
    return reply;
}

}  // namespace

std::wstring HashPassword(const std::wstring& password) {
    return Utf8ToWide(tivola::DigestHex(tivola::Md5(WideToAnsi(password))));
}

std::string SignText(const std::string& signKey, const std::wstring& text) {
    return tivola::DigestHex(tivola::HmacMd5(signKey, WideToUtf8(text)));
}

std::wstring BuildLoginBody(const AccountKeys& keys, const std::wstring& loginName,
                            const std::wstring& passwordHash) {
    const std::wstring appKey = Utf8ToWide(keys.appKey);
    // The signature covers application key, name and hash joined in this order with no separator,
    // whatever the order of the fields in the body. A different order here gives a different
    // signature.
    const std::string sign = SignText(keys.signKey, appKey + loginName + passwordHash);
    return QuotedBody({{L"sign", Utf8ToWide(sign)},
                       {L"passWord", passwordHash},
                       {L"appKey", appKey},
                       {L"loginName", loginName}});
}

std::wstring BuildLogoutBody(const AccountKeys& keys, const std::wstring& token,
                             const std::wstring& passwordHash) {
    const std::wstring appKey = Utf8ToWide(keys.appKey);
    const std::string sign = SignText(keys.signKey, appKey + token + passwordHash);
    return QuotedBody({{L"sign", Utf8ToWide(sign)},
                       {L"password", passwordHash},
                       {L"appKey", appKey},
                       {L"logingToken", token}});
}

bool IsProtectedAccountAddress(const std::string& address) {
    std::string lower = address;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower.starts_with("https://")) {
        return lower.size() > 8;
    }
    if (!lower.starts_with("http://")) {
        return false;
    }
    // The authority runs from character 7 to the first slash, question mark or hash; with none of
    // them the count is huge and substr stops at the end. From localhost:80/x it takes
    // localhost:80, and the cut at the colon below leaves localhost.
    const std::string authority = lower.substr(7, lower.find_first_of("/?#", 7) - 7);
    // Text before an @ is user information, not the host: in localhost:1@other the cut at the
    // colon would yield localhost although the host is other.
    if (authority.find('@') != std::string::npos) {
        return false;
    }
    // A bracketed IPv6 host has colons of its own, so it is cut after the bracket. With no closing
    // bracket, npos + 1 wraps to 0 and the empty host matches no local name.
    const std::string host = authority.starts_with("[")
                                 ? authority.substr(0, authority.find(']') + 1)
                                 : authority.substr(0, authority.find(':'));
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

void LoginManager::Create() {
    // A second call keeps the existing instance and its state. The pointer has no lock, so Create
    // and Delete must not run while another thread calls Instance.
    if (!g_instance) {
        g_instance = std::make_unique<LoginManager>();
    }
}

void LoginManager::Delete() {
    g_instance.reset();
}

LoginManager* LoginManager::Instance() {
    return g_instance.get();
}

void LoginManager::AddObserver(ILoginStateObserver* observer) {
    std::lock_guard lock(mutex_);
    // The list does not own its observers: each must be non-null, must be removed before it is
    // destroyed, and is called twice when added twice.
    observers_.push_back(observer);
}

void LoginManager::RemoveObserver(ILoginStateObserver* observer) {
    if (!observer) {
        return;
    }
    std::lock_guard lock(mutex_);
    std::erase(observers_, observer);
}

void LoginManager::NotifyObservers() {
    std::lock_guard lock(mutex_);
    // An observer must not add or remove observers from its callback: the recursive lock would let
    // it in on this thread, and the change could invalidate the running loop.
    for (ILoginStateObserver* observer : observers_) {
        observer->OnLoginStateChanged();
    }
}

bool LoginManager::Login(const std::wstring& loginName, const std::wstring& password) {
    std::wstring passwordHash;
    {
        std::lock_guard lock(mutex_);
        if (!token_.empty()) {
            return false;
        }
        // Name and hash are kept before the service answers, so GetLoginName and HoldsPasswordHash
        // report them after a refused login too.
        loginName_ = loginName;
        passwordHash_ = passwordHash = HashPassword(password);
    }
    const auto service = ReadServiceSettings();
    if (!service) {
        return false;
    }
    const std::string body = WideToUtf8(BuildLoginBody(service->keys, loginName, passwordHash));
    const auto answer = Exchange(service->server + kLoginPath, body);
    // No answer, an unreadable reply and a code other than 1001 all count as a refusal; here the
    // reply must also carry a user name and a token.
    const auto reply = answer ? ReadLoginReply(*answer, true) : std::nullopt;
    if (!reply || reply->resultCode != kSuccessCode) {
        LOG_Info("[LoginManager] The account service refused the login.%s:%d", __FILE__, __LINE__);
        return false;
    }
    std::lock_guard lock(mutex_);
    resultCode_ = reply->resultCode;
    userName_ = reply->userName;
    token_ = reply->token;
    // NotifyObservers locks the mutex already held here, which works because it is recursive. The
    // fields are set first, so observers read the new state.
    NotifyObservers();
    return true;
}

bool LoginManager::Logout() {
    return LogoutWithin(app::WebRequestLimits{}.totalSeconds);
}

bool LoginManager::LogoutWithin(long seconds) {
    std::wstring token;
    std::wstring passwordHash;
    {
        std::lock_guard lock(mutex_);
        if (token_.empty()) {
            return false;
        }
        token = token_;
        passwordHash = passwordHash_;
    }
    const auto service = ReadServiceSettings();
    if (!service) {
        return false;
    }
    const std::string body = WideToAnsi(BuildLogoutBody(service->keys, token, passwordHash));
    app::WebRequestLimits limits;
    limits.totalSeconds = seconds;
    // The connect limit may not outlast the total: with seconds at 3, a longer default is lowered
    // to 3 and a shorter one stays.
    limits.connectSeconds = std::min(limits.connectSeconds, seconds);
    const auto answer = Exchange(service->server + kLogoutPath, body, limits);
    const auto reply = answer ? ReadLoginReply(*answer, false) : std::nullopt;
    if (!reply || reply->resultCode != kSuccessCode) {
        LOG_Info("[LoginManager] The account service refused the logout.%s:%d", __FILE__, __LINE__);
        return false;
    }
    std::lock_guard lock(mutex_);
    // The login name is left in place, so GetLoginName still returns it after a logout. Clearing
    // the token is what lets Login send a request again.
    passwordHash_.clear();
    resultCode_.clear();
    userName_.clear();
    token_.clear();
    NotifyObservers();
    return true;
}

std::wstring LoginManager::GetToken() const {
    std::lock_guard lock(mutex_);
    return token_;
}

std::wstring LoginManager::GetUserName() const {
    std::lock_guard lock(mutex_);
    return userName_;
}

std::wstring LoginManager::GetLoginName() const {
    std::lock_guard lock(mutex_);
    return loginName_;
}

std::wstring LoginManager::GetResultCode() const {
    std::lock_guard lock(mutex_);
    return resultCode_;
}

bool LoginManager::HoldsPasswordHash() const {
    std::lock_guard lock(mutex_);
    return !passwordHash_.empty();
}

}  // namespace vexa::account
