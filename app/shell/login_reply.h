// The account service's replies to a login or logout: a JSON object whose members the
// program keeps as texts. No Qt, no network: the reader alone, for the login manager and the
// fuzz target.
#pragma once

#include <optional>
#include <string>

namespace vexa::account {

struct LoginReply {
    std::wstring resultCode;
    std::wstring userName;
    std::wstring token;
};
// The members of a reply (UTF-8 bytes), read as texts: nothing when it is no JSON object, a
// required member is missing, or one is not a text (a string, true, false or null). The login
// requires "resultCode", "userName" and "token"; the logout only "resultCode".
std::optional<LoginReply> ReadLoginReply(const std::string& bytes, bool requireUser);

}  // namespace vexa::account
