// What the phone's package manager prints for "pm install" and "pm uninstall", read as it
// arrives: each check looks at the output received so far.
#pragma once

#include <string>
#include <string_view>

enum class PackageManagerResult { kPending, kSuccess, kFailure };

struct InstallOutputVerdict {
    PackageManagerResult result = PackageManagerResult::kPending;
    std::wstring failureText;  // with kFailure: the code between the brackets
};

// Success once the output holds ".apk\r\nSuccess"; failure once it holds ".apk\r\nFailure"
// followed by a bracketed code, which becomes the failure text. The brackets are looked for
// behind "Failure", so a phone path holding brackets cannot pose as the code.
InstallOutputVerdict ReadInstallOutput(std::string_view output);

// Success once the output holds "Success", failure once it holds "Failure".
PackageManagerResult ReadUninstallOutput(std::string_view output);

// True when the install output shows that the package manager took the file ("pkg:").
bool InstallOutputNamesPackage(std::string_view output);
