#include "app/shell/login_reply.h"

#include <json/json.h>

#include <memory>

#include "platform/base/text_convert.h"

namespace vexa::account {
namespace {

// A member's value as text: strings as they are, true and false, null as the empty text.
std::optional<std::wstring> MemberText(const Json::Value& object, const char* name) {
    if (!object.isMember(name)) {
        return std::nullopt;
    }
    const Json::Value& value = object[name];
    if (!value.isString() && !value.isBool() && !value.isNull()) {
        return std::nullopt;
    }
    const std::string utf8 = value.isNull() ? std::string() : value.asString();
    // The program keeps these texts as its ANSI code page holds them.
    return text::AnsiToWide(text::WideToAnsi(text::Utf8ToWide(utf8)));
}

}  // namespace

std::optional<LoginReply> ReadLoginReply(const std::string& bytes, bool requireUser) {
    Json::Value root;
    Json::CharReaderBuilder builder;
    std::string errors;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (!reader->parse(bytes.data(), bytes.data() + bytes.size(), &root, &errors) ||
        !root.isObject()) {
        return std::nullopt;
    }
    LoginReply reply;
    const auto code = MemberText(root, "resultCode");
    if (!code) {
        return std::nullopt;
    }
    reply.resultCode = *code;
    if (requireUser) {
        const auto userName = MemberText(root, "userName");
        const auto token = MemberText(root, "token");
        if (!userName || !token) {
            return std::nullopt;
        }
        reply.userName = *userName;
        reply.token = *token;
    }
    return reply;
}

}  // namespace vexa::account
