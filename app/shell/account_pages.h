// The account service's web pages that the program shows: the registration page and its
// service agreement, and the user centre's password page, at the base addresses of the
// settings; and the one way the account dialogs open a page in the default browser.
#pragma once

#include <functional>
#include <string>

namespace vexa::account {

std::wstring RegisterPageAddress();
std::wstring AgreementPageAddress();
std::wstring PasswordPageAddress();

// Opens the address in the default browser (the shell's "open" verb); false when it could
// not be handed on.
bool OpenInBrowser(const std::wstring& address);
// Puts an opener in place of the default browser (tests record the addresses); an empty
// function puts the browser back.
void SetBrowserOpener(std::function<bool(const std::wstring&)> opener);

}  // namespace vexa::account
