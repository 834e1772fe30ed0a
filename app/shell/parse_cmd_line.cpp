/*
 * Walks the argument list once, stripping the mark from each flag and letting a flag decide where
 * the next plain argument goes. That choice lives in pending_ between calls, so parameters must
 * come in command-line order. Numbers go through LeadingInteger, which clamps instead of
 * overflowing.
 */
#include "app/shell/parse_cmd_line.h"

#include <climits>
#include <cwctype>

namespace vexa::shell {

void CParseCmdLine::ParseParam(std::wstring_view parameter, bool isFlag, bool /*isLast*/) {
    if (isFlag) {
        // An unknown flag clears the choice, so "-other 5" stores nothing; "-app -type 3" leaves
        // app_ alone and sets type_ to 3.
        pending_ = parameter == L"app"    ? Pending::App
                   : parameter == L"type" ? Pending::Type
                                          : Pending::None;
        return;
    }
    if (pending_ == Pending::App) {
        app_ = parameter;
    } else if (pending_ == Pending::Type) {
        type_ = LeadingInteger(parameter);
    }
    // One value per flag: in "-app a b" the "b" is ignored.
    pending_ = Pending::None;
}

void CParseCmdLine::ParseArguments(const std::vector<std::wstring>& arguments) {
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        std::wstring_view parameter = arguments[i];
        const bool isFlag =
            !parameter.empty() && (parameter.front() == L'-' || parameter.front() == L'/');
        if (isFlag) {
            parameter.remove_prefix(1);
        }
        ParseParam(parameter, isFlag, i + 1 == arguments.size());
    }
}

bool WantsHiddenWindow(const std::vector<std::wstring>& arguments) {
    for (const std::wstring& argument : arguments) {
        if (argument.find(L"HideWindow") != std::wstring::npos) {
            return true;
        }
    }
    return false;
}

int LeadingInteger(std::wstring_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i]))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
        negative = text[i] == L'-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        value = value * 10 + (text[i] - L'0');
        // Clamped one past INT_MAX so that "-2147483648" still negates exactly to INT_MIN, while
        // "2147483648" ends as INT_MAX.
        if (value > static_cast<long long>(INT_MAX) + 1) {
            value = static_cast<long long>(INT_MAX) + 1;  // keeps clamping from overflowing
        }
    }
    if (negative) {
        value = -value;
    }
    if (value > INT_MAX) {
        return INT_MAX;
    }
    return static_cast<int>(value < INT_MIN ? INT_MIN : value);
}

}  // namespace vexa::shell
