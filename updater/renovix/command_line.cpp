/*
 * Turns the token list into an UpdateArguments and judges separately whether the result can be
 * used. ParseUpdateArguments walks the tokens once, remembering at most one flag that still waits
 * for its value, and reports no errors itself. ArgumentsError must therefore run before the values
 * are relied on.
 */
#include "updater/renovix/command_line.h"

#include <array>

#include "platform/base/safe_paths.h"
#include "platform/base/text_convert.h"

namespace vexa::renovix {
namespace {

enum class Flag { kNone, kX, kU, kApp, kVer, kUrl, kD, kLang };

// The name comes without its leading "-"; an unknown or empty one gives kNone.
Flag FlagOf(std::wstring_view name) {
    static constexpr std::array<std::pair<std::wstring_view, Flag>, 7> kFlags = {{
        {L"x", Flag::kX},
        {L"U", Flag::kU},
        {L"app", Flag::kApp},
        {L"ver", Flag::kVer},
        {L"url", Flag::kUrl},
        {L"d", Flag::kD},
        {L"lang", Flag::kLang},
    }};
    for (const auto& [flagName, flag] : kFlags) {
        if (name == flagName) {
            return flag;
        }
    }
    return Flag::kNone;
}

void Store(UpdateArguments& arguments, Flag flag, const std::wstring& value) {
    switch (flag) {
        case Flag::kX:
            arguments.x = value;
            break;
        case Flag::kApp:
            arguments.app = value;
            break;
        case Flag::kVer:
            arguments.ver = value;
            break;
        case Flag::kUrl:
            arguments.url = value;
            break;
        case Flag::kD:
            arguments.d = value;
            break;
        case Flag::kLang:
            arguments.lang = value;
            break;
        case Flag::kU:
            // The value is dropped and only its presence is recorded, so the credentials are not
            // kept in the result.
            arguments.credentialsRefused = true;
            break;
        case Flag::kNone:
            break;
    }
}

// Empty text passes as well; ArgumentsError rejects an empty version before it asks.
bool IsVersionText(const std::wstring& text) {
    return text.find_first_not_of(L"0123456789.") == std::wstring::npos;
}

}  // namespace

UpdateArguments ParseUpdateArguments(const std::vector<std::wstring>& tokens) {
    UpdateArguments arguments;
    Flag waiting = Flag::kNone;
    for (const std::wstring& token : tokens) {
        // Must be tested before the general "-" branch, which would take the lone dash for a flag
        // without a name.
        if (token == L"-" && waiting == Flag::kU) {
            arguments.credentialsOnInput = true;
            arguments.credentialsRefused = false;
            waiting = Flag::kNone;
        } else if (!token.empty() && token[0] == L'-') {
            // A flag directly after another leaves the first without a value: "-app -ver 1.2"
            // keeps app empty and sets ver to "1.2".
            waiting = FlagOf(std::wstring_view(token).substr(1));
        } else if (waiting != Flag::kNone) {
            Store(arguments, waiting, token);
            if (waiting == Flag::kU) {
                // The last "-U" decides: after "-U - -U a:b" only credentialsRefused is set.
                arguments.credentialsOnInput = false;
            }
            waiting = Flag::kNone;
        }
    }
    return arguments;
}

std::optional<std::string> ArgumentsError(const UpdateArguments& arguments) {
    const std::array<std::pair<const std::wstring*, const char*>, 4> required = {{
        {&arguments.app, "[app] argument not supplied."},
        {&arguments.ver, "[ver] argument not supplied."},
        {&arguments.url, "[url] argument not supplied."},
        {&arguments.d, "[d] argument not supplied."},
    }};
    // The first empty value in array order decides the message.
    for (const auto& [value, error] : required) {
        if (value->empty()) {
            return error;
        }
    }
    if (!IsVersionText(arguments.ver)) {
        return "[ver] argument is no version (digits and dots only).";
    }
    if (!platform::IsPlainLocalName(text::WideToUtf8(arguments.app))) {
        return "[app] argument is no plain file name.";
    }
    // The loop above has ruled out an empty d, so index 0 exists.
    if (arguments.d[0] != L'/') {
        return "[d] argument is no absolute folder.";
    }
    return std::nullopt;
}

}  // namespace vexa::renovix
