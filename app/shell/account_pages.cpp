/*
 * Joins a base address, read from the settings at every call, with a fixed path for each page.
 * OpenInBrowser uses the opener held in a function-local static, or the shell while that one is
 * empty.
 */
#include "app/shell/account_pages.h"

#include "platform/ui/shell_open.h"
#include "settings/QLM.h"

namespace vexa::account {
namespace {

std::function<bool(const std::wstring&)>& Opener() {
    static std::function<bool(const std::wstring&)> opener;
    return opener;
}

std::wstring BaseAddress(int (*get)(wchar_t*, int)) {
    wchar_t buffer[512] = L"";
    std::wstring base = get(buffer, static_cast<int>(std::size(buffer))) ? buffer : L"";
    // The paths begin with a slash, so a base ending in "/" or "//" is cut back first. An empty
    // setting leaves the bare path.
    while (!base.empty() && base.back() == L'/') {
        base.pop_back();
    }
    return base;
}

}  // namespace

std::wstring RegisterPageAddress() {
    return BaseAddress(QLM_GetAccountRegisterUrl) + L"/newuser/transmitPCReg";
}

std::wstring AgreementPageAddress() {
    return BaseAddress(QLM_GetAccountRegisterUrl) + L"/newuser/agreement.jsp";
}

std::wstring PasswordPageAddress() {
    return BaseAddress(QLM_GetAccountUserCenterUrl) + L"/usercenter/GotoA2101.do";
}

bool OpenInBrowser(const std::wstring& address) {
    return Opener() ? Opener()(address) : ShellOpenAddress(address);
}

void SetBrowserOpener(std::function<bool(const std::wstring&)> opener) {
    Opener() = std::move(opener);
}

}  // namespace vexa::account
