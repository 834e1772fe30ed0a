// The address a contact's web row opens: only web addresses are opened, as addresses through
// the desktop's opener, never handed to a program as an argument.
#pragma once

#include <string>

// The row's value as an http or https address ("http://" put before a bare address); empty
// for anything else, which is not opened.
std::wstring WebAddressToOpen(const std::wstring& value);
