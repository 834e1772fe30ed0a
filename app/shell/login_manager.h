// The one login state of the program: signed login and logout requests to the maker's account
// service, the token and user name of a successful login, and the observers told when the
// state changed. Nothing of it is written to disk, and neither the keys, the password hash nor
// the token ever reach a log.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/login_reply.h"

class ILoginStateObserver {
  public:
    virtual ~ILoginStateObserver() = default;
    // After a successful login or logout, on the thread that made it, under the manager's
    // lock: an observer reads the new state and only posts a message to itself.
    virtual void OnLoginStateChanged() = 0;
};

namespace vexa::account {

// The account service's keys as the settings give them.
struct AccountKeys {
    std::string signKey;  // 32 lowercase hexadecimal characters, used as ASCII bytes
    std::string appKey;   // 15 ASCII letters
};

// The MD5 of the password in the ANSI code page, 32 lowercase hexadecimal digits.
std::wstring HashPassword(const std::wstring& password);
// HMAC-MD5 under the signing key over the UTF-8 form of `text`, 32 lowercase hexadecimal
// digits.
std::string SignText(const std::string& signKey, const std::wstring& text);
// The service's single-quoted body objects; a quote or backslash inside a value is escaped
// with a backslash, so that typed text cannot add or change fields.
std::wstring BuildLoginBody(const AccountKeys& keys, const std::wstring& loginName,
                            const std::wstring& passwordHash);
std::wstring BuildLogoutBody(const AccountKeys& keys, const std::wstring& token,
                             const std::wstring& passwordHash);

// An address the password hash and token may travel to: https, or plain http to this machine
// (the tests' simulated service).
bool IsProtectedAccountAddress(const std::string& address);

class LoginManager {
  public:
    LoginManager() = default;
    LoginManager(const LoginManager&) = delete;
    LoginManager& operator=(const LoginManager&) = delete;

    // The single instance of the program: made at start-up, deleted at exit.
    static void Create();
    static void Delete();
    // Null before Create and after Delete.
    static LoginManager* Instance();

    void AddObserver(ILoginStateObserver* observer);
    // Removes every occurrence; null does nothing.
    void RemoveObserver(ILoginStateObserver* observer);
    void NotifyObservers();

    // Synchronous; true when the service accepted the login. False without sending anything
    // while a token is held or when the settings lack the service's address or keys.
    bool Login(const std::wstring& loginName, const std::wstring& password);
    // Synchronous; true when the service confirmed the logout. A failed logout changes nothing.
    bool Logout();
    // The same within `seconds` at most (the logout at exit, which must not hang the exit).
    bool LogoutWithin(long seconds);

    std::wstring GetToken() const;
    std::wstring GetUserName() const;
    std::wstring GetLoginName() const;
    std::wstring GetResultCode() const;
    bool HoldsPasswordHash() const;

  private:
    mutable std::recursive_mutex mutex_;
    std::vector<ILoginStateObserver*> observers_;
    std::wstring loginName_;
    std::wstring passwordHash_;
    std::wstring token_;
    std::wstring userName_;
    std::wstring resultCode_;
};

}  // namespace vexa::account

using vexa::account::LoginManager;
