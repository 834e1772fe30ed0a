// Module 2, the installed packages: list (1), install a package file that lies on the
// phone (2), uninstall (3), move between phone memory and SD card (5) and the record of
// one package (34), served from the store's app section.
#pragma once

#include <functional>
#include <string>

namespace vexa::phonesim {

class HandlerRegistry;

// Installs the package file at a phone path; the package manager's failure code, or ""
// when installed.
using PhoneApkInstaller = std::function<std::string(const std::string& phonePath)>;

// The install request is refused until an installer is registered: the module alone has
// no file tree to read package files from.
void RegisterAppModule(HandlerRegistry& handlers);
// Serves the install request with the installer.
void RegisterAppInstaller(HandlerRegistry& handlers, PhoneApkInstaller installer);

}  // namespace vexa::phonesim
